/*
 * Shows one radio as a table: a head row, a playlist row, then a row for each loaded episode, so
 * episode indexes lie two below row numbers. viewDidLoad builds the table and starts updateValue,
 * which fetches the episodes and the radio's data side by side and reloads the table once both
 * have answered. loadData copies the fetched list into itemLists, which the table methods read.
 * While the screen is up, play state changes reload the table and time changes refresh the
 * toolbar. Choosing an episode opens the player, whereas the playlist row's button starts the
 * first one in place.
 */
#include "ui/fm/VLMFMRadioViewController.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

#include "module/fm/VLMFMPlayerManager.h"
#include "module/fm/VLMFmDataGetter.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/WeakSelf.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Screen.h"
#include "platform/text/Localization.h"
#include "platform/ui/Animation.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Window.h"
#include "ui/common/Palette.h"
#include "ui/fm/VLMFMCells.h"
#include "ui/fm/VLMFMImages.h"
#include "ui/fm/VLMFMRootViewController.h"

namespace {

// The height of the rows below the head, the playlist row and episodes alike.
constexpr double kRowHeight = 60;
constexpr double kBackTitleRise = -60;
constexpr double kTagHeight = 24, kTagGap = 6, kTagPadding = 10;
// The tag picture stretches between these caps; a tag is never narrower than the two together.
constexpr plat::EdgeInsets kTagCaps{15, 40, 15, 20};

std::shared_ptr<plat::Label> label(double size, const plat::Color& color) {
    auto made = std::make_shared<plat::Label>();
    made->setFont(plat::Font::systemFont(size));
    made->setTextColor(color);
    return made;
}

// Half the screen's width plus 30, so 217.5 at 375. Both the head row's height and the tags'
// position come from here and must agree, as the tags are not part of the cell.
double headerHeight() {
    return plat::Screen::bounds().width() * 0.5 + 30;
}

}  // namespace

void VLMFMRadioHeadTableViewCell::buildInterface() {
    selectionStyle = plat::TableViewCellSelectionStyle::None;
    backdrop = std::make_shared<plat::ImageView>();
    backdrop->setBackgroundColor(paletteDarkSlateColor());
    image = std::make_shared<plat::ImageView>();
    image->contentMode = plat::ContentMode::ScaleAspectFill;
    image->setClipsToBounds(true);
    image->layer()->borderWidth = 2;
    image->layer()->borderColor = paletteWhiteColor();
    head = std::make_shared<plat::ImageView>();
    head->contentMode = plat::ContentMode::ScaleAspectFill;
    head->setClipsToBounds(true);
    head->layer()->borderWidth = 2;
    head->layer()->borderColor = paletteWhiteColor();
    title = label(19, paletteWhiteColor());
    name = label(14, paletteWhiteColor());
    itemCount = label(13, paletteWhiteColor());
    fansCount = label(13, paletteWhiteColor());
    // The backdrop comes first so that it lies behind the pictures and texts.
    for (const auto& view : std::initializer_list<std::shared_ptr<plat::View>>{backdrop, image, head, title,
                                                                               name, itemCount, fansCount})
        contentView()->addSubview(view);
}

// The texts start at 150, which is the left margin of 16, the cover's 120 and a gap of 14. At a
// width of 375 the title gets 213 and ends 12 points before the edge.
void VLMFMRadioHeadTableViewCell::layoutSubviews() {
    plat::TableViewCell::layoutSubviews();
    const plat::Rect b = contentView()->bounds();
    backdrop->setFrame(b);
    const double side = 120;
    image->setFrame({16, 60, side, side});
    const double x = 16 + side + 14;
    title->setFrame({x, 62, b.width() - x - 12, 26});
    head->setFrame({x, 96, 26, 26});
    // Half of the side of 26, which makes the user's picture round.
    head->layer()->cornerRadius = 13;
    name->setFrame({x + 34, 96, b.width() - x - 46, 26});
    itemCount->setFrame({x, 132, 90, 20});
    fansCount->setFrame({x + 90, 132, b.width() - x - 100, 20});
}

