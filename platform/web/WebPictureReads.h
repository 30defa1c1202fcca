#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Error.h"
#include "platform/graphics/ImageBytes.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/Url.h"

namespace plat {

class HttpSession;
class HttpTask;

// The reads of one web page's pictures from the network. A picture's file is read as it comes, so that
// a page never holds more than its total (HeldImageFiles) of them in memory, arriving or waiting: a
// download starts once a little room fits the total (so that reads that hang hold little of it); once
// the answer says its length, that length; one needing more room than is left is let go and asked for
// once more, ahead of the others of its host, once that room is free (alone, when it is larger than the
// total). Hosts take turns. Main loop only.
class WebPictureReads : public std::enable_shared_from_this<WebPictureReads> {
public:
    struct Read {
        Url url;
        std::string body;
        // The file's place in the page's total; none when the answer failed or is no picture.
        std::shared_ptr<HeldImageFiles::Room> room;
        bool noStore = false;
        bool again = false;  // read again, for a file the page did not keep
    };
    struct Owner {
        std::function<void(Read read)> ended;
        // Reads wait for room that only files in hand, once laid out, give back.
        std::function<void()> waitsForLayout;
    };

    static std::shared_ptr<WebPictureReads> create(std::shared_ptr<HttpSession> session, Owner owner);
    WebPictureReads(std::shared_ptr<HttpSession> session, Owner owner);
    // Stops the reads; those waiting never start.
    ~WebPictureReads();

    void read(const Url& url, bool again);

    // The page's session's calls for its tasks; those of other tasks are left alone. `answered` is false
    // when the answer is not to be read.
    bool answered(HttpTask& task, const HttpResponse& response);
    void arrived(HttpTask& task, std::string_view data);
    void ended(HttpTask& task, const std::optional<Error>& error);

    // Reads waiting for their turn or their room.
    std::size_t waiting() const;
    // Whether reads wait for room while none arrives.
    bool awaitsLayout() const;

private:
    struct Fetch {
        Url url;
        std::shared_ptr<HttpTask> task;
        std::shared_ptr<HeldImageFiles::Room> room;  // none once it is refused
        int asked = 0;
        ArrivingImageFile file;
        bool refused = false;
        bool noStore = false;
        std::optional<std::size_t> again;  // the room it is to be asked for again with
        bool readAgain = false;
    };
    void fetch(const Url& url, bool again, std::size_t room, int asked);

    const std::shared_ptr<HttpSession> session_;
    const Owner owner_;
    const std::shared_ptr<HeldImageFiles> files_;
    std::map<HttpTask*, Fetch> fetches_;
};

}  // namespace plat
