/*
 * Builds and fills a reusable promotion card. awakeFromNib() creates the subviews once;
 * updateWithPromotion() stores the model, sets the date text and starts a two-step fetch, first
 * the picture paths and then the first picture. Binding and reuse both raise generation_, and both
 * callbacks compare it with the value they captured, so late answers for an earlier promotion are
 * dropped. The detail button hands the stored promotion to the page.
 */
#include "ui/common/VLMPromotionTableViewCellNew.h"

#include "module/promotions/VLMPromotionDataGetter.h"
#include "module/webservice/VLMWebserviceManagerV2.h"
#include "platform/core/WeakSelf.h"
#include "platform/graphics/Screen.h"
#include "platform/net/ImageLoader.h"
#include "platform/text/Localization.h"
#include "platform/ui/Layer.h"
#include "ui/common/Palette.h"
#include "ui/common/VLMActivityTempViewController.h"

VLMPromotionTableViewCellNew::VLMPromotionTableViewCellNew(plat::TableViewCellStyle style,
                                                           std::string reuseIdentifier)
    : plat::TableViewCell(style, std::move(reuseIdentifier)) {}

std::shared_ptr<VLMPromotionTableViewCellNew> VLMPromotionTableViewCellNew::loadFromNib() {
    auto cell =
        std::make_shared<VLMPromotionTableViewCellNew>(plat::TableViewCellStyle::Default, kReuseIdentifier);
    cell->awakeFromNib();
    return cell;
}

void VLMPromotionTableViewCellNew::awakeFromNib() {
    // Both loadFromNib() and updateWithPromotion() come through here; without the guard a second
    // set of subviews would be stacked on the first.
    if (awake_) return;
    awake_ = true;
    selectionStyle = plat::TableViewCellSelectionStyle::None;
    setBackgroundColor(paletteClearColor());
    contentView()->setBackgroundColor(paletteClearColor());

    pImageView = std::make_shared<plat::ImageView>();
    pImageView->contentMode = plat::ContentMode::ScaleAspectFill;
    // Aspect fill can draw beyond the frame, so the overflow has to be cut off.
    pImageView->setClipsToBounds(true);
    pImageView->setBackgroundColor(paletteLightGrayColor());
    contentView()->addSubview(pImageView);

    timeLabel = std::make_shared<plat::Label>();
    timeLabel->setFont(plat::Font::systemFont(13));
    timeLabel->setTextColor(paletteGrayTextColor());
    contentView()->addSubview(timeLabel);

    detailButton = plat::Button::make();
    detailButton->setTitle(plat::localized("promotion_detail"), plat::ControlStateNormal);
    detailButton->setTitleColor(paletteWhiteColor(), plat::ControlStateNormal);
    detailButton->setBackgroundColor(paletteThemeRedColor());
    detailButton->layer()->borderWidth = 2.0;
    detailButton->layer()->borderColor = paletteWhiteColor();
    // Half of kDetailRowHeight (60), which makes the square button a circle; change the two
    // together.
    detailButton->layer()->cornerRadius = 30.0;
    detailButton->setClipsToBounds(true);
    // The cell owns the button and the button keeps this handler, so the handler must hold the
    // cell weakly to avoid a cycle.
    auto weak = plat::weakSelf(this);
    detailButton->addTarget(plat::bindWeak(weak, &VLMPromotionTableViewCellNew::onDetailButtonPressed),
                            plat::ControlEventTouchUpInside);
    contentView()->addSubview(detailButton);
}

void VLMPromotionTableViewCellNew::setSelected(bool selected, bool animated) {
    plat::TableViewCell::setSelected(selected, animated);
}

void VLMPromotionTableViewCellNew::prepareForReuse() {
    plat::TableViewCell::prepareForReuse();
    // Pictures still on their way for the old promotion no longer match from here on.
    ++generation_;
    if (pImageView) pImageView->setImage(nullptr);
}

