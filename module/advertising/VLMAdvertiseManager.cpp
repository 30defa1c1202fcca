/*
 * Runs the splash fetch as a chain of asynchronous steps: list, outside network if the first entry
 * names one, picture, answer. A single timer covers the whole chain, and whichever comes first,
 * the end of the chain or the timer, sets finished_ and so shuts the other out. Each step captures
 * a shared pointer to the manager, which keeps it alive while the step is pending. Tracking stands
 * apart from this state and sends its requests without waiting for their outcome.
 */
#include "module/advertising/VLMAdvertiseManager.h"

#include <chrono>

#include "module/advertising/VLMAdNetworkClients.h"
#include "module/advertising/VLMAdvertise.h"
#include "module/advertising/VLMAdvertiseDataGetter.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/WeakSelf.h"
#include "platform/net/HttpSession.h"
#include "platform/net/ImageLoader.h"

namespace {

void append(std::optional<std::vector<std::string>>& list, const std::optional<std::string>& address) {
    // Without an address the list itself stays unset, and it is created only for the first address
    // that exists.
    if (!address) return;
    if (!list) list.emplace();
    list->push_back(*address);
}

const char* sourceName(plat::ImageSource source) {
    switch (source) {
        case plat::ImageSource::Network:
            return "network";
        case plat::ImageSource::Disk:
            return "disk";
        case plat::ImageSource::Memory:
            return "memory";
    }
    // Reached only by a value outside the three enumerators. The switch has no default, so
    // compilers can warn when a new source is not handled.
    return "network";
}

}  // namespace

void VLMAdvertiseManager::getAd(Callback done) {
    ASSERT_MAIN_THREAD();
    // finished_ is not reset along with it, and both ways to answer test finished_. A second getAd
    // on a manager that has answered would therefore never call back, so create a new one for each
    // fetch.
    timedup = false;
    callback = std::move(done);
    // Throws std::bad_weak_ptr unless a shared_ptr owns the manager, so it must not live on the
    // stack.
    auto self = shared_from_this();
    // Started before the list is asked for, so the ten seconds cover all steps together: if the
    // list takes 4 s and the network 3 s, 3 s remain for the picture.
    timeUp_ = plat::dispatchAfter(plat::Seconds(kTimeout), [self] { self->timeUpHandler(); });
    VLMAdvertiseDataGetter().getAdvertiseData([self](std::optional<std::vector<VLMAdvertise>> ads) {
        if (!ads || ads->empty()) {
            self->performCallbackWithEntity(nullptr);
            return;
        }
        // Only the first entry counts.
        self->resolve(ads->front(), std::make_shared<VLMAdvertiseEntity>());
    });
}

void VLMAdvertiseManager::resolve(const VLMAdvertise& ad, VLMAdvertiseEntityPtr entity) {
    auto self = shared_from_this();
    if (ad.isZamplus()) {
        VLMZamplusDataGetter().getZamplusDataForSlot(ad.slotId, ad.identity,
                                                     [self, entity](std::optional<ZamplusInfo> info) {
                                                         // When the network gave nothing, the entity goes on
                                                         // without addresses. The chain still ends in
                                                         // performCallbackWithEntity, with an entity and not
                                                         // with null.
                                                         if (info) {
                                                             entity->displayUrl = info->url;
                                                             append(entity->displayTrackUrls, info->imp_mon);
                                                             entity->clickUrl = info->clk;
                                                             append(entity->clickTrackUrls, info->clk_mon);
                                                         }
                                                         self->loadImage(entity);
                                                     });
    } else if (ad.isAdinall()) {
        VLMAdinallDataGetter().getAdinallDataForAdId(
            ad.adId, [self, entity](std::optional<AdinallInfo> info) {
                if (info) {
                    entity->displayUrl = info->imgurl;
                    append(entity->displayTrackUrls, info->imgtracking);
                    entity->clickUrl = info->clickurl;
                    append(entity->clickTrackUrls, info->thclkurl);
                }
                self->loadImage(entity);
            });
    } else {
        // The operator's own entry already holds everything, so no further lookup is needed. Its
        // track lists are set even when empty, which track() treats like unset ones.
        entity->displayUrl = ad.url;
        entity->displayTrackUrls = ad.trackUrls;
        entity->clickUrl = ad.href;
        entity->clickTrackUrls = ad.trackClickUrls;
        loadImage(entity);
    }
}

