#include "platform/ui/MapTiles.h"

#include <algorithm>
#include <chrono>

#include "platform/core/BuildSettings.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/core/SharedInstance.h"
#include "platform/graphics/ImageBytes.h"
#include "platform/graphics/PixelBudget.h"
#include "platform/net/HttpSession.h"
#include "platform/ui/View.h"

namespace plat {

namespace {

std::string replaced(std::string text, const std::string& field, const std::string& value) {
    for (std::size_t at = text.find(field); at != std::string::npos; at = text.find(field, at + value.size()))
        text.replace(at, field.size(), value);
    return text;
}

double clockSeconds() {
    return std::chrono::duration<double>(RunLoop::main().clock().steadyNow()).count();
}

}  // namespace

MapTiles::MapTiles() = default;

MapTiles& MapTiles::shared() {
    return sharedInstance<MapTiles>();
}

std::optional<Url> MapTiles::urlFor(const MapTileKey& key) {
    const std::string pattern = BuildSettings::shared().string("mapTileURL");
    if (pattern.empty()) return std::nullopt;
    std::string address = replaced(pattern, "{z}", std::to_string(key.z));
    address = replaced(address, "{x}", std::to_string(key.x));
    address = replaced(address, "{y}", std::to_string(key.y));
    return Url::parse(address);
}

std::string MapTiles::attribution() {
    return BuildSettings::shared().string("mapTileAttribution");
}

ImagePtr MapTiles::tile(const MapTileKey& key, unsigned frame) {
    auto it = kept_.find(key);
    if (it == kept_.end()) return nullptr;
    it->second.frame = frame;
    return it->second.image;
}

void MapTiles::want(const MapTileKey& key, const std::weak_ptr<View>& waiter) {
    if (kept_.count(key)) return;
    if (auto failed = failedAt_.find(key); failed != failedAt_.end()) {
        if (clockSeconds() - failed->second < kRetryAfter) return;
        failedAt_.erase(failed);
    }
    if (auto it = loading_.find(key); it != loading_.end()) {
        it->second.push_back(waiter);
        return;
    }
    auto& waiters = waiters_[key];
    waiters.push_back(waiter);
    if (waiters.size() == 1) {
        waiting_.push_back(key);
        // The oldest wishes go: the view asks again for what it still shows.
        while (waiting_.size() > kMaxWaiting) {
            waiters_.erase(waiting_.front());
            waiting_.pop_front();
        }
    }
    startLoads();
}

void MapTiles::startLoads() {
    while (loading_.size() < kMaxLoads && !waiting_.empty()) {
        // The newest wish first: it is what the view shows now.
        const MapTileKey key = waiting_.back();
        waiting_.pop_back();
        auto waiters = std::move(waiters_[key]);
        waiters_.erase(key);
        const auto url = urlFor(key);
        if (!url) continue;
        loading_[key] = std::move(waiters);
        HttpRequest request(*url);
        request.timeoutInterval = Seconds(30);
        auto task = HttpSession::shared()->dataTask(
            std::move(request), [weak = std::weak_ptr<int>(owner_), key](
                                    const Data& body, const std::optional<HttpResponse>& response,
                                    const std::optional<Error>& error) {
                const bool ok =
                    !error && response && response->statusCode >= 200 && response->statusCode < 300;
                if (!ok) {
                    if (weak.lock()) MapTiles::shared().arrived(key, nullptr);
                    return;
                }
                PixelBudget::decode(weak, [weak, key, bytes = body] {
                    std::optional<DecodedImage> decoded = decodeImageWithinBudget(
                        bytes, std::size_t{4} * kTileSize * kTileSize, PixelSize{kTileSize, kTileSize});
                    ImagePtr image = decoded ? Image::fromDecoded(std::move(*decoded), 1.0) : nullptr;
                    dispatchMain([weak, key, image] {
                        if (weak.lock()) MapTiles::shared().arrived(key, image);
                    });
                });
            });
        task->resume();
    }
}

void MapTiles::arrived(const MapTileKey& key, ImagePtr image) {
    auto it = loading_.find(key);
    std::vector<std::weak_ptr<View>> waiters;
    if (it != loading_.end()) {
        waiters = std::move(it->second);
        loading_.erase(it);
    }
    if (image) {
        keep(key, std::move(image));
    } else {
        LOG_DEBUG("map tiles: tile {}/{}/{} did not load", key.z, key.x, key.y);
        failedAt_[key] = clockSeconds();
        if (failedAt_.size() > 4 * kKeptTiles) failedAt_.erase(failedAt_.begin());
    }
    for (const auto& waiter : waiters)
        if (auto view = waiter.lock()) view->setNeedsDisplay();
    startLoads();
}

void MapTiles::keep(const MapTileKey& key, ImagePtr image) {
    kept_[key] = {std::move(image), frame_};
    // The least recently drawn go first, never one the newest frame drew.
    while (kept_.size() > kKeptTiles) {
        auto oldest = std::min_element(kept_.begin(), kept_.end(), [](const auto& a, const auto& b) {
            return a.second.frame < b.second.frame;
        });
        if (oldest->second.frame >= frame_) break;
        kept_.erase(oldest);
    }
}

}  // namespace plat
