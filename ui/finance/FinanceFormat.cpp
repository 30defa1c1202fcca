/*
 * Small helpers that turn finance data into display text, colours and web pages, and open screens.
 * Missing or unusable input yields an empty string, a null page or no push instead of an error, so
 * callers of financeWebPage must expect null; pushOnStackOf accepts that null.
 */
#include "ui/finance/FinanceFormat.h"

#include <cstdio>

#include "module/common/DateFormatting.h"
#include "module/finance/VLMFinanceDataGetter.h"
#include "platform/net/Url.h"
#include "ui/common/Palette.h"
#include "ui/common/VLMNavigationViewController.h"
#include "ui/common/VLMWebContentViewController.h"

std::string financeFigure(const char* format, double value) {
    char text[64];
    // Longer text is cut to 63 characters plus the terminator.
    std::snprintf(text, sizeof text, format, value);
    return text;
}

plat::Color financeChangeColor(double change) {
    return change > 0 ? paletteThemeRedColor() : paletteGreenColor();
}

std::string financeNewsTime(const std::optional<std::string>& pdt) {
    if (!pdt) return "";
    auto date = dateFromShortStandardString(*pdt);
    return date ? stringFromNewsStandardDate(*date) : "";
}

std::string urlStringPrefix(std::int64_t type) {
    // Types other than 1 and 2 fall back to news. The path ends in a slash so that the identity
    // can follow directly.
    const char* path = type == 1 ? "/recomd/announce/" : type == 2 ? "/recomd/report/" : "/recomd/news/";
    return VLMFinanceDataGetter::webAddress() + path;
}

std::shared_ptr<VLMWebContentViewController> financeWebPage(const std::string& pathAndQuery,
                                                            const std::optional<std::string>& title) {
    auto url = plat::Url::parse(VLMFinanceDataGetter::webAddress() + pathAndQuery);
    if (!url) return nullptr;
    auto web = VLMWebContentViewController::init();
    web->openURL(*url);
    if (title) web->setTitle(*title);
    return web;
}

void pushOnStackOf(const std::shared_ptr<VLMViewController>& holder,
                   const std::shared_ptr<VLMViewController>& screen) {
    if (!holder || !screen) return;
    // A holder outside any navigation stack has nothing to lock, and the screen is dropped.
    if (auto stack = holder->customNavigationController.lock()) stack->pushViewController(screen, true);
}