void VLMAdvertiseManager::loadImage(VLMAdvertiseEntityPtr entity) {
    auto self = shared_from_this();
    getImageFromURL(entity->displayUrl, [self, entity](plat::ImagePtr image) {
        // The image may be null when loading failed. The entity is delivered all the same, so
        // whoever shows it has to check the image.
        entity->image = std::move(image);
        self->performCallbackWithEntity(entity);
    });
}

void VLMAdvertiseManager::getImageFromURL(const std::optional<std::string>& address, ImageCallback done) {
    const plat::Nanos start = plat::currentClock().steadyNow();
    std::optional<plat::Url> url;
    // The address comes from outside: only the web's schemes are fetched.
    if (address && vlm_isWebAddress(*address)) url = plat::Url::parse(*address);
    // Held by pointer so that every copy of the handler sees the same flag. If the loader
    // completes again, for instance after refreshing a cached picture, the later image is dropped
    // and does not replace the one already handed over.
    auto first = std::make_shared<bool>(true);
    plat::ImageLoader::shared().loadImage(
        url, plat::ImageLoader::kRefreshCached,
        [first, start, done](plat::ImagePtr image, const std::optional<plat::Error>&,
                             plat::ImageSource source) {
            if (!*first) return;
            *first = false;
            const double seconds =
                std::chrono::duration<double>(plat::currentClock().steadyNow() - start).count();
            LOG_DEBUG("fetch image use time {:f}, source : {}", seconds, sourceName(source));
            if (done) done(std::move(image));
        });
}

void VLMAdvertiseManager::performCallbackWithEntity(VLMAdvertiseEntityPtr entity) {
    // The timer or an earlier answer has won, so a late result is dropped silently.
    if (timedup || finished_) return;
    // Set before the callback is queued: until it runs on the main loop, a timer that still fires
    // finds finished_ true and returns, so the callback cannot run twice.
    finished_ = true;
    timeUp_.cancel();
    auto self = shared_from_this();
    // Always delivered through the main queue, even when the chain ended synchronously, and self
    // keeps the manager alive until then.
    plat::dispatchMain([self, entity] {
        if (self->callback) std::move(self->callback)(entity);
    });
}

void VLMAdvertiseManager::timeUpHandler() {
    if (finished_) return;
    LOG_INFO("{} - get ad time up", "-[VLMAdvertiseManager timeUpHandler]");
    // Both flags are set before the callback runs, so a step that completes later, or from within
    // the callback, is ignored. The pending requests themselves are not cancelled here.
    timedup = true;
    finished_ = true;
    if (callback) std::move(callback)(nullptr);
}

void VLMAdvertiseManager::track(const std::optional<std::vector<std::string>>& urls, const char* kind) {
    if (!urls || urls->empty()) return;
    for (const auto& address : *urls) {
        // Empty entries are skipped without a warning; only a non-empty address that is not a web
        // address is logged.
        if (address.empty()) continue;
        if (!vlm_isWebAddress(address)) {
            LOG_WARN("{} track url dropped: not an http(s) address", kind);
            continue;
        }
        // The check above has already parsed this address successfully, which is why the result is
        // dereferenced without another test.
        auto url = plat::Url::parse(address);
        // The request completes after track() has returned, so the handler owns a copy and does
        // not depend on the caller's pointer.
        const std::string kindName = kind;
        // The handler ignores its arguments: the log line marks the end of the request, not its
        // success, and nothing is retried.
        auto task = plat::HttpSession::shared()->dataTask(
            plat::HttpRequest(*url), [kindName, address](const auto&, const auto&, const auto&) {
                LOG_DEBUG("{} track url complete : {}", kindName, address);
            });
        task->resume();
    }
}

void VLMAdvertiseManager::showAd(const VLMAdvertiseEntity& entity) {
    track(entity.displayTrackUrls, "display");
}

void VLMAdvertiseManager::clickAd(const VLMAdvertiseEntity& entity) {
    track(entity.clickTrackUrls, "click");
}
