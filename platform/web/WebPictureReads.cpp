/*
 * Takes picture downloads through one memory total: a read waits in `files_` for room, becomes a
 * session task kept in `fetches_` under its pointer, and leaves the map in ended(). answered() and
 * arrived() may refuse a fetch, which gives its room back at once but keeps its entry, so ended()
 * must still come for a refused task; there it is asked for again or handed to the owner.
 */
#include "platform/web/WebPictureReads.h"

#include <algorithm>
#include <cstdlib>

#include "platform/core/Log.h"
#include "platform/net/HttpSession.h"
#include "platform/net/UrlCache.h"
#include "platform/text/AsciiText.h"

namespace plat {

// Reads start only on an object a shared_ptr owns: fetch() hands the queue a weak pointer, and an
// empty one starts nothing.
std::shared_ptr<WebPictureReads> WebPictureReads::create(std::shared_ptr<HttpSession> session, Owner owner) {
    return std::make_shared<WebPictureReads>(std::move(session), std::move(owner));
}

WebPictureReads::WebPictureReads(std::shared_ptr<HttpSession> session, Owner owner)
    : session_(std::move(session)),
      owner_(std::move(owner)),
      files_(HeldImageFiles::create(kMaxHeldImageFileBytes)) {}

WebPictureReads::~WebPictureReads() {
    files_->cancelWaiting();
    for (auto& [task, fetch] : fetches_) fetch.task->cancel();
}

void WebPictureReads::read(const Url& url, bool again) {
    fetch(url, again, 0, 0);
}

std::size_t WebPictureReads::waiting() const {
    return files_->waiting();
}

bool WebPictureReads::awaitsLayout() const {
    return files_->waiting() > 0 && fetches_.empty();
}

void WebPictureReads::fetch(const Url& url, bool again, std::size_t room, int asked) {
    auto weak = weak_from_this();
    const std::size_t start = files_->reserve() / 8;
    files_->wait({room ? room : start, true, asked > 0, asciiLowercase(url.host()), 0},
                 [weak, url, asked, again](std::shared_ptr<HeldImageFiles::Room> room) {
                     auto self = weak.lock();
                     if (!self) return;
                     // Pictures come typed as anything: no one kind's limit, but the largest file read.
                     HttpRequest request(url);
                     request.answerLimit = kMaxImageFileBytes;
                     auto task = self->session_->dataTask(request);
                     Fetch fetch{url, task, std::move(room), asked, {}, false, false, {}, again};
                     // In the map before resume(), so that the task's calls find it; the fetch
                     // owns the task, so the key stays valid.
                     self->fetches_.emplace(task.get(), std::move(fetch));
                     task->resume();
                 });
}

// Only a success is read; one that says it is larger than a picture is read, or than the room left, is
// not.
bool WebPictureReads::answered(HttpTask& task, const HttpResponse& response) {
    auto it = fetches_.find(&task);
    if (it == fetches_.end()) return true;
    Fetch& fetch = it->second;
    bool fits = response.statusCode < 400;
    fetch.noStore = hasDirective(response.header("Cache-Control"), "no-store");
    if (auto length = response.header("Content-Length"); fits && length) {
        char* end = nullptr;
        // A number too large to read comes back as the largest value and is refused for good; text
        // with no digits counts as no length told.
        const unsigned long long declared = std::strtoull(length->c_str(), &end, 10);
        if (end != length->c_str() && declared > kMaxImageFileBytes)
            fits = false;
        else if (end != length->c_str() && !fetch.room->resize(declared))
            fetch.again = declared;
    }
    if (!fits || fetch.again) {
        LOG_DEBUG("web view: a picture's answer is no picture that fits now ({}, status {})",
                  response.mimeType(), response.statusCode);
        fetch.refused = true;
        fetch.room.reset();
        return false;
    }
    return true;
}

void WebPictureReads::arrived(HttpTask& task, std::string_view data) {
    auto it = fetches_.find(&task);
    // A refused fetch has no room left to measure against, so data still coming is dropped.
    if (it == fetches_.end() || it->second.refused) return;
    Fetch& fetch = it->second;
    // Room grows to the reserve if it can, else to just what has come: with a reserve of 800 KB, a
    // read that started with 100 KB and reaches 150 KB tries 800, then 150. Data that is no
    // picture leaves `again` unset, so it is not asked for twice.
    if (!fetch.file.append(data) || fetch.file.bytes().size() > kMaxImageFileBytes) {
        LOG_DEBUG("web view: a picture's answer is no picture or larger than its picture takes");
    } else if (const std::size_t size = fetch.file.bytes().size();
               size > fetch.room->bytes() && !fetch.room->resize(std::max(size, files_->reserve())) &&
               !fetch.room->resize(size)) {
        fetch.again = files_->totalBytes();  // its length untold: it is read alone
    } else {
        return;
    }
    fetch.refused = true;
    fetch.file = {};
    fetch.room.reset();
    fetch.task->cancel();
}

void WebPictureReads::ended(HttpTask& task, const std::optional<Error>& error) {
    auto it = fetches_.find(&task);
    if (it == fetches_.end()) return;
    Fetch fetch = std::move(it->second);
    // awaitsLayout() below is true only with no fetch left in the map, so this one goes first.
    fetches_.erase(it);
    // Asked for again once at most: a second refusal goes to the owner as a failure, without room.
    if (fetch.again && fetch.asked < 1) {
        WebPictureReads::fetch(fetch.url, fetch.readAgain, *fetch.again, fetch.asked + 1);
        if (awaitsLayout()) owner_.waitsForLayout();
        return;
    }
    const bool ok = !error && !fetch.refused;
    if (ok) {
        fetch.room->arrived();
        // Gives back what was held beyond the file: 650 KB when 150 KB came into a room of 800.
        fetch.room->resize(fetch.file.bytes().size());
    }
    owner_.ended(Read{fetch.url, fetch.file.take(), ok ? std::move(fetch.room) : nullptr, fetch.noStore,
                      fetch.readAgain});
}

}  // namespace plat