// Missing values become empty texts, so a reused cell does not keep those of an earlier fill. The
// episode count is shown as it came, while the audience count is shortened to ten-thousands.
void VLMFMRadioHeadTableViewCell::upDateRadioInfo(const VLMFMRadioInfo& radio) {
    updateImage(radio.cover, *image);
    updateImage(radio.userThumb, *head);
    title->setText(radio.name.value_or(""));
    name->setText(radio.userName.value_or(""));
    itemCount->setText(radio.audioCount.value_or(""));
    fansCount->setText(vlm_fmTenThousands(radio.favCount));
}

void VLMFMRadioHeadTableViewCell::updateImage(const std::optional<std::string>& address,
                                              plat::ImageView& view) {
    vlm_fmLoadImage(view, address);
}

// The button gets no action here; the controller attaches playFromFirst when it hands out the
// cell.
void VLMFMHeadTableViewCell::buildInterface() {
    selectionStyle = plat::TableViewCellSelectionStyle::None;
    titleLabel = label(15, paletteDarkTextColor());
    playerButton = std::make_shared<plat::Button>();
    playerButton->setImage(plat::Image::named("icon_play_gray"), plat::ControlStateNormal);
    contentView()->addSubview(titleLabel);
    contentView()->addSubview(playerButton);
}

void VLMFMHeadTableViewCell::layoutSubviews() {
    plat::TableViewCell::layoutSubviews();
    const plat::Rect b = contentView()->bounds();
    // In a row of 60 the button of 44 sits 8 points from the top and bottom; the title starts 4
    // points after it.
    playerButton->setFrame({8, (b.height() - 44) / 2, 44, 44});
    titleLabel->setFrame({56, 0, b.width() - 64, b.height()});
}

// A count of "12" puts (12) after the localized heading, and a missing count leaves the brackets
// empty.
void VLMFMHeadTableViewCell::upDateRadioInfo(const VLMFMRadioInfo& radio) {
    titleLabel->setText(fmt::format("{}({})", plat::localized("播放列表"), radio.audioCount.value_or("")));
}

// Unlike the two cells above, this one keeps the default selection style, as its rows can be
// chosen.
void VLMFMItemTableViewCell::buildInterface() {
    tagLabel = label(15, paletteLightTextColor());
    tagLabel->setTextAlignment(plat::TextAlignment::Center);
    titleLabel = label(15, paletteDarkTextColor());
    dateLabel = label(12, paletteLightTextColor());
    playerButton = std::make_shared<plat::Button>();
    playerButton->setImage(plat::Image::named("icon_play_gray"), plat::ControlStateNormal);
    // The button is just a sign here: with touches off, a tap on it reaches the row and selects
    // the episode.
    playerButton->userInteractionEnabled = false;
    for (const auto& view :
         std::initializer_list<std::shared_ptr<plat::View>>{tagLabel, titleLabel, dateLabel, playerButton})
        contentView()->addSubview(view);
}

// The title and date end 56 points before the right edge, 4 short of the button's area.
void VLMFMItemTableViewCell::layoutSubviews() {
    plat::TableViewCell::layoutSubviews();
    const plat::Rect b = contentView()->bounds();
    tagLabel->setFrame({0, 0, 44, b.height()});
    titleLabel->setFrame({48, 10, b.width() - 104, 22});
    dateLabel->setFrame({48, 34, b.width() - 104, 16});
    playerButton->setFrame({b.width() - 52, (b.height() - 44) / 2, 44, 44});
}

