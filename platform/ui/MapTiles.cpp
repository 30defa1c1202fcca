/*
 * Fetches map tiles over HTTP, decodes them and keeps the recently drawn pictures. A wish recorded
 * by want() moves from waiting_ to loading_ in startLoads, which shares the loads among hosts, and
 * then waits for room in files_ before Answers fetches it. The result passes through answered()
 * and the decoder to arrived(), which stores the picture or the time of the failure, asks the
 * waiting views to redraw and starts further loads. The tables have no lock: the decode hands its
 * result back to the main loop before touching them.
 */
#include "platform/ui/MapTiles.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string_view>

#include "platform/core/BuildSettings.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/core/SharedInstance.h"
#include "platform/graphics/ImageBytes.h"
#include "platform/graphics/PixelBudget.h"
#include "platform/net/HttpSession.h"
#include "platform/text/AsciiText.h"
#include "platform/ui/View.h"

namespace plat {

namespace {

// A steady clock, so setting the wall clock neither shortens nor lengthens the wait before a
// retry.
double clockSeconds() {
    return std::chrono::duration<double>(RunLoop::main().clock().steadyNow()).count();
}

// The most a tile's answer holds: what a 256-pixel picture's file can take.
std::size_t tileFileLimit() {
    return imageFileBytesFitting({MapTiles::kTileSize, MapTiles::kTileSize});
}

// The settings' template, read in place: a map asks for it every frame.
const std::string* tilePattern() {
    // A value that is no string and an empty string both end in null, which callers take as having
    // no tile source. The pointer leads into the settings' own text, so it is used at once and not
    // stored.
    const Json& value = BuildSettings::shared().value("mapTileURL");
    if (!value.is_string()) {
        BuildSettings::shared().string("mapTileURL");  // reports a value of another kind
        return nullptr;
    }
    const auto& pattern = value.get_ref<const std::string&>();
    return pattern.empty() ? nullptr : &pattern;
}

// One pass, given up once the address outgrows kMaxAddressBytes.
std::optional<std::string> expanded(std::string_view pattern, const MapTileKey& key) {
    // With z 3, x 4 and y 2 the pattern "{z}/{x}/{y}.png" becomes "3/4/2.png". Braces around any
    // other letter are copied unchanged, one character at a time.
    const std::string z = std::to_string(key.z), x = std::to_string(key.x), y = std::to_string(key.y);
    std::string address;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const std::string* field = nullptr;
        if (pattern[i] == '{' && i + 2 < pattern.size() && pattern[i + 2] == '}') {
            const char name = pattern[i + 1];
            field = name == 'z' ? &z : name == 'x' ? &x : name == 'y' ? &y : nullptr;
        }
        if (field) {
            address += *field;
            i += 2;
        } else {
            address += pattern[i];
        }
        if (address.size() > MapTiles::kMaxAddressBytes) return std::nullopt;
    }
    return address;
}

void addWaiter(std::vector<std::weak_ptr<View>>& waiters, const std::weak_ptr<View>& waiter) {
    std::erase_if(waiters, [](const auto& w) { return w.expired(); });
    // Neither pointer ordering before the other means that both share one owner, so a view is
    // listed once per tile, and no view has to be locked to find out.
    for (const auto& w : waiters)
        if (!w.owner_before(waiter) && !waiter.owner_before(w)) return;
    waiters.push_back(waiter);
}

}  // namespace

// The tiles' answers, read on the main loop as they arrive.
class MapTiles::Answers : public HttpSessionDelegate, public std::enable_shared_from_this<Answers> {
public:
    MapTiles* tiles = nullptr;  // null once the tiles are gone

    void fetch(HttpSession& session, const MapTileKey& key, const Url& url,
               std::shared_ptr<HeldImageFiles::Room> room) {
        HttpRequest request(url);
        // So that the URL cache keeps no page a portal answers in place of a tile.
        request.headers.set("Accept", "image/*");
        request.timeoutInterval = Seconds(30);
        request.answerLimit = tileFileLimit();
        auto task = session.dataTask(std::move(request));
        // Another host's tile waits for what this one holds beyond its host's share.
        room->onAskedBack([weakTask = std::weak_ptr<HttpTask>(task), answers = weak_from_this()] {
            auto self = answers.lock();
            auto task = weakTask.lock();
            if (!self || !task) return;
            auto it = self->arriving_.find(task.get());
            if (it == self->arriving_.end() || it->second.cut) return;
            // Set before the cancel, because didCompleteWithError reads it to tell a tile to be
            // asked again from one that failed.
            it->second.givenBack = true;
            task->cancel();
        });
        // The entry has to exist before resume: the callbacks look the task up by its address, and
        // a completion that finds no entry is dropped.
        arriving_[task.get()] = Arriving{task, key, std::move(room), {}, false, false};
        task->resume();
    }

