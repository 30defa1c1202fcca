/*
 * Provides two cards with a web search field, one of which also shows the current weather, and the
 * search they share. Each card is made through loadFromNib, which builds the views before wiring
 * them. The button and the keyboard's return key both end in the card's onButtonPressed, which
 * hands the field and the page to one function that builds the address, clears the field and
 * pushes a web page. Weather texts change only when updateWeather is called, which copies them
 * from the shared getter.
 */
#include "ui/city/VLMWeatherCollectionViewCell.h"

#include <cstdio>

#include "module/city/VLMWeatherInfoGetter.h"
#include "platform/core/BuildSettings.h"
#include "platform/core/WeakSelf.h"
#include "platform/net/Url.h"
#include "platform/text/Localization.h"
#include "platform/ui/Layer.h"
#include "ui/city/VLMCityViews.h"
#include "ui/city/VLMWeatherParser.h"
#include "ui/common/Palette.h"
#include "ui/common/VLMViewController.h"
#include "ui/common/VLMWebContentViewController.h"

namespace {

// A template because the two cards are separate classes, each with its own onButtonPressed. The
// cell must also be usable as the text field's delegate.
template <class Cell>
void wireSearch(const std::shared_ptr<Cell>& cell, plat::Button& button, plat::TextField& field) {
    // The handler is stored by a button that the cell itself owns. A strong pointer in it would
    // form a cycle and keep the cell alive forever; with the weak one, a press after the cell is
    // gone does nothing.
    std::weak_ptr<Cell> weak = cell;
    button.addTarget(
        [weak](plat::Control&) {
            if (auto strong = weak.lock()) strong->onButtonPressed();
        },
        plat::ControlEventTouchUpInside, weak);
    field.delegate = cell;
}

std::shared_ptr<VLMCustomTextField> makeSearchField() {
    auto field = std::make_shared<VLMCustomTextField>(plat::Rect{});
    field->setPlaceholder(plat::localized("web_search_placeholder"));
    field->font = plat::Font::systemFont(15);
    field->returnKeyType = plat::ReturnKeyType::Search;
    return field;
}

}  // namespace

// Gives the full address, or nothing when the setting is empty or the result doesn't parse. A
// caller may therefore parse a returned address again and use the result directly.
std::optional<std::string> vlm_webSearchAddress(const std::string& query) {
    const std::string base = plat::BuildSettings::shared().string("webSearchBaseURL");
    if (base.empty()) return std::nullopt;
    // The query is encoded so that characters such as & or # in the user's text can't end the
    // parameter early. The path starts with a slash, so the setting should have none at its end.
    const std::string address = base + "/s?wd=" + plat::Url::encodeQueryValue(query);
    if (!plat::Url::parse(address)) return std::nullopt;
    return address;
}

void vlm_runWebSearch(plat::TextField& field, plat::View& editingView,
                      const std::shared_ptr<VLMViewController>& container) {
    // An empty field searches for its placeholder text. The query has to be copied before the
    // field is cleared below, or each search would use the placeholder.
    const std::string query = field.text().empty() ? field.placeholder() : field.text();
    const auto address = vlm_webSearchAddress(query);
    field.setText("");
    editingView.endEditing(true);
    // The page opens whatever it then shows: without a search address (no setting) it loads nothing.
    auto web = VLMWebContentViewController::init();
    if (address) web->openURL(*plat::Url::parse(*address));
    vlm_pushOnContainer(container, web);
}

// ---- weather card ---------------------------------------------------------------------------------

std::shared_ptr<VLMWeatherCollectionViewCell> VLMWeatherCollectionViewCell::loadFromNib() {
    auto cell = std::make_shared<VLMWeatherCollectionViewCell>();
    // The order matters: awakeFromNib dereferences views that buildInterface creates, and it asks
    // for a shared pointer to the cell, so make_shared has to come first.
    cell->buildInterface();
    cell->awakeFromNib();
    return cell;
}

