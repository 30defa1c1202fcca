/*
 * Shows one tourism entry in full, on a scrolling screen for most categories and on a plain web
 * page for travel maps. Both screens take an index into the shared getter's arrays and load the
 * entry's HTML description with the app's resource folder as base address. The scrolling screen
 * keeps its variable heights in constraint constants: the category sets them first, the finished
 * web page later updates its own, and viewDidLayoutSubviews stacks the views from them. A tap on a
 * hotel's telephone number opens an alert, whose call button opens a telephone address.
 */
#include "ui/portal/VLMDrovankTourShowDetailViewController.h"

#include <cctype>
#include <cmath>

#include "module/common/DateFormatting.h"
#include "module/portal/VLMTourDataGetter.h"
#include "platform/core/Bundle.h"
#include "platform/core/WeakSelf.h"
#include "platform/graphics/AttributedString.h"
#include "platform/graphics/Font.h"
#include "platform/net/ImageLoader.h"
#include "platform/net/Url.h"
#include "platform/system/Application.h"
#include "platform/text/Date.h"
#include "platform/text/Localization.h"
#include "ui/common/Palette.h"
#include "ui/common/VLMViewHelpers.h"
#include "ui/portal/VLMDrovankTourDetailCards.h"
#include "ui/portal/VLMDrovankTourTableViewController.h"

namespace {

// The scrolling screen uses the top inset as content inset, the map screen as the top of its web
// view.
constexpr double kTopInset = 64, kSideInset = 15;

// What an item screen shows of one entry, whatever its category.
struct ShownEntry {
    // A field stays empty when the category has no such value, so callers must allow for absence
    // in each.
    std::optional<std::string> name, releaseTime, image, address, desc, telephone, star, ticketPrice;
};

// Copies the entry at `index` into the common form. The result is empty for an index outside the
// category's array and for categories not handled here, such as travel maps and agencies. The sign
// is tested before the cast, because a negative value would turn into a large unsigned one.
std::optional<ShownEntry> entryOf(std::int64_t tourType, std::int64_t index) {
    if (index < 0) return std::nullopt;
    const auto& getter = VLMTourDataGetter::sharedInstance();
    const auto at = static_cast<std::size_t>(index);
    // A null pointer means the category isn't one of the text categories, and the search goes on
    // with hotels and spots.
    if (const auto* texts = getter.textArray(tourType)) {
        if (at >= texts->size()) return std::nullopt;
        const auto& e = (*texts)[at];
        return ShownEntry{e.name, e.releaseTime, e.image,      e.address,
                          e.desc, std::nullopt,  std::nullopt, std::nullopt};
    }
    if (tourType == VLMTourTypeHotel) {
        if (at >= getter.hotelArray.size()) return std::nullopt;
        const auto& e = getter.hotelArray[at];
        // The initialisers follow ShownEntry's field order, and since the fields share one type, a
        // swapped pair would still compile.
        return ShownEntry{e.name, e.releaseTime, e.image, e.address,
                          e.desc, e.telephone,   e.star,  std::nullopt};
    }
    if (tourType == VLMTourTypeSpot) {
        if (at >= getter.spotArray.size()) return std::nullopt;
        const auto& e = getter.spotArray[at];
        return ShownEntry{e.name, e.releaseTime, e.image,      e.address,
                          e.desc, std::nullopt,  std::nullopt, e.ticketPrice};
    }
    return std::nullopt;
}

std::shared_ptr<plat::View> rowView() {
    auto row = std::make_shared<plat::View>();
    row->setBackgroundColor(paletteWhiteColor());
    // Clipping is what hides a row of height 0: its label keeps the full row height and would
    // otherwise be drawn over the next views.
    row->setClipsToBounds(true);
    return row;
}

// The frame is provisional; the layout method of whichever screen uses the view replaces it.
std::shared_ptr<plat::WebView> descriptionView() {
    auto web = std::make_shared<plat::WebView>(plat::Rect{0, 0, 320, 120});
    web->autoresizingMask = plat::FlexibleWidth;
    return web;
}

}  // namespace

// Accepts digits with '-', '.', '(' and ')' anywhere and '+' only in front, and returns the text
// unchanged. "+12-34" passes; "12 34" fails on the space, "1+2" on the position of the plus, and
// "(-)" or an empty text for want of a digit.
std::optional<std::string> vlm_dialableNumber(const std::string& number) {
    bool digit = false;
    for (std::size_t i = 0; i < number.size(); ++i) {
        const char c = number[i];
        // The cast matters because isdigit is undefined for negative values, which a plain char
        // can hold for non-ASCII bytes.
        if (std::isdigit(static_cast<unsigned char>(c)))
            digit = true;
        else if (!(c == '-' || c == '.' || c == '(' || c == ')' || (c == '+' && i == 0)))
            return std::nullopt;
    }
    if (!digit) return std::nullopt;
    return number;
}

