#include "ui/wifi/TBClusterAnnotationView.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/NamedImages.h"
#include "platform/ui/Label.h"
#include "ui/common/Palette.h"

namespace {

// Looks and fits kept at most (a map shows a handful of sizes and counts below a hundred).
constexpr std::size_t kMaxKept = 256;

// The scale a look is drawn at for a device scale: the next whole one up, so that a bouncing marker
// (scaled from almost nothing to a little over its size) reuses a few looks instead of making one per
// frame; rounding errors of a whole scale are no step up.
double lookScale(double deviceScale) {
    return std::max(1.0, std::ceil(deviceScale - 1e-6));
}

// The look scale the map was last drawn at; 0 before its first frame.
double drawnLookScale = 0;

// A one-pixel context per look scale: drawing a marker into it makes and keeps its looks.
plat::GraphicsContext& lookContext(double scale) {
    static std::map<double, std::unique_ptr<plat::GraphicsContext>> contexts;
    auto& context = contexts[scale];
    if (!context) context = std::make_unique<plat::GraphicsContext>(plat::Size{1, 1}, scale);
    return *context;
}

// A kept look copied into `rect`; moved by less than half a device pixel onto whole pixels when the
// context only moves and scales, so that the copy is a plain blit instead of a filtered one.
void drawLook(plat::GraphicsContext& context, const plat::Image& look, plat::Rect rect) {
    const plat::AffineTransform m = context.ctm();
    if (m.b == 0 && m.c == 0 && m.a > 0 && m.d > 0) {
        const plat::Point device = m.apply(rect.origin);
        rect.origin.x += (std::round(device.x) - device.x) / m.a;
        rect.origin.y += (std::round(device.y) - device.y) / m.d;
    }
    context.drawImage(look, rect);
}

// The map draws every marker on every frame: the count's fit is measured once per text, width and
// font, and its text with the shadow drawn once per look, for all markers, instead of measured
// twice and laid out twice per marker and frame.
class CountLabel : public plat::Label {
public:
    using plat::Label::Label;

    plat::Rect textRectForBounds(const plat::Rect& bounds, int numberOfLines) const override {
        const plat::Rect& fitted = fit(bounds.size, numberOfLines).textRect;
        return {bounds.x() + fitted.x(), bounds.y() + fitted.y(), fitted.width(), fitted.height()};
    }

    void drawTextInRect(plat::GraphicsContext& context, const plat::Rect& rect) override {
        if (rect.isEmpty()) return;
        plat::TextStyle s = style();
        s.font = fit(bounds().size, numberOfLines()).font;
        if (!plainText()) {
            drawWithShadow(context, rect, s);
            return;
        }
        // Room around the text for the shadow's offset.
        const double margin =
            std::ceil(std::max(std::abs(shadowOffset.width), std::abs(shadowOffset.height))) + 1;
        const plat::Rect area = rect.insetBy(-margin, -margin);
        drawLook(context, *textLook(s, area.size, margin, lookScale(context.deviceScale())), area);
    }

private:
    void drawWithShadow(plat::GraphicsContext& context, const plat::Rect& rect,
                        const plat::TextStyle& s) const {
        if (shadowColor) {
            plat::TextStyle shadow = s;
            shadow.color = *shadowColor;
            context.drawText(attributedText(), rect.offsetBy(shadowOffset.width, shadowOffset.height),
                             shadow);
        }
        context.drawText(attributedText(), rect, s);
    }

    // Text with attributes of its own is measured and drawn as it is (fits and looks are kept by the
    // plain text).
    bool plainText() const { return attributedText() == plat::AttributedString(text()); }

