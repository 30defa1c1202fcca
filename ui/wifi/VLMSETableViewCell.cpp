/*
 * Builds and fills the rows of the survey table: title, last visit, stars, complaint reasons,
 * comment and commit. A row comes from its static make, which creates the subviews and then
 * applies the looks; afterwards loadData (updateData for the commit row) puts in the content and
 * sets cellHight, the height the table's delegate reads back. The comment row has no content to
 * load, so its make sets the height. Texts, coordinates and reasons come from the shared
 * VLMEvaluationDataGetter, and widths are derived from the screen rather than from the table
 * itself.
 */
#include "ui/wifi/VLMSETableViewCell.h"

#include <cmath>

#include "module/common/NetworkProbes.h"
#include "module/evaluation/VLMEvaluationDataGetter.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/Layer.h"
#include "ui/common/Palette.h"

namespace {
// Must equal the inset the survey screen takes off its table, since the rows lay out their
// subviews before they are in any table.
constexpr double kTableInset = 64;
}

VLMSETableViewCell::VLMSETableViewCell(const std::string& reuseIdentifier)
    : plat::TableViewCell(plat::TableViewCellStyle::Default, reuseIdentifier) {
    selectionStyle = plat::TableViewCellSelectionStyle::None;
    // A provisional frame. The height the table uses for a row is cellHight, which stays 0 until
    // the row has set it.
    setFrame({0, 0, tableWidth(), 44});
}

void VLMSETableViewCell::setSelected(bool selected, bool animated) {
    plat::TableViewCell::setSelected(selected, animated);
}

// On a screen 375 points wide this gives 375 - 64 = 311, the width the fixed frames in the make
// methods are worked out from.
double VLMSETableViewCell::tableWidth() {
    return plat::Screen::bounds().width() - kTableInset;
}

// ---- title

std::shared_ptr<VLMSETitleTableViewCell> VLMSETitleTableViewCell::make() {
    auto cell = std::make_shared<VLMSETitleTableViewCell>("VLMSETitleTableViewCell");
    const double w = tableWidth();
    cell->title = std::make_shared<plat::Label>(plat::Rect{16, 14, w - 32, 26});
    cell->title->setTextAlignment(plat::TextAlignment::Center);
    cell->tip = std::make_shared<plat::Label>(plat::Rect{16, 42, w - 32, 16});
    cell->tip->setTextAlignment(plat::TextAlignment::Center);
    cell->contentView()->addSubview(cell->title);
    cell->contentView()->addSubview(cell->tip);
    // Called by hand once both labels exist, because awakeFromNib dereferences them.
    cell->awakeFromNib();
    return cell;
}

void VLMSETitleTableViewCell::awakeFromNib() {
    setBackgroundColor(paletteWhiteColor());
    title->setBackgroundColor(paletteClearColor());
    title->setTextColor(paletteThemeRedColor());
    title->setFont(plat::Font::systemFont(20));
    // The network name can be long, so the text shrinks to stay on one line of the label instead
    // of being cut.
    title->adjustsFontSizeToFitWidth = true;
    tip->setBackgroundColor(paletteClearColor());
    tip->setTextColor(paletteLightTextColor());
    tip->setFont(plat::Font::systemFont(12));
    tip->adjustsFontSizeToFitWidth = true;
}

void VLMSETitleTableViewCell::loadData() {
    // Off Wi-Fi there is no network name to welcome the user back to.
    const auto ssid = currentWifiSSID();
    title->setText(ssid ? "欢迎回到" + *ssid : "欢迎回来");
    tip->setText("请花几秒时间反馈一下上次的使用体验吧");
    // The tip ends at 42 + 16 = 58, which leaves 12 points below it.
    cellHight = 70;
}

// ---- message

std::shared_ptr<VLMSEMessageTableViewCell> VLMSEMessageTableViewCell::make() {
    auto cell = std::make_shared<VLMSEMessageTableViewCell>("VLMSEMessageTableViewCell");
    const double w = tableWidth();
    // With w = 311 the labels are 215 wide and end at x = 231, while the map button starts at 311
    // - 76 = 235. Widening the labels by more than 4 points would put them under the button.
    cell->address = std::make_shared<plat::Label>(plat::Rect{16, 7, w - 96, 18});
    cell->time = std::make_shared<plat::Label>(plat::Rect{16, 26, w - 96, 18});
    for (const auto& label : {cell->address, cell->time}) {
        label->setFont(plat::Font::systemFont(13));
        label->adjustsFontSizeToFitWidth = true;
        cell->contentView()->addSubview(label);
    }
    cell->mapButton = plat::Button::make();
    cell->mapButton->setFrame({w - 76, 10, 64, 30});
    cell->mapButton->setTitle("查看地图", plat::ControlStateNormal);
    cell->mapButton->setTitleColor(paletteBlueColor(), plat::ControlStateNormal);
    cell->mapButton->titleLabel()->setFont(plat::Font::systemFont(13));
    cell->mapButton->layer()->borderColor = paletteBlueColor();
    cell->mapButton->layer()->borderWidth = 0.5;
    cell->mapButton->layer()->cornerRadius = 4;
    cell->contentView()->addSubview(cell->mapButton);
    cell->awakeFromNib();
    return cell;
}