std::optional<plat::Url> vlm_resourceFolderAddress() {
    std::string address = "file://";
    for (const auto& part : plat::Bundle::resourcePath().lexically_normal().relative_path())
        if (!part.empty()) address += "/" + plat::Url::encodePathSegment(part.string());
    // The closing slash marks the last part as a folder. Without it, relative links would resolve
    // against the parent folder.
    return plat::Url::parse(address + "/");
}

// The base address lets relative links in the HTML, such as images or style sheets, resolve to
// files in the app's resources.
void vlm_loadTourDescription(plat::WebView& webView, const std::string& html) {
    webView.loadHTMLString(html, vlm_resourceFolderAddress());
}

// ---- item screen

std::shared_ptr<VLMDrovankTourDefaultShowDetailViewController>
VLMDrovankTourDefaultShowDetailViewController::make(std::int64_t tourType, std::int64_t index) {
    // Both values must be set before the view loads, as viewDidLoad derives the title, the visible
    // rows and the entry from them. The shared pointer is needed as well, since buildInterface
    // calls shared_from_this.
    auto screen = std::make_shared<VLMDrovankTourDefaultShowDetailViewController>();
    screen->tourType = tourType;
    screen->index = index;
    return screen;
}

// Creates the views for every category this screen handles, including rows that a given category
// hides. Their frames come later from viewDidLayoutSubviews.
void VLMDrovankTourDefaultShowDetailViewController::buildInterface() {
    auto root = view();
    root->setBackgroundColor(paletteBackgroundGrayColor());
    scrollView = std::make_shared<plat::ScrollView>(root->bounds());
    scrollView->alwaysBounceVertical = true;
    scrollView->setContentInset({kTopInset, 0, 0, 0});
    // An offset equal to the negative inset starts the content just below the inset instead of
    // underneath it.
    scrollView->setContentOffset({0, -kTopInset});
    root->insertSubview(scrollView, 0);

    titleLabel = vlm_label(18, paletteDarkTextColor(), true);
    timeLabel = vlm_label(12, paletteLightTextColor());
    imageView = std::make_shared<plat::ImageView>();
    imageView->contentMode = plat::ContentMode::ScaleAspectFill;
    imageView->setClipsToBounds(true);
    imageView->setBackgroundColor(paletteLightGrayColor());
    addressView = rowView();
    addressLabel = vlm_label(14, paletteGrayTextColor());
    addressView->addSubview(addressLabel);
    telephoneView = rowView();
    telephoneLabel = vlm_label(14, paletteBlueColor());
    telephoneView->addSubview(telephoneLabel);
    starView = rowView();
    rateView = KPXRateView::make({0, 0, 110, 18});
    rateView->userInteractionEnabled = false;
    starView->addSubview(rateView);
    priceView = rowView();
    priceLabel = vlm_label(14, paletteOrangeColor());
    priceView->addSubview(priceLabel);
    webView = descriptionView();
    // The outer scroll view does the scrolling. The web view is instead made as tall as its page
    // in webViewDidFinishLoad.
    webView->scrollView()->setScrollEnabled(false);
    webView->setDelegate(std::dynamic_pointer_cast<plat::WebViewDelegate>(shared_from_this()));
    // Lets the labels receive the touches that the recognizers from addTapGesture wait for.
    addressLabel->userInteractionEnabled = true;
    telephoneLabel->userInteractionEnabled = true;
    for (const auto& v : std::initializer_list<std::shared_ptr<plat::View>>{
             titleLabel, timeLabel, imageView, addressView, telephoneView, starView, priceView, webView})
        scrollView->addSubview(v);

    // These constants are the screen's record of its variable heights, and viewDidLayoutSubviews
    // reads them directly. Rows start at full height until updateLayOutConstant picks the ones to
    // keep.
    telephoneViewHeight = plat::LayoutConstraint::withConstant(kRowHeight, "telephoneViewHeight");
    starRateViewHeight = plat::LayoutConstraint::withConstant(kRowHeight, "starRateViewHeight");
    priceViewHeight = plat::LayoutConstraint::withConstant(kRowHeight, "priceViewHeight");
    webViewHeight = plat::LayoutConstraint::withConstant(kInitialWebViewHeight, "webViewHeight");
}

// The order matters: the later steps use the labels and constraints made by buildInterface, so it
// must run before them.
void VLMDrovankTourDefaultShowDetailViewController::viewDidLoad() {
    VLMViewController::viewDidLoad();
    buildInterface();
    initNavigationBarTitle();
    addTapGesture();
    updateLayOutConstant();
    loadData();
}

