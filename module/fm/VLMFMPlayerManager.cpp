#include "module/fm/VLMFMPlayerManager.h"

#include "platform/core/MainThread.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/SharedInstance.h"

VLMFMPlayerManager& VLMFMPlayerManager::sharedInstance() {
    return plat::sharedInstance<VLMFMPlayerManager>();
}

void VLMFMPlayerManager::setIsplaying(bool isplaying) {
    ASSERT_MAIN_THREAD();
    isplaying_ = isplaying;
    plat::NotificationCenter::defaultCenter().post(kVLMFMPlayerIsplayingDidChangeNotification,
                                                   plat::Json{{"new", isplaying}});
}

void VLMFMPlayerManager::playItems(std::vector<std::string> items, std::size_t index) {
    ASSERT_MAIN_THREAD();
    if (index >= items.size()) return;
    items_ = std::move(items);
    index_ = index;
    load();
    player_.play();
    setIsplaying(true);
}

void VLMFMPlayerManager::playOrPause() {
    ASSERT_MAIN_THREAD();
    if (!currentItem_) return;
    if (!player_.ready) {
        load();
        return;
    }
    if (isplaying_) {
        player_.pause();
        setIsplaying(false);
    } else {
        player_.play();
        setIsplaying(true);
    }
}

void VLMFMPlayerManager::moveToNextItem() {
    ASSERT_MAIN_THREAD();
    moveBy(1);
}

void VLMFMPlayerManager::moveToLastItem() {
    ASSERT_MAIN_THREAD();
    moveBy(-1);
}

void VLMFMPlayerManager::moveBy(int step) {
    if (!currentItem_ || items_.empty()) return;
    const auto count = static_cast<long>(items_.size());
    index_ = static_cast<std::size_t>(((static_cast<long>(index_) + step) % count + count) % count);
    load();
}

void VLMFMPlayerManager::load() {
    currentItem_ = items_[index_];
    player_.ready = true;
    ++loads_;
}