void VLMSEMessageTableViewCell::awakeFromNib() {
    setBackgroundColor(paletteCreamColor());
    address->setTextColor(paletteDarkTextColor());
    time->setTextColor(paletteDarkTextColor());
}

void VLMSEMessageTableViewCell::loadData() {
    const auto& getter = VLMEvaluationDataGetter::sharedInstance();
    // A missing site name or login time leaves the caption standing with nothing after it; the row
    // is shown either way.
    address->setText("上次使用场点:  " + getter.siteName.value_or(""));
    time->setText("上次使用时间:  " + getter.loginTime.value_or(""));
    cellHight = 50;
    // The button is hidden only when both coordinates are zero or missing. A site with one zero
    // coordinate, on the equator for example, keeps its button.
    mapButton->setHidden(getter.latitude.value_or(0) == 0 && getter.longitude.value_or(0) == 0);
}

// ---- stars

std::shared_ptr<VLMSEStarsTableViewCell> VLMSEStarsTableViewCell::make() {
    auto cell = std::make_shared<VLMSEStarsTableViewCell>("VLMSEStarsTableViewCell");
    cell->rateView = KPXRateView::make();
    cell->contentView()->addSubview(cell->rateView);
    cell->awakeFromNib();
    return cell;
}

void VLMSEStarsTableViewCell::awakeFromNib() {
    setBackgroundColor(paletteWhiteColor());
}

// Sizes the stars from the screen width and leaves their placing to layoutSubviews, which reads
// the same minImageSize and midMargin. The two must use one formula for the row width.
void VLMSEStarsTableViewCell::loadData() {
    const double screenWidth = plat::Screen::bounds().width();
    rateView->touchEnable = true;
    rateView->setRate(5.0f);
    // Screens up to 320 points wide have no room to spare, so the gaps between the stars are
    // dropped there.
    rateView->midMargin = screenWidth > 320 ? 8 : 0;
    // Five stars and four gaps fill the screen width less 189. At 375 points: (375 - 189 - 32) / 5
    // = 30.8 a star; at 320 points, without gaps: 131 / 5 = 26.2.
    const double star = (screenWidth - 189 - 4 * rateView->midMargin) / 5;
    rateView->minImageSize = {0, 0, star, star};
    cellHight = 44;
    // The star size may have changed, and the frame of rateView is worked out only in
    // layoutSubviews.
    setNeedsLayout();
}

void VLMSEStarsTableViewCell::layoutSubviews() {
    VLMSETableViewCell::layoutSubviews();
    // The row of stars is exactly as wide as its stars, centred.
    const double star = rateView->minImageSize.width();
    const double width = 5 * star + 4 * rateView->midMargin;
    const plat::Rect b = contentView()->bounds();
    // In a content view of 311 by 44 with stars of 30.8, the row is 186 wide and starts at
    // floor(62.5) = 62, 6.6 points from the top. Rounding down keeps the left edge on a whole
    // point.
    rateView->setFrame({std::floor((b.width() - width) / 2), (b.height() - star) / 2, width, star});
}

// ---- reasons

std::shared_ptr<VLMSECheckBoxTableViewCell> VLMSECheckBoxTableViewCell::make() {
    auto cell = std::make_shared<VLMSECheckBoxTableViewCell>("VLMSECheckBoxTableViewCell");
    // The width here is the screen's less 128, the same as loadData gives the box view; the height
    // of 32 is a placeholder that loadData replaces.
    cell->checkBoxViewContainer = std::make_shared<plat::View>(plat::Rect{32, 2, tableWidth() - 64, 32});
    cell->contentView()->addSubview(cell->checkBoxViewContainer);
    cell->setBackgroundColor(paletteWhiteColor());
    return cell;
}

void VLMSECheckBoxTableViewCell::loadData() {
    auto& reasons = VLMEvaluationDataGetter::sharedInstance().reasonArray;
    // Without a list from the service an empty one is created, so the row still offers the
    // free-text box.
    if (!reasons) reasons.emplace();
    // Into the getter's own list: the free-text reason is always the last box.
    reasons->push_back(VLMMutiCheckBoxView::kOtherText);
    const std::vector<std::string> texts = *reasons;
    // The boxes stand two to a row and an odd one takes a row of its own: 5 texts give ceil(2.5) =
    // 3 rows.
    const double rows = std::ceil(static_cast<double>(texts.size()) / 2);
    const double width = plat::Screen::bounds().width() - 128;
    // A repeated load replaces the box view instead of stacking a second one on it. The new view
    // starts without a delegate, so the owner has to attach one after each load.
    if (checkBoxView) checkBoxView->removeFromSuperview();
    checkBoxView = VLMMutiCheckBoxView::make({0, 0, width, rows * CheckBoxView::kHeight}, texts);
    const plat::Rect box = checkBoxView->frame();
    plat::Rect holder = checkBoxViewContainer->frame();
    // The holder keeps its origin and takes the size of the boxes, so that boxes in the lower rows
    // lie inside it and can be touched.
    checkBoxViewContainer->setFrame({holder.x(), holder.y(), box.width(), box.height()});
    checkBoxViewContainer->addSubview(checkBoxView);
    // The holder starts 2 points down, so 4 extra points leave the same margin above and below.
    cellHight = box.height() + 4;
}

