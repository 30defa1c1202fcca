#include "ui/wifi/TBClusterAnnotationView.h"

#include <cmath>

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Label.h"
#include "ui/shell/Palette.h"

TBClusterAnnotationView::TBClusterAnnotationView(std::shared_ptr<plat::MapAnnotation> annotation,
                                                 std::string reuseIdentifier)
    : plat::AnnotationView(std::move(annotation), std::move(reuseIdentifier)) {
    setBackgroundColor(plat::Color::clearColor());
}

std::shared_ptr<TBClusterAnnotationView> TBClusterAnnotationView::make(
    std::shared_ptr<plat::MapAnnotation> annotation, std::string reuseIdentifier) {
    auto view = std::make_shared<TBClusterAnnotationView>(std::move(annotation), std::move(reuseIdentifier));
    view->setupLabel();
    view->setCount(1);
    return view;
}

void TBClusterAnnotationView::setupLabel() {
    countLabel_ = std::make_shared<plat::Label>(frame());
    countLabel_->setBackgroundColor(plat::Color::clearColor());
    countLabel_->setTextColor(plat::Color::whiteColor());
    countLabel_->setTextAlignment(plat::TextAlignment::Center);
    countLabel_->shadowColor = plat::Color::rgba(0, 0, 0, 0.75);
    countLabel_->shadowOffset = {0, -1};
    countLabel_->adjustsFontSizeToFitWidth = true;
    countLabel_->setNumberOfLines(1);
    countLabel_->setFont(plat::Font::boldSystemFont(12));
    addSubview(countLabel_);
}

int TBClusterAnnotationView::diameterForCount(std::uint64_t count) {
    if (count >= 100) return 44;
    // A logistic curve of the count, as the bubbles have always grown.
    const float power = std::pow(static_cast<float>(count), 0.4f);
    const float logistic = 1.0f / (1.0f + std::exp(-0.3f * power));
    return static_cast<int>(std::round(44.0f * logistic));
}

void TBClusterAnnotationView::setCount(std::uint64_t count) {
    count_ = count;
    const double d = diameterForCount(count);
    const plat::Point centre = center();
    setFrame({centre.x - d / 2, centre.y - d / 2, d, d});
    const double side = d / 1.3;
    if (countLabel_) {
        countLabel_->setFrame({(d - side) / 2, (d - side) / 2, side, side});
        countLabel_->setText(count < 100 ? std::to_string(count) : "99+");
    }
    setNeedsDisplay();
}

void TBClusterAnnotationView::draw(plat::GraphicsContext& context, const plat::Rect& rect) {
    (void)rect;
    const plat::Rect circle = bounds().insetBy(4, 4);
    context.setStrokeColor(plat::Color::rgba(0, 0, 0, 0.25));
    context.setLineWidth(5);
    context.strokeEllipse(circle);
    context.setStrokeColor(plat::Color::whiteColor());
    context.setLineWidth(4);
    context.strokeEllipse(circle);
    context.setFillColor(paletteOrangeColor());
    context.fillEllipse(circle);
}