// The tag is the episode's number counted from 1; it is shown at the left and also picks the row's
// colour.
void VLMFMItemTableViewCell::updateWithItem(const std::optional<VLMFMItemInfo>& item, long tag) {
    if (item) {
        tagLabel->setText(std::to_string(tag));
        titleLabel->setText(item->name.value_or(""));
        const std::string date = item->createDate.value_or("");
        // Keeps the day: "2020-01-02T08:00" becomes "2020-01-02". Without a T, find returns npos
        // and substr keeps the whole text.
        dateLabel->setText(date.substr(0, date.find('T')));
    }
    // Odd numbers are gray and even ones white, so the first episode is gray. The cell and its
    // content view are coloured alike to leave no differing edge.
    setBackgroundColor(tag % 2 ? paletteBackgroundGrayColor() : paletteWhiteColor());
    contentView()->setBackgroundColor(tag % 2 ? paletteBackgroundGrayColor() : paletteWhiteColor());
    const auto& current = VLMFMPlayerManager::sharedInstance().currentItem();
    // The id must be present, because two absent ids compare equal and an episode without one
    // would pass for the current one.
    if (current && current->itemId && !current->itemId->empty()) {
        const bool isCurrent = item && item->itemId == current->itemId;
        // Marks the current episode and does not ask whether it is playing, so a paused episode
        // shows the pause icon too.
        const char* name = isCurrent ? "icon_pause_gray" : "icon_play_gray";
        playerButton->setImage(plat::Image::named(name), plat::ControlStateNormal);
        playerButton->setImage(plat::Image::named(name), plat::ControlStateHighlighted);
    }
}

// The name is ignored, since viewDidLoad builds the interface in code.
std::shared_ptr<VLMFMRadioViewController> VLMFMRadioViewController::initWithNibName(const std::string&) {
    return std::make_shared<VLMFMRadioViewController>();
}

void VLMFMRadioViewController::viewDidLoad() {
    plat::ViewController::viewDidLoad();
    auto root = view();
    root->setBackgroundColor(paletteWhiteColor());
    topBackgroundView = std::make_shared<plat::View>();
    topBackgroundView->setBackgroundColor(paletteDarkSlateColor());
    // Added before the table, so it lies behind it and shows through the table's clear background
    // when the list is pulled down.
    root->addSubview(topBackgroundView);
    tableView = std::make_shared<plat::TableView>(root->bounds());
    tableView->alwaysBounceVertical = true;
    tableView->setBackgroundColor(paletteClearColor());
    tableView->setSeparatorStyle(plat::TableViewCellSeparatorStyle::None);
    // Room for the toolbar over the table's lower end, so that the last row can scroll clear of
    // it.
    tableView->setContentInset({0, 0, VLMPlayerToolbar::kHeight, 0});
    // The factories call buildInterface at once, because cellForRowAtIndexPath fills the labels
    // right after it gets a cell.
    tableView->registerCell(VLMFMRadioHeadTableViewCell::kReuseIdentifier, [](const std::string&) {
        auto cell = std::make_shared<VLMFMRadioHeadTableViewCell>();
        cell->buildInterface();
        return cell;
    });
    tableView->registerCell(VLMFMHeadTableViewCell::kReuseIdentifier, [](const std::string&) {
        auto cell = std::make_shared<VLMFMHeadTableViewCell>();
        cell->buildInterface();
        return cell;
    });
    tableView->registerCell(VLMFMItemTableViewCell::kReuseIdentifier, [](const std::string&) {
        auto cell = std::make_shared<VLMFMItemTableViewCell>();
        cell->buildInterface();
        return cell;
    });
    auto self = plat::sharedSelf(this);
    tableView->setDataSource(self);
    tableView->setDelegate(self);
    root->addSubview(tableView);

    // The tags lie on the head and scroll with it.
    tagLabel1 = label(12, paletteWhiteColor());
    tagLabel2 = label(12, paletteWhiteColor());
    tagLabel3 = label(12, paletteWhiteColor());
    tagImage1 = std::make_shared<plat::ImageView>();
    tagImage2 = std::make_shared<plat::ImageView>();
    tagImage3 = std::make_shared<plat::ImageView>();
    for (const auto& [tag, image] :
         {std::pair{tagLabel1, tagImage1}, {tagLabel2, tagImage2}, {tagLabel3, tagImage3}}) {
        tag->setTextAlignment(plat::TextAlignment::Center);
        // The picture goes in before its label, otherwise it would cover the text.
        tableView->addSubview(image);
        tableView->addSubview(tag);
    }

    backButton = std::make_shared<plat::View>(plat::Rect{4, 20, 44, 44});
    backButton->addSubview(std::make_shared<plat::ImageView>(plat::Image::named("icon_nav_back")));
    backButton->subviews().front()->setFrame({8, 8, 28, 28});
    auto weak = plat::weakSelf(this);
    backButton->addGestureRecognizer(
        plat::TapGestureRecognizer::make(plat::bindWeak(weak, &VLMFMRadioViewController::backButtonAction)));

    playerToolbar =
        vlm_fmMakePlayerToolbar(*this, plat::Screen::bounds().height() - VLMPlayerToolbar::kHeight);
    root->addSubview(playerToolbar);
    // Added last and to the root view, so the button stays in place above the table while the rows
    // scroll.
    root->addSubview(backButton);
    topBackgroundView->setFrame({root->frame().x(), root->frame().y(), root->frame().width(), 1});

    // The table is reloaded after both fetches, so the head and the episode rows change together.
    updateValue([weak] {
        if (auto self = weak.lock()) self->tableView->reloadData();
    });
    // From here on, for the rest of the process, every bar's back button draws its title 60 points higher.
    plat::BarButtonItem::appearance().backButtonTitlePositionAdjustment = {0, kBackTitleRise};
}

