#include "ui/city/VLMCityHistoryViewController.h"

#include "module/statistics/TLStatistics.h"
#include "platform/core/WeakSelf.h"

void VLMCityHistoryViewController::viewWillAppear(bool animated) {
    VLMViewController::viewWillAppear(animated);
    loadHistory(false);
}

void VLMCityHistoryViewController::viewDidAppear(bool animated) {
    VLMViewController::viewDidAppear(animated);
    TLStatistics::beginLogPageView(pageName_);
}

void VLMCityHistoryViewController::viewDidDisappear(bool animated) {
    TLStatistics::endLogPageView(pageName_);
    VLMViewController::viewDidDisappear(animated);
}

void VLMCityHistoryViewController::loadHistory(bool fromCache) {
    load_(fromCache, [self = plat::sharedSelf(this)] { self->updateView(); });
}