void VLMWeatherCollectionViewCell::buildInterface() {
    auto content = contentView();
    currentTemLabel = vlm_label(56, paletteWhiteColor(), true);
    currentTemLabel->setText("--");
    weatherImageView = std::make_shared<plat::ImageView>(plat::Image::named("icon_weather_sunny"));
    weatherImageView->contentMode = plat::ContentMode::Center;
    weatherLabel = vlm_label(16, paletteWhiteColor(), false, plat::TextAlignment::Right);
    minMaxTemLabel = vlm_label(14, paletteWhiteColor(), false, plat::TextAlignment::Right);
    aqiContainer = std::make_shared<plat::View>();
    aqiContainer->setBackgroundColor(paletteBlackColor().withAlpha(0.3));
    aqiImageView = std::make_shared<plat::ImageView>();
    aqiImageView->contentMode = plat::ContentMode::Center;
    aqiLabel = vlm_label(13, paletteWhiteColor());
    aqiContainer->addSubview(aqiImageView);
    aqiContainer->addSubview(aqiLabel);
    searchView = std::make_shared<plat::View>();
    searchView->setBackgroundColor(paletteWhiteColor());
    inputTextField = makeSearchField();
    baiduBtn = plat::Button::make();
    baiduBtn->setTitle(plat::localized("web_search"), plat::ControlStateNormal);
    baiduBtn->setTitleColor(paletteWhiteColor(), plat::ControlStateNormal);
    searchView->addSubview(inputTextField);
    searchView->addSubview(baiduBtn);
    // The list type is spelled out because the elements are pointers to different view classes.
    // Each is converted to a plain view pointer, which a deduced list could not do.
    for (const std::shared_ptr<plat::View>& view : std::initializer_list<std::shared_ptr<plat::View>>{
             currentTemLabel, weatherImageView, weatherLabel, minMaxTemLabel, aqiContainer, searchView})
        content->addSubview(view);
}

void VLMWeatherCollectionViewCell::awakeFromNib() {
    setBackgroundColor(paletteClearColor());
    baiduBtn->setBackgroundColor(paletteThemeRedColor());
    searchView->layer()->cornerRadius = 4;
    searchView->setClipsToBounds(true);
    wireSearch(plat::sharedSelf(this), *baiduBtn, *inputTextField);
}

void VLMWeatherCollectionViewCell::layoutSubviews() {
    plat::CollectionViewCell::layoutSubviews();
    const plat::Rect b = contentView()->bounds();
    // The home pager's 64-point title bar lies over the card's top: everything sits below it.
    const double inset = 16, searchHeight = 40;
    // The layout is anchored to the card's bottom. With a height of 300, the search box starts at
    // 246 and ends at 286, the air quality strip runs from 208 to 236 and the temperature from 142
    // to 206. The highest views start 158 points above the bottom, so the card must be at least
    // 222 high to clear the 64-point bar.
    const double searchTop = b.height() - searchHeight - 14;
    currentTemLabel->setFrame({inset, searchTop - 104, 160, 64});
    aqiContainer->setFrame({inset, searchTop - 38, 150, 28});
    aqiImageView->setFrame({6, 2, 24, 24});
    aqiLabel->setFrame({34, 0, 112, 28});
    weatherImageView->setFrame({b.width() - inset - 48, searchTop - 104, 48, 48});
    weatherLabel->setFrame({b.width() / 2, searchTop - 58, b.width() / 2 - inset, 22});
    minMaxTemLabel->setFrame({b.width() / 2, searchTop - 34, b.width() / 2 - inset, 22});
    searchView->setFrame({inset, searchTop, b.width() - 2 * inset, searchHeight});
    // Reads the search box's width, so the box's frame has to be set first. On a card 375 wide the
    // box is 343, the field gets 271 and the button the last 72.
    inputTextField->setFrame({0, 0, searchView->frame().width() - 72, searchHeight});
    baiduBtn->setFrame({searchView->frame().width() - 72, 0, 72, searchHeight});
    // Half of the 28-point height rounds the strip's ends fully. It is read from the frame, so it
    // follows a change of that height.
    aqiContainer->layer()->cornerRadius = aqiContainer->frame().height() / 2;
}