void VLMPromotionTableViewCellNew::layoutSubviews() {
    plat::TableViewCell::layoutSubviews();
    const double width = bounds().width() - kLeftGap - kRightGap;
    // In a 391-point cell the picture is 391 - 16 = 375 points wide and 375 / (750 / 320) = 160
    // high.
    const double pictureHeight = width / kAspect;
    pImageView->setFrame({kLeftGap, kTopGap, width, pictureHeight});
    const double button = kDetailRowHeight;
    // The button's centre lies on the picture's lower edge: in the 391-point cell that edge is at
    // 168 and the button spans y 138 to 198, starting at x = 311.
    detailButton->setFrame(
        {kLeftGap + width - button - 12, kTopGap + pictureHeight - button * 0.5, button, button});
    // The label ends level with the button's bottom (170 + 28 = 198) and 4 points before its left
    // side (12 + 295 = 307).
    timeLabel->setFrame({kLeftGap + 4, kTopGap + pictureHeight + 2, width - button - 20, button * 0.5 - 2});
}

std::string VLMPromotionTableViewCellNew::timeText(const std::optional<plat::Date>& begin,
                                                   const std::optional<plat::Date>& end) {
    // A missing date leaves its side empty but keeps the dash, as in "活动时间：2024.05.01-" without an
    // end date.
    const std::string from = begin ? plat::formatDate(*begin, "yyyy.MM.dd") : "";
    const std::string to = end ? plat::formatDate(*end, "MM.dd") : "";
    return "活动时间：" + from + "-" + to;
}

void VLMPromotionTableViewCellNew::updateWithPromotion(const VLMPromotionModel& model) {
    // Covers cells made through the constructor, whose subviews do not exist yet.
    awakeFromNib();
    promotion = model;
    timeLabel->setText(timeText(model.begin, model.end));
    // Raised before the request starts, so callbacks of the previous binding fail their
    // comparison. The local copy is what the new callbacks capture.
    const unsigned generation = ++generation_;
    // Without this the previous promotion's picture would stay up while the new one loads, or for
    // good if loading fails.
    pImageView->setImage(nullptr);
    // The request goes also without an id, which its path then names as "(null)".
    auto weak = plat::weakSelf(this);
    VLMPromotionDataGetter::sharedInstance().getPromotionImageURLs(
        model.pidText().value_or("(null)"),
        [weak, generation](std::optional<std::vector<std::string>> paths) {
            auto self = weak.lock();
            // A cell that is gone, a newer binding, a failed request or an empty list all end here
            // and leave the grey background showing.
            if (!self || self->generation_ != generation || !paths || paths->empty()) return;
            auto url = VLMWebserviceManagerV2::sharedInstance().urlFromRelativeURL(paths->front(),
                                                                                   VLMHttpType::Plain);
            plat::ImageLoader::shared().loadImage(
                url, plat::ImageLoader::kNone,
                [weak, generation](plat::ImagePtr image, const auto&, plat::ImageSource) {
                    auto self = weak.lock();
                    // Checked again because the cell may have been bound anew between the path
                    // answer and the picture.
                    if (!self || self->generation_ != generation || !image) return;
                    self->pImageView->setImage(image);
                });
        });
}

void VLMPromotionTableViewCellNew::onDetailButtonPressed() {
    // A press does nothing when the page is gone or no promotion has been bound.
    auto page = activityViewController.lock();
    if (page && promotion) page->openPromotion(*promotion);
}

double VLMPromotionTableViewCellNew::calculatedHeight() const {
    // Must agree with layoutSubviews(): on a 391-point screen it gives 160 + 8 + 30 + 8 = 206,
    // which is 8 points below the button's bottom. It uses the screen's width, so it fits rows
    // that span the screen.
    return (plat::Screen::bounds().width() - kLeftGap - kRightGap) / kAspect + kTopGap +
           kDetailRowHeight * 0.5 + 8.0;
}