    plat::ImagePtr textLook(const plat::TextStyle& s, plat::Size size, double margin, double scale) const {
        const plat::Color none = plat::Color::clearColor();
        const plat::Color shade = shadowColor.value_or(none);
        using Key =
            std::tuple<std::string, std::string, double, bool, bool, double, double, double, double, double,
                       double, double, double, double, double, double, double, int, int, int, double>;
        Key key{text(),      s.font.family, s.font.pointSize, s.font.bold,          s.font.italic,
                s.color.red, s.color.green, s.color.blue,     s.color.alpha,        shade.red,
                shade.green, shade.blue,    shade.alpha,      shadowOffset.width,   shadowOffset.height,
                size.width,  size.height,   int(s.alignment), int(s.lineBreakMode), s.numberOfLines,
                scale};
        static std::mutex mutex;
        static std::map<Key, plat::ImagePtr> looks;
        std::lock_guard lock(mutex);
        if (auto found = looks.find(key); found != looks.end()) return found->second;
        if (looks.size() >= kMaxKept) looks.clear();
        plat::GraphicsContext context(size, scale);
        drawWithShadow(context, {margin, margin, size.width - 2 * margin, size.height - 2 * margin}, s);
        auto look = context.makeImage();
        looks.emplace(std::move(key), look);
        return look;
    }

    struct Fit {
        plat::Font font;
        plat::Rect textRect;
    };

    // Measured in bounds at the origin; callers move the rectangle to theirs.
    Fit fit(plat::Size size, int numberOfLines) const {
        if (!plainText())
            return {fittedFontForWidth(size.width),
                    Label::textRectForBounds({0, 0, size.width, size.height}, numberOfLines)};
        using Key =
            std::tuple<std::string, double, double, int, std::string, double, bool, bool, bool, double>;
        static std::mutex mutex;
        static std::map<Key, Fit> fits;
        const plat::Font& f = font();
        Key key{text(),
                size.width,
                size.height,
                numberOfLines,
                f.family,
                f.pointSize,
                f.bold,
                f.italic,
                adjustsFontSizeToFitWidth,
                minimumScaleFactor};
        std::lock_guard lock(mutex);
        if (auto found = fits.find(key); found != fits.end()) return found->second;
        if (fits.size() >= kMaxKept) fits.clear();
        const Fit made{fittedFontForWidth(size.width),
                       Label::textRectForBounds({0, 0, size.width, size.height}, numberOfLines)};
        fits.emplace(std::move(key), made);
        return made;
    }
};

// The bubble's look, drawn once per size, colour and scale and then copied onto the map.
plat::ImagePtr bubbleImage(plat::Size size, const plat::Color& fill, double scale) {
    using Key = std::tuple<double, double, double, double, double, double, double>;
    static std::mutex mutex;
    static std::map<Key, plat::ImagePtr> images;
    const Key key{size.width, size.height, fill.red, fill.green, fill.blue, fill.alpha, scale};
    std::lock_guard lock(mutex);
    if (auto found = images.find(key); found != images.end()) return found->second;
    if (images.size() >= kMaxKept) images.clear();
    plat::GraphicsContext context(size, scale);
    const plat::Rect circle = plat::Rect{0, 0, size.width, size.height}.insetBy(4, 4);
    context.setStrokeColor(plat::Color::rgba(0, 0, 0, 0.25));
    context.setLineWidth(5);
    context.strokeEllipse(circle);
    context.setStrokeColor(plat::Color::whiteColor());
    context.setLineWidth(4);
    context.strokeEllipse(circle);
    context.setFillColor(fill);
    context.fillEllipse(circle);
    auto image = context.makeImage();
    images.emplace(key, image);
    return image;
}

}  // namespace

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
    countLabel_ = std::make_shared<CountLabel>(frame());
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
    prepareLooks();
}

void TBClusterAnnotationView::prepareLooks() {
    // At the window's density until the map has drawn a frame.
    const double scale = drawnLookScale > 0 ? drawnLookScale : lookScale(plat::NamedImages::shared().scale());
    plat::GraphicsContext& context = lookContext(scale);
    context.save();
    draw(context, bounds());
    if (countLabel_) countLabel_->draw(context, countLabel_->bounds());
    context.restore();
}

void TBClusterAnnotationView::draw(plat::GraphicsContext& context, const plat::Rect& rect) {
    (void)rect;
    const plat::Rect area = bounds();
    if (area.isEmpty()) return;
    const double scale = lookScale(context.deviceScale());
    if (transform().isIdentity()) drawnLookScale = scale;  // not while bouncing in
    drawLook(context, *bubbleImage(area.size, paletteOrangeColor(), scale), area);
}