void VLMWeatherCollectionViewCell::updateWeather() {
    const auto& info = VLMWeatherInfoGetter::sharedInstance().weatherInfo;
    // Without weather data the card keeps what it shows, be it the first "--" or the last update.
    if (!info) return;
    currentTemLabel->setText(info->currentTemp.value_or(""));
    weatherLabel->setText(info->weather.value_or(""));
    // Temperatures are texts and are joined as they come: "12" and "20" give "12 - 20℃". A missing
    // one leaves its side blank, while the dash and the unit stay.
    minMaxTemLabel->setText(info->minTemp.value_or("") + " - " + info->maxTemp.value_or("") + "℃");
    weatherImageView->setImage(VLMWeatherParser::weatherImageFromString(info->weather));
    aqiLabel->setText(std::to_string(info->airQuality.aqi) + " " + info->airQuality.aqiDescription());
    aqiImageView->setImage(info->airQuality.image());
}

void VLMWeatherCollectionViewCell::onButtonPressed() {
    vlm_runWebSearch(*inputTextField, *this, containerViewController.lock());
}

bool VLMWeatherCollectionViewCell::textFieldShouldReturn(plat::TextField&) {
    // The return key takes the same path as the button, so both clear the field and close the
    // keyboard.
    onButtonPressed();
    return true;
}

// ---- search box -----------------------------------------------------------------------------------

std::shared_ptr<VLMBaiduCollectionViewCell> VLMBaiduCollectionViewCell::loadFromNib() {
    auto cell = std::make_shared<VLMBaiduCollectionViewCell>();
    cell->buildInterface();
    cell->awakeFromNib();
    return cell;
}

void VLMBaiduCollectionViewCell::buildInterface() {
    topView = std::make_shared<plat::View>();
    botView = std::make_shared<plat::View>();
    inputTextField = makeSearchField();
    inputTextField->setBackgroundColor(paletteWhiteColor());
    baiduButton = plat::Button::make();
    baiduButton->setTitle(plat::localized("web_search"), plat::ControlStateNormal);
    baiduButton->setTitleColor(paletteWhiteColor(), plat::ControlStateNormal);
    for (const std::shared_ptr<plat::View>& view :
         std::initializer_list<std::shared_ptr<plat::View>>{topView, botView, inputTextField, baiduButton})
        contentView()->addSubview(view);
}

void VLMBaiduCollectionViewCell::awakeFromNib() {
    // These two are the coloured bands at the card's upper and lower edge, framed in
    // layoutSubviews.
    for (const auto& view : {topView, botView}) view->setBackgroundColor(paletteBlueColor());
    baiduButton->setBackgroundColor(paletteBlueColor());
    wireSearch(plat::sharedSelf(this), *baiduButton, *inputTextField);
}

void VLMBaiduCollectionViewCell::layoutSubviews() {
    plat::CollectionViewCell::layoutSubviews();
    const plat::Rect b = contentView()->bounds();
    topView->setFrame({0, 0, b.width(), 8});
    botView->setFrame({0, b.height() - 8, b.width(), 8});
    // The field fills the space between the bands and touches the button. On a card 375 by 60 it
    // runs from x 8 to 295 and is 44 high; the button follows from 295 to 367, leaving 8 at the
    // right.
    inputTextField->setFrame({8, 8, b.width() - 88, b.height() - 16});
    baiduButton->setFrame({b.width() - 80, 8, 72, b.height() - 16});
}

void VLMBaiduCollectionViewCell::onButtonPressed() {
    // The card passes itself as the view whose editing ends, since the field lies inside it. The
    // page is locked only for this call.
    vlm_runWebSearch(*inputTextField, *this, containerViewController.lock());
}

bool VLMBaiduCollectionViewCell::textFieldShouldReturn(plat::TextField&) {
    onButtonPressed();
    return true;
}