// ---- comment

std::shared_ptr<VLMSECommentTableViewCell> VLMSECommentTableViewCell::make() {
    auto cell = std::make_shared<VLMSECommentTableViewCell>("VLMSECommentTableViewCell");
    cell->commentView = std::make_shared<plat::TextView>(plat::Rect{32, 4, tableWidth() - 64, 42});
    cell->contentView()->addSubview(cell->commentView);
    cell->setBackgroundColor(paletteWhiteColor());
    // Set here because this row has no loadData: 4 points above the text view, 42 for it and 4
    // below.
    cell->cellHight = 50;
    cell->awakeFromNib();
    return cell;
}

void VLMSECommentTableViewCell::awakeFromNib() {
    commentView->placeholder = kPlaceholder;
    commentView->placeholderColor = paletteLightTextColor();
    commentView->setBackgroundColor(paletteBackgroundGrayColor());
    commentView->font = plat::Font::systemFont(13);
    commentView->textColor = paletteLightTextColor();
    commentView->layer()->cornerRadius = 4;
    commentView->setClipsToBounds(true);
    commentView->layer()->borderWidth = 0.5;
    commentView->layer()->borderColor = paletteLightTextColor();
    // Locked at first. The survey screen unlocks it when the free-text reason is ticked and locks
    // it again when the tick is removed.
    commentView->userInteractionEnabled = false;
    commentView->returnKeyType = plat::ReturnKeyType::Done;
}

// ---- commit

std::shared_ptr<VLMSEButtonTableViewCell> VLMSEButtonTableViewCell::make() {
    auto cell = std::make_shared<VLMSEButtonTableViewCell>("VLMSEButtonTableViewCell");
    const double w = tableWidth();
    cell->notBotherCheckBoxContainer = std::make_shared<plat::View>(plat::Rect{12, 6, (w - 24) / 2, 32});
    cell->contentView()->addSubview(cell->notBotherCheckBoxContainer);
    cell->commitButton = plat::Button::make();
    cell->commitButton->setTitle("提交", plat::ControlStateNormal);
    cell->commitButton->setTitleColor(paletteThemeRedColor(), plat::ControlStateNormal);
    cell->commitButton->titleLabel()->setFont(plat::Font::boldSystemFont(16));
    cell->contentView()->addSubview(cell->commitButton);
    cell->topLine_ = std::make_shared<plat::View>();
    cell->midLine_ = std::make_shared<plat::View>();
    for (const auto& line : {cell->topLine_, cell->midLine_}) {
        line->setBackgroundColor(paletteLightGrayColor());
        cell->contentView()->addSubview(line);
    }
    // These two constraints serve as stores for the line thickness: awakeFromNib changes them to
    // 0.5 and layoutSubviews reads the constants back when it places the lines. They must exist
    // before awakeFromNib runs.
    cell->lineWidth = plat::LayoutConstraint::withConstant(1, "lineWidth");
    cell->lineHeight = plat::LayoutConstraint::withConstant(1, "lineHeight");
    cell->contentView()->addConstraint(cell->lineWidth);
    cell->contentView()->addConstraint(cell->lineHeight);
    cell->setBackgroundColor(paletteWhiteColor());
    cell->awakeFromNib();
    return cell;
}

void VLMSEButtonTableViewCell::awakeFromNib() {
    lineHeight->setConstant(0.5);
    lineWidth->setConstant(0.5);
}

void VLMSEButtonTableViewCell::updateData() {
    // Equals the width make gave the container: (375 - 64 - 24) / 2 = 143.5 on a 375-point screen.
    const double width = (plat::Screen::bounds().width() - 64 - 24) / 2;
    // A fresh box is made on each call, so a tick set earlier is lost and the old box must leave
    // the container first.
    if (notBotherCheckBox) notBotherCheckBox->removeFromSuperview();
    notBotherCheckBox = CheckBoxView::make({0, 0, width, CheckBoxView::kHeight}, 1, false);
    notBotherCheckBox->setText(kNotBotherText);
    notBotherCheckBox->setTextColor(paletteLightTextColor());
    notBotherCheckBoxContainer->addSubview(notBotherCheckBox);
    cellHight = 44;
}

void VLMSEButtonTableViewCell::layoutSubviews() {
    VLMSETableViewCell::layoutSubviews();
    const plat::Rect b = contentView()->bounds();
    topLine_->setFrame({0, 0, b.width(), lineHeight->constant()});
    // The divider stops 8 points short of both edges, so in a 44-point row it is 28 high. It marks
    // the left edge of the commit button, which fills the right half.
    midLine_->setFrame({b.width() / 2, 8, lineWidth->constant(), b.height() - 16});
    commitButton->setFrame({b.width() / 2, 0, b.width() / 2, b.height()});
}