// Stacks the views from top to bottom with `y` as the running position, then makes the content as
// tall as the final `y`. At a width of 320 the title is at 12, the time at 38, the picture at 62
// with a height of 160, and the address row at 230.
void VLMDrovankTourDefaultShowDetailViewController::viewDidLayoutSubviews() {
    VLMViewController::viewDidLayoutSubviews();
    const plat::Rect b = view()->bounds();
    const double w = b.width();
    scrollView->setFrame(b);
    double y = 12;
    titleLabel->setFrame({kSideInset, y, w - 2 * kSideInset, 24});
    y += 26;
    timeLabel->setFrame({kSideInset, y, w - 2 * kSideInset, 16});
    y += 24;
    imageView->setFrame({0, y, w, std::floor(w * 0.5)});
    y += imageView->frame().height() + 8;
    // Places one row and moves `y` past it plus a gap of 1, through which the background shows as
    // a separator. A row of height 0 takes no gap either, so hidden rows leave no trace.
    auto row = [&](plat::View& v, plat::Label* label, double height) {
        v.setFrame({0, y, w, height});
        if (label) label->setFrame({kSideInset, 0, w - 2 * kSideInset, kRowHeight});
        y += height > 0 ? height + 1 : 0;
    };
    row(*addressView, addressLabel.get(), kRowHeight);
    row(*telephoneView, telephoneLabel.get(), telephoneViewHeight->constant());
    row(*starView, nullptr, starRateViewHeight->constant());
    // Centred by the full row height even when the star row is hidden, as the row then clips it
    // away.
    rateView->setFrame({kSideInset, (kRowHeight - 18) / 2, 110, 18});
    row(*priceView, priceLabel.get(), priceViewHeight->constant());
    // Together with the gap of 1 after the last visible row, this makes 8, the same distance as
    // below the picture.
    y += 7;
    webView->setFrame({0, y, w, webViewHeight->constant()});
    y += webViewHeight->constant();
    scrollView->setContentSize({w, y});
}

// Travel maps, agencies and unknown codes get an empty title, as does a category without a title
// key.
void VLMDrovankTourDefaultShowDetailViewController::initNavigationBarTitle() {
    const bool shown = (tourType >= VLMTourTypeWenbo && tourType <= VLMTourTypeHistory) ||
                       tourType == VLMTourTypeHotel || tourType == VLMTourTypeSpot;
    const char* key = shown ? vlm_tourTitleKey(tourType) : nullptr;
    setTitle(key ? plat::localized(key) : "");
}

void VLMDrovankTourDefaultShowDetailViewController::addTapGesture() {
    // The labels belong to this screen, so their handlers hold it weakly to avoid keeping it
    // alive.
    std::weak_ptr<VLMDrovankTourDefaultShowDetailViewController> weak = plat::weakSelf(this);
    addressLabel->addGestureRecognizer(plat::TapGestureRecognizer::make(
        plat::bindWeak(weak, &VLMDrovankTourDefaultShowDetailViewController::addressTapGesture), weak));
    telephoneLabel->addGestureRecognizer(plat::TapGestureRecognizer::make(
        [weak](plat::GestureRecognizer& r) {
            if (r.state() != plat::GestureState::Ended) return;
            if (auto self = weak.lock()) self->telephoneTapGesture(r);
        },
        weak));
}

// Hotels keep the telephone and star rows, spots keep the price row, and codes 0 to 3 keep none of
// the three. Any other code returns early and leaves the heights from buildInterface.
void VLMDrovankTourDefaultShowDetailViewController::updateLayOutConstant() {
    double telephone = 0, stars = 0, price = 0;
    if (tourType == VLMTourTypeHotel) {
        telephone = stars = kRowHeight;
    } else if (tourType == VLMTourTypeSpot) {
        price = kRowHeight;
    } else if (tourType < VLMTourTypeWenbo || tourType > VLMTourTypeHistory) {
        return;
    }
    telephoneViewHeight->setConstant(telephone);
    starRateViewHeight->setConstant(stars);
    priceViewHeight->setConstant(price);
    // The constants move nothing by themselves; the frames follow on the next layout pass.
    view()->setNeedsLayout();
}