    bool didReceiveResponse(HttpTask& task, const HttpResponse& response) override {
        if (response.statusCode < 200 || response.statusCode > 299) return false;
        // Its room is what it says it takes, when that is less than a tile's.
        // (A coded body's length says nothing of what it decodes to.)
        auto it = arriving_.find(&task);
        const auto length = response.header("Content-Length");
        if (it == arriving_.end() || !length || response.header("Content-Encoding")) return true;
        char* end = nullptr;
        // This can only shrink the room. Text without digits, or a number too large for strtoull,
        // which then returns its maximum, leaves the room as it was.
        const unsigned long long declared = std::strtoull(length->c_str(), &end, 10);
        if (end != length->c_str() && declared < it->second.room->bytes())
            it->second.room->resize(static_cast<std::size_t>(declared));
        return true;
    }

    void didReceiveData(HttpTask& task, std::string_view data) override {
        auto it = arriving_.find(&task);
        if (it == arriving_.end() || it->second.cut) return;
        // Data passes while it appends, stays within a tile's limit and fits the room or can
        // enlarge it. A picture size not yet known passes too; answered() looks for it again in
        // the whole file. Anything else falls through to the cut.
        Arriving& answer = it->second;
        // A stored answer comes whole, past the session's limit.
        if (answer.file.append(data) && answer.file.bytes().size() <= tileFileLimit() &&
            (answer.file.bytes().size() <= answer.room->bytes() ||
             answer.room->resize(answer.file.bytes().size()))) {
            const auto declared = answer.file.declared();
            if (!declared || (declared->width <= kMaxTileSide && declared->height <= kMaxTileSide)) return;
        }
        // The bytes go at once, but the entry stays until completion, which needs the flag; data
        // still arriving meanwhile is ignored.
        answer.cut = true;
        answer.file = {};
        answer.task->cancel();
    }

    void didCompleteWithError(HttpTask& task, const std::optional<Error>& error) override {
        auto it = arriving_.find(&task);
        if (it == arriving_.end()) return;
        // Taken out of the map first, since askAgain and answered lead to startLoads, which can
        // bring new entries into it.
        Arriving answer = std::move(it->second);
        arriving_.erase(it);
        // Whatever had arrived is dropped, and the room is released before the tile is asked
        // again. This counts as no failure, so kRetryAfter does not hold the tile back.
        if (answer.givenBack) {
            answer.room.reset();
            if (tiles) tiles->askAgain(answer.key);
            return;
        }
        if (answer.cut) {
            LOG_DEBUG("map tiles: the answer for tile {}/{}/{} is no tile", answer.key.z, answer.key.x,
                      answer.key.y);
            // The session may have stored it before it was judged.
            if (const auto& cache = task.session()->configuration().urlCache)
                cache->removeCachedResponse(task.originalRequest());
        }
        // Stays null after an error, a cut or a status outside 200 to 299, and answered() takes
        // null as a failure. A good file keeps a room of just its own size.
        std::shared_ptr<const std::string> file;
        answer.room->arrived();
        if (!error && !answer.cut && task.response() && task.response()->statusCode >= 200 &&
            task.response()->statusCode <= 299) {
            file = std::make_shared<const std::string>(answer.file.take());
            answer.room->resize(file->size());
        } else {
            answer.room.reset();
        }
        if (tiles)
            tiles->answered(answer.key, std::move(file), std::move(answer.room), task.originalRequest());
    }

private:
    struct Arriving {
        std::shared_ptr<HttpTask> task;
        MapTileKey key;
        std::shared_ptr<HeldImageFiles::Room> room;  // held until its decode ends
        ArrivingImageFile file;
        bool cut = false;
        bool givenBack = false;  // its room went to another host's tile: it is asked again
    };
    std::map<const HttpTask*, Arriving> arriving_;
};

// The session is created with answers_ as its delegate, so answers_ must be initialised before
// session_.
MapTiles::MapTiles()
    : answers_(std::make_shared<Answers>()),
      session_(HttpSession::create(HttpSessionConfiguration::defaultConfiguration(), answers_)),
      files_(HeldImageFiles::create(kMaxHeldImageFileBytes, static_cast<int>(kMaxLoads))) {
    answers_->tiles = this;
}