// Lays the tags out from right to left, so each one's place depends on the widths of those after
// it. It runs again at each layout pass and starts afresh from radioInfo's names.
void VLMFMRadioViewController::viewDidLayoutSubviews() {
    plat::ViewController::viewDidLayoutSubviews();
    tagLabsArr = {tagLabel1, tagLabel2, tagLabel3};
    tagImagesArr = {tagImage1, tagImage2, tagImage3};
    const auto& names = radioInfo.tagStrArr;
    const std::size_t n = names.size();
    const auto tagImage = plat::Image::named("bg_icon_tag")->resizableImage(kTagCaps);
    // The shown tags end at the right edge of the head, each as wide as its name needs.
    double right = plat::Screen::bounds().width() - 12;
    // k runs from 3 down to 1 and is lowered by one for the index, so the unsigned counter ends at
    // 0 without wrapping.
    for (std::size_t k = 3; k >= 1; --k) {
        auto& label = tagLabsArr[k - 1];
        auto& image = tagImagesArr[k - 1];
        image->setImage(tagImage);
        bool shown = false;
        // With three or more names, the first three fill the slots in order from left to right and
        // the rest are left out.
        if (n >= 3) {
            label->setText(names[k - 1]);
            shown = true;
        } else if (n >= 1 && k > 3 - n) {
            // With fewer names the right slots are used: two names put the first in slot 3 and the
            // second in slot 2, and slot 1 is hidden. A single name goes to slot 3.
            label->setText(names[4 - k - 1]);
            shown = true;
        }
        label->setHidden(!shown);
        image->setHidden(!shown);
        // A text 30 wide needs 50 with padding but gets the caps' 60; one 50.2 wide is rounded up
        // to 51 and gets 71.
        const double width = std::max(kTagCaps.left + kTagCaps.right,
                                      std::ceil(label->sizeThatFits({0, 0}).width) + 2 * kTagPadding);
        // At a screen width of 375 the tags start at 183.5, which leaves 10 points below them in
        // the head.
        const plat::Rect frame{right - width, headerHeight() - kTagHeight - 10, width, kTagHeight};
        label->setFrame(frame);
        image->setFrame(frame);
        // A hidden tag takes no room, so the next shown one moves up to the edge.
        if (shown) right = frame.minX() - kTagGap;
    }
}

