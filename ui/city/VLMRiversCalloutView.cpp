/*
 * Draws a white speech bubble with three lines of text and a shadow of the same outline.
 * initWithFrame is the way in: it makes the view, adds the labels and sets the shadow, and the
 * setters need those labels to exist. getDrawPath is the one source of the outline, used for both
 * the fill and the shadow, so a change of shape there reaches both.
 */
#include "ui/city/VLMRiversCalloutView.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Layer.h"
#include "ui/city/VLMCityViews.h"
#include "ui/common/Palette.h"

std::shared_ptr<VLMRiversCalloutView> VLMRiversCalloutView::initWithFrame(const plat::Rect& frame) {
    auto view = std::make_shared<VLMRiversCalloutView>(frame);
    view->setBackgroundColor(plat::Color::clearColor());
    view->initSubViews();
    // Already on the first drawing, which draws the shadow before the bubble.
    view->applyShadow();
    return view;
}

void VLMRiversCalloutView::initSubViews() {
    titleLabel = vlm_label(14, paletteDarkTextColor(), true);
    titleLabel->setFrame({10, 5, 110, 20});
    // Stands in until setTitle replaces it; the other two labels also start with such texts.
    titleLabel->setText("titletitletitletitle");
    subtitleLabel = vlm_label(11, paletteGrayTextColor());
    subtitleLabel->setFrame({10, 25, 110, 20});
    subtitleLabel->setText("subtitleLabelsubtitle");
    qualityLabel = vlm_label(11, paletteGrayTextColor());
    qualityLabel->setFrame({10, 45, 110, 20});
    qualityLabel->setText("quality");
    addSubview(titleLabel);
    addSubview(subtitleLabel);
    addSubview(qualityLabel);
}

void VLMRiversCalloutView::setTitle(const std::optional<std::string>& title) {
    titleLabel->setText(title.value_or(""));
}

void VLMRiversCalloutView::setRiverName(const std::optional<std::string>& riverName) {
    // A missing name leaves just the prefix, so a reused bubble does not keep the previous river.
    subtitleLabel->setText("河流:" + riverName.value_or(""));
}

void VLMRiversCalloutView::setQuality(const std::optional<std::string>& quality) {
    qualityLabel->setText("水质:" + quality.value_or(""));
}

void VLMRiversCalloutView::draw(plat::GraphicsContext& context, const plat::Rect&) {
    drawInContext(context);
    // The outline depends on the bounds, so the shadow path is worked out again with the drawing.
    applyShadow();
}

void VLMRiversCalloutView::applyShadow() {
    layer()->shadowColor = plat::Color::blackColor();
    layer()->shadowOpacity = 1.0;
    layer()->shadowOffset = {0, 0};
    // The shadow follows the bubble, not the clear rectangle around it.
    layer()->shadowPath = getDrawPath(bounds());
}

void VLMRiversCalloutView::drawInContext(plat::GraphicsContext& context) {
    context.setLineWidth(2.0);
    context.setFillColor(plat::Color::rgba(1.0, 1.0, 1.0, 1.0));
    context.fillPath(getDrawPath(bounds()));
}

plat::BezierPath VLMRiversCalloutView::getDrawPath(const plat::Rect& rect) {
    const double minX = rect.minX(), midX = rect.midX(), maxX = rect.maxX();
    const double minY = rect.minY(), maxY = rect.maxY();
    const double bottom = maxY - kArrowSize;
    plat::BezierPath path;
    // Runs from the pointer's right shoulder to its tip and left shoulder, then round the four
    // corners from bottom left to bottom right; closing the path adds the last stretch of the
    // bottom edge. In a 120 by 80 rect the shoulders are at (70, 70) and (50, 70) and the tip is
    // at (60, 80).
    path.moveTo({midX + kArrowSize, bottom});
    path.addLineTo({midX, maxY});
    path.addLineTo({midX - kArrowSize, bottom});
    path.addArcToPoint({minX, bottom}, {minX, minY}, kCornerRadius);
    path.addArcToPoint({minX, minY}, {maxX, minY}, kCornerRadius);
    path.addArcToPoint({maxX, minY}, {maxX, bottom}, kCornerRadius);
    path.addArcToPoint({maxX, bottom}, {midX, bottom}, kCornerRadius);
    path.closePath();
    return path;
}