// Fills the views from the entry as the getter holds it now. Without an entry it returns at once
// and sets no text, picture or page.
void VLMDrovankTourDefaultShowDetailViewController::loadData() {
    const auto entry = entryOf(tourType, index);
    if (!entry) return;
    titleLabel->setText(entry->name.value_or(""));
    // A missing release time, or one that yields no date, leaves the time label empty.
    const auto released = entry->releaseTime ? dateFromStandardString(*entry->releaseTime) : std::nullopt;
    timeLabel->setText(released ? plat::formatDate(*released, "yyyy-MM-dd HH:mm") : "");
    // The picture may arrive after the screen is gone, so the callback holds the view weakly. If
    // no image comes, the grey background stays.
    std::weak_ptr<plat::ImageView> picture = imageView;
    plat::ImageLoader::shared().loadImage(entry->image ? plat::Url::parse(*entry->image) : std::nullopt,
                                          plat::ImageLoader::kNone,
                                          [picture](plat::ImagePtr image, auto, auto) {
                                              if (auto view = picture.lock(); view && image)
                                                  view->setImage(image);
                                          });
    addressLabel->setText(entry->address.value_or(""));
    if (tourType == VLMTourTypeHotel) {
        setAttributedStr(entry->telephone.value_or(""), *telephoneLabel);
        rateView->setRate(vlm_starRate(entry->star));
    }
    if (tourType == VLMTourTypeSpot) priceLabel->setText(vlm_captioned("price", entry->ticketPrice));
    // Without a description no page is loaded, and the web view keeps its initial height.
    if (entry->desc && !entry->desc->empty()) vlm_loadTourDescription(*webView, *entry->desc);
}

void VLMDrovankTourDefaultShowDetailViewController::setAttributedStr(const std::string& text,
                                                                     plat::Label& label) {
    plat::TextAttributes underlined;
    underlined.underline = plat::UnderlineStyle::Single;
    label.setAttributedText(plat::AttributedString(text, underlined));
}

void VLMDrovankTourDefaultShowDetailViewController::addressTapGesture(plat::GestureRecognizer&) {}

// Asks before calling, showing the number as the message. An empty label opens no alert, and the
// answer arrives in didDismissWithButtonIndex.
void VLMDrovankTourDefaultShowDetailViewController::telephoneTapGesture(plat::GestureRecognizer& recognizer) {
    auto label = std::dynamic_pointer_cast<plat::Label>(recognizer.view());
    if (!label || label->text().empty()) return;
    auto alert = std::make_shared<plat::AlertView>(
        "", label->text(), std::dynamic_pointer_cast<plat::AlertViewDelegate>(shared_from_this()),
        plat::localized("cancel"), std::vector<std::string>{plat::localized("call")});
    alert->show();
}

// Cancelling does nothing. The number is read from the label again and must pass
// vlm_dialableNumber, so a text with spaces or words opens no call.
void VLMDrovankTourDefaultShowDetailViewController::didDismissWithButtonIndex(plat::AlertView& alertView,
                                                                              int buttonIndex) {
    if (buttonIndex != alertView.firstOtherButtonIndex()) return;
    if (const auto number = vlm_dialableNumber(telephoneLabel->text()))
        plat::ApplicationCore::shared().openURL("tel://" + *number);
}

// The page's height is known only after loading. Storing it and asking for layout enlarges both
// the web view and the scrollable content.
void VLMDrovankTourDefaultShowDetailViewController::webViewDidFinishLoad(plat::WebView& web) {
    webViewHeight->setConstant(web.scrollView()->contentSize().height);
    view()->setNeedsLayout();
}

// ---- travel-map item screen

std::shared_ptr<VLMDrovankTourMapShowDetailViewController> VLMDrovankTourMapShowDetailViewController::make(
    std::int64_t index) {
    auto screen = std::make_shared<VLMDrovankTourMapShowDetailViewController>();
    screen->index = index;
    return screen;
}

// The web view must exist before loadData, which writes straight into it.
void VLMDrovankTourMapShowDetailViewController::viewDidLoad() {
    VLMViewController::viewDidLoad();
    view()->setBackgroundColor(paletteWhiteColor());
    webView = descriptionView();
    view()->insertSubview(webView, 0);
    setTitle(plat::localized("drovanktour_travelmap"));
    loadData();
}

// Here the web view fills the screen below the inset and scrolls by itself, so its page height
// need not be tracked.
void VLMDrovankTourMapShowDetailViewController::viewDidLayoutSubviews() {
    VLMViewController::viewDidLayoutSubviews();
    const plat::Rect b = view()->bounds();
    webView->setFrame({0, kTopInset, b.width(), b.height() - kTopInset});
}

// Reads the travel-map array directly, because entryOf doesn't cover that category. An index out
// of range or an empty description leaves the page blank.
void VLMDrovankTourMapShowDetailViewController::loadData() {
    const auto& tours = VLMTourDataGetter::sharedInstance().travelmapArray;
    if (index < 0 || static_cast<std::size_t>(index) >= tours.size()) return;
    const auto& desc = tours[static_cast<std::size_t>(index)].desc;
    if (desc && !desc->empty()) vlm_loadTourDescription(*webView, *desc);
}