// Subscribes for the time on screen and then refreshes once by hand, because changes made while
// the screen was away were not reported to it.
void VLMFMRadioViewController::viewWillAppear(bool animated) {
    plat::ViewController::viewWillAppear(animated);
    auto weak = plat::weakSelf(this);
    // The whole table is reloaded because the pause sign may have to move from one row to another.
    isplayingChanged_ = plat::NotificationCenter::defaultCenter().addObserver(
        kVLMFMPlayerIsplayingDidChangeNotification, [weak](const plat::Notification&) {
            if (auto self = weak.lock()) self->tableView->reloadData();
        });
    currentTimeChanged_ = plat::NotificationCenter::defaultCenter().addObserver(
        kVLMFMPlayerCurrentTimeDidChangeNotification, [weak](const plat::Notification&) {
            if (auto self = weak.lock()) self->playerToolbar->updatePlayerToolbar();
        });
    tableView->reloadData();
    playerToolbar->updatePlayerToolbar();
    // updateValue takes the indicator down when its fetches are done; a list already loaded needs
    // none.
    if (!itemLists || itemLists->empty()) showActivityIndicator();
}

void VLMFMRadioViewController::viewDidDisappear(bool animated) {
    plat::ViewController::viewDidDisappear(animated);
    isplayingChanged_.reset();
    currentTimeChanged_.reset();
}

void VLMFMRadioViewController::updateValue(std::function<void()> done) {
    // Text that does not start with a number gives 0 and so ends at the check below; "25" asks for
    // 25 episodes.
    const long count = radioInfo.audioCount ? std::strtol(radioInfo.audioCount->c_str(), nullptr, 10) : 0;
    const auto radioId = radioInfo.radioId;
    // Nothing to fetch: no request, no callback, and an indicator shown stays until the screen closes.
    if (count < 1 || !radioId || radioId->empty()) return;
    auto self = plat::sharedSelf(this);
    auto weak = plat::weakSelf(this);
    auto pending = std::make_shared<int>(2);
    // Each fetch must call this once: the first call lowers the count to 1, the second to 0 and
    // queues the finish on the main loop. It holds the screen strongly, so the screen lives until
    // both callbacks are gone.
    auto leave = [self, pending, done] {
        if (--*pending > 0) return;
        plat::dispatchMain([self, done] {
            if (done) done();
            self->removeActivityIndicator();
        });
    };
    auto& getter = VLMFmDataGetter::sharedInstance();
    getter.updateItemWithRadioId(*radioId, 0, count, [weak, leave] {
        // The list must be stored before leave runs, as the reload in done reads it.
        if (auto self = weak.lock()) self->loadData();
        leave();
    });
    getter.updateRadioDicWithRadioId(*radioId, radioInfo, leave);
}

// Takes a copy, so the rows keep matching the list until the next load; a radio unknown to the
// getter clears it.
void VLMFMRadioViewController::loadData() {
    const auto* items = VLMFmDataGetter::sharedInstance().itemsForRadio(radioInfo.radioId);
    itemLists = items ? std::optional(*items) : std::nullopt;
}

// Hands the first episode to the manager without opening the player screen; with no list loaded
// the button does nothing.
void VLMFMRadioViewController::playFromFirst() {
    if (itemLists && !itemLists->empty())
        VLMFMPlayerManager::sharedInstance().loadItemInfo(itemLists->front());
}

void VLMFMRadioViewController::tapPlayerTool() {
    vlm_fmOpenPlayer(*this, VLMFMPlayerManager::sharedInstance().currentItem());
}

// Pulled down by 80, the offset is -80 and the strip grows to 80, filling the gap above the head
// in the head's own colour. At rest or scrolled up it shrinks to 1.
void VLMFMRadioViewController::updateOffset(double y) {
    const double height = y < 0 ? -y : 1;
    const plat::Rect frame = topBackgroundView->frame();
    topBackgroundView->setFrame({frame.x(), frame.y(), view()->frame().width(), height});
}

void VLMFMRadioViewController::showActivityIndicator() {
    // An indicator from an earlier appearance is taken away first, so that two never spin on top
    // of each other.
    if (activityIndicator) activityIndicator->removeFromSuperview();
    activityIndicator =
        std::make_shared<plat::ActivityIndicatorView>(plat::ActivityIndicatorView::Style::Gray);
    activityIndicator->setCenter(view()->bounds().center());
    view()->addSubview(activityIndicator);
    activityIndicator->startAnimating();
}