MapTiles::~MapTiles() {
    // Detached first, so that a completion delivered during or after the cancelling below finds no
    // tiles to call.
    answers_->tiles = nullptr;
    files_->cancelWaiting();
    session_->invalidateAndCancel();
}

MapTiles& MapTiles::shared() {
    return sharedInstance<MapTiles>();
}

bool MapTiles::hasSource() {
    return tilePattern() != nullptr;
}

std::optional<Url> MapTiles::urlFor(const MapTileKey& key) {
    const std::string* pattern = tilePattern();
    if (!pattern) return std::nullopt;
    const auto address = expanded(*pattern, key);
    if (!address) return std::nullopt;
    return Url::parse(*address);
}

std::string MapTiles::attribution() {
    return BuildSettings::shared().string("mapTileAttribution");
}

// Stamps the picture with the frame, which keep() goes by when it evicts. A miss only returns
// null; starting a load is left to want().
ImagePtr MapTiles::tile(const MapTileKey& key, unsigned frame) {
    auto it = kept_.find(key);
    if (it == kept_.end()) return nullptr;
    it->second.frame = frame;
    return it->second.image;
}

// Counts a view once for each tile it waits for, so one view waiting for six tiles adds six.
std::size_t MapTiles::waitingViews() const {
    std::size_t n = 0;
    for (const auto& [key, load] : loading_) n += load.waiters.size();
    for (const auto& [key, wish] : waiters_) n += wish.waiters.size();
    return n;
}

// A tile that failed less than kRetryAfter ago is refused without noting the waiter, so the view
// has to ask again later. One already loading only gains a waiter, and a repeated wish keeps its
// place in the queue.
void MapTiles::want(const MapTileKey& key, const std::weak_ptr<View>& waiter) {
    if (kept_.count(key)) return;
    if (auto failed = failedAt_.find(key); failed != failedAt_.end()) {
        if (clockSeconds() - failed->second < kRetryAfter) return;
        failedAt_.erase(failed);
    }
    if (auto it = loading_.find(key); it != loading_.end()) {
        addWaiter(it->second.waiters, waiter);
        return;
    }
    auto [it, fresh] = waiters_.try_emplace(key);
    addWaiter(it->second.waiters, waiter);
    if (!fresh) return;
    waiting_.push_back(key);
    // The oldest wishes go: the view asks again for what it still shows.
    while (waiting_.size() > kMaxWaiting) {
        waiters_.erase(waiting_.front());
        waiting_.pop_front();
    }
    startLoads();
}

void MapTiles::startLoads() {
    std::map<std::string, std::size_t> loadsOf;
    for (const auto& [key, load] : loading_) ++loadsOf[load.host];
    // The newest wish first: it is what the view shows now.
    for (std::size_t i = waiting_.size(); i-- > 0;) {
        // Walking down the indexes lets the erases below remove entry i without moving those still
        // to visit. The key is a copy because its queue entry goes away.
        const MapTileKey key = waiting_[i];
        Wish& wish = waiters_[key];
        // Kept in the wish, so a tile passed over in many rounds has its address made once.
        if (!wish.url) {
            ++addressesMade_;
            wish.url = urlFor(key);
        }
        if (!wish.url) {
            LOG_DEBUG("map tiles: the tile source gives no address for tile {}/{}/{}", key.z, key.x, key.y);
            waiters_.erase(key);
            waiting_.erase(waiting_.begin() + static_cast<std::ptrdiff_t>(i));
            failed(key);
            continue;
        }
        std::string host = asciiLowercase(wish.url->host());
        // The wish's host is weighed against the busiest other one. With five loads on one host
        // and two on another, a wish for the second passes 2, 5 and two hosts; a wish for a third
        // host passes 0, 5 and three.
        std::size_t mostOfAnother = 0, ofHost = 0;
        for (const auto& [other, loads] : loadsOf)
            if (other != host)
                mostOfAnother = std::max(mostOfAnother, loads);
            else
                ofHost = loads;
        const std::size_t hosts = loadsOf.size() + (loadsOf.count(host) ? 0 : 1);
        // Past kMaxLoads, only a host loading fewer than another: an older wish may be of one.
        if (!fairToStart(loading_.size(), ofHost, mostOfAnother, kMaxLoads, hosts)) continue;
        // Counted at once, so the older wishes visited later in this pass are judged with this
        // load included.
        ++loadsOf[host];
        // Copied out because erasing the wish below ends the reference it is read through.
        const Url url = *wish.url;
        // From here the tile counts as loading, even while it still waits for room.
        loading_[key] = {std::move(wish.waiters), host, url};
        waiters_.erase(key);
        waiting_.erase(waiting_.begin() + static_cast<std::ptrdiff_t>(i));
        // Its room in the tiles' files before it is asked: a tile's largest, until its answer tells.
        files_->wait({tileFileLimit(), true, false, std::move(host)},
                     [this, weak = std::weak_ptr<int>(owner_), key, url](auto room) mutable {
                         // The raw this is used only while owner_ lives; otherwise the room is
                         // simply let go.
                         if (weak.lock()) answers_->fetch(*session_, key, url, std::move(room));
                     });
    }
}

