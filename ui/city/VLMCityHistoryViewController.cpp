/*
 * Each appearance starts a normal load, whose callback holds the screen until updateView() has
 * drawn the answer.
 */
#include "ui/city/VLMCityHistoryViewController.h"

#include "platform/core/WeakSelf.h"

void VLMCityHistoryViewController::viewWillAppear(bool animated) {
    VLMViewController::viewWillAppear(animated);
    loadHistory(false);
}

void VLMCityHistoryViewController::loadHistory(bool fromCache) {
    load_(fromCache, [self = plat::sharedSelf(this)] { self->updateView(); });
}