// Does nothing when no indicator is up, as when the fetches end before the screen has shown one.
void VLMFMRadioViewController::removeActivityIndicator() {
    if (!activityIndicator) return;
    activityIndicator->stopAnimating();
    activityIndicator->setHidden(true);
    activityIndicator.reset();
}

// The window's layer carries the reveal, so the dismissal itself is not animated and the two
// motions do not mix. Without a window the screen just closes.
void VLMFMRadioViewController::backButtonAction() {
    if (auto window = view()->window()) {
        auto transition =
            plat::Transition::make(plat::TransitionType::Reveal, plat::TransitionSubtype::FromLeft);
        transition->duration = 0.2;
        window->layer()->addAnimation(transition, "transition");
    }
    dismissViewController(false);
}

// Ten episodes make 12 rows; the head and playlist rows are there even before a list is loaded.
int VLMFMRadioViewController::numberOfRowsInSection(plat::TableView&, int) {
    return static_cast<int>(itemLists ? itemLists->size() : 0) + 2;
}

std::shared_ptr<plat::TableViewCell> VLMFMRadioViewController::cellForRowAtIndexPath(
    plat::TableView& table, const plat::IndexPath& indexPath) {
    if (indexPath.row == 0) {
        auto cell = std::dynamic_pointer_cast<VLMFMRadioHeadTableViewCell>(
            table.dequeueReusableCell(VLMFMRadioHeadTableViewCell::kReuseIdentifier, indexPath));
        if (!cell) return table.dequeueReusableCell("", indexPath);
        cell->upDateRadioInfo(radioInfo);
        return cell;
    }
    if (indexPath.row == 1) {
        auto cell = std::dynamic_pointer_cast<VLMFMHeadTableViewCell>(
            table.dequeueReusableCell(VLMFMHeadTableViewCell::kReuseIdentifier, indexPath));
        if (!cell) return table.dequeueReusableCell("", indexPath);
        // Cells are reused, so without this each reload could add another target and one tap would
        // start the first episode several times.
        cell->playerButton->removeAllTargets();
        auto weak = plat::weakSelf(this);
        cell->playerButton->addTarget(plat::bindWeak(weak, &VLMFMRadioViewController::playFromFirst),
                                      plat::ControlEventTouchUpInside);
        cell->upDateRadioInfo(radioInfo);
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<VLMFMItemTableViewCell>(
        table.dequeueReusableCell(VLMFMItemTableViewCell::kReuseIdentifier, indexPath));
    if (!cell) return table.dequeueReusableCell("", indexPath);
    // Row 2 shows index 0 with the number 1, and row 5 shows index 3 with the number 4.
    const auto index = static_cast<std::size_t>(indexPath.row - 2);
    cell->updateWithItem(
        itemLists && index < itemLists->size() ? std::optional((*itemLists)[index]) : std::nullopt,
        indexPath.row - 1);
    return cell;
}

double VLMFMRadioViewController::heightForRowAtIndexPath(plat::TableView&, const plat::IndexPath& indexPath) {
    return indexPath.row == 0 ? headerHeight() : kRowHeight;
}

void VLMFMRadioViewController::didSelectRowAtIndexPath(plat::TableView& table,
                                                       const plat::IndexPath& indexPath) {
    table.deselectRowAtIndexPath(indexPath, true);
    const int row = indexPath.row;
    // The head and playlist rows open nothing. Testing for less than 2 first also keeps the cast
    // from turning a negative number into a huge index.
    if (row < 2 || !itemLists || static_cast<std::size_t>(row - 2) >= itemLists->size()) return;
    vlm_fmOpenPlayer(*this, (*itemLists)[static_cast<std::size_t>(row - 2)]);
}

void VLMFMRadioViewController::scrollViewDidScroll(plat::ScrollView& scrollView) {
    // The strip does not exist until viewDidLoad has made it, so earlier scroll reports are
    // ignored.
    if (topBackgroundView) updateOffset(scrollView.contentOffset().y);
}