void MapTiles::answered(const MapTileKey& key, std::shared_ptr<const std::string> file,
                        std::shared_ptr<HeldImageFiles::Room> room, const HttpRequest& request) {
    if (!file) {
        arrived(key, nullptr);
        return;
    }
    const auto& cache = session_->configuration().urlCache;
    // A page in place of a tile: no picture's head.
    if (!declaredImageSize(*file)) {
        // Left in the cache, the same page could answer the next try.
        if (cache) cache->removeCachedResponse(request);
        arrived(key, nullptr);
        return;
    }
    // The decode may outlast the tiles, so it carries a weak token instead of this and reaches the
    // tables through dispatchMain. A file that does not decode gives a null image, which arrived()
    // records as a failure.
    PixelBudget::decode(
        owner_, [weak = std::weak_ptr<int>(owner_), key, file, room, request, cache]() mutable {
            std::optional<DecodedImage> decoded = decodeImageWithinBudget(
                *file, std::size_t{4} * kTileSize * kTileSize, PixelSize{kTileSize, kTileSize});
            // The file's bytes and its room are released as soon as the decode ends, without
            // waiting for the main loop, so another load can use the room.
            file.reset();
            room.reset();
            ImagePtr image = decoded ? Image::fromDecoded(std::move(*decoded), 1.0) : nullptr;
            if (!image && cache) cache->removeCachedResponse(request);
            dispatchMain([weak, key, image] {
                if (weak.lock()) MapTiles::shared().arrived(key, image);
            });
        });
}

// The load leaves loading_ before startLoads runs, which frees its place on success and failure
// alike. The picture is kept before the views are asked to redraw, so tile() finds it when they
// do.
void MapTiles::arrived(const MapTileKey& key, ImagePtr image) {
    auto it = loading_.find(key);
    Waiters waiters;
    if (it != loading_.end()) {
        waiters = std::move(it->second.waiters);
        loading_.erase(it);
    }
    if (image) {
        keep(key, std::move(image));
    } else {
        LOG_DEBUG("map tiles: tile {}/{}/{} did not load", key.z, key.x, key.y);
        failed(key);
    }
    for (const auto& waiter : waiters)
        if (auto view = waiter.lock()) view->setNeedsDisplay();
    startLoads();
}

// Turns a load back into a wish, with its waiters and the address already made. The front of the
// queue is visited last by startLoads and trimmed first by want(), so a full queue drops this tile
// before newer ones.
void MapTiles::askAgain(const MapTileKey& key) {
    auto it = loading_.find(key);
    if (it == loading_.end()) return;
    auto [wish, fresh] = waiters_.try_emplace(key);
    for (const auto& waiter : it->second.waiters) addWaiter(wish->second.waiters, waiter);
    wish->second.url = std::move(it->second.url);
    loading_.erase(it);
    // Behind the wishes of now, in its host's turn.
    if (fresh) waiting_.push_front(key);
    startLoads();
}

void MapTiles::failed(const MapTileKey& key) {
    // The table stays bounded; a failure it forgets only lets that tile be asked for before
    // kRetryAfter has passed.
    failedAt_[key] = clockSeconds();
    if (failedAt_.size() > 4 * kKeptTiles) failedAt_.erase(failedAt_.begin());
}

void MapTiles::keep(const MapTileKey& key, ImagePtr image) {
    // Stamped with the newest frame although not yet drawn, so it is not evicted before a view can
    // show it.
    kept_[key] = {std::move(image), frame_};
    // The least recently drawn go first, never one the newest frame drew.
    while (kept_.size() > kKeptTiles) {
        auto oldest = std::min_element(kept_.begin(), kept_.end(), [](const auto& a, const auto& b) {
            return a.second.frame < b.second.frame;
        });
        // If even the oldest is from the newest frame, all are, and the table may stay over its
        // limit. Two over, with stamps 7, 9 and 9 oldest and frame_ 9, it drops the 7 and stops
        // one over.
        if (oldest->second.frame >= frame_) break;
        kept_.erase(oldest);
    }
}

}  // namespace plat
