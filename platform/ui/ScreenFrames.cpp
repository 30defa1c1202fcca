#include "platform/ui/ScreenFrames.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/graphics/Image.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Indicators.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Window.h"

namespace plat {

namespace {

// A step due within this is due now: a wait that short cannot be timed.
constexpr double kDueTolerance = 1e-4;

// FNV-1a over the values that decide what a frame shows.
class Fingerprint {
public:
    template <class T>
    void add(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        for (unsigned char b : bytes) hash_ = (hash_ ^ b) * 1099511628211ull;
    }
    void add(const Rect& r) { add(r.origin), add(r.size); }
    void add(const Color& c) { add(c.red), add(c.green), add(c.blue), add(c.alpha); }
    void add(const std::optional<Color>& c) {
        add(c.has_value());
        if (c) add(*c);
    }
    void add(const BezierPath& path) {
        add(path.elements().size());
        for (const auto& e : path.elements()) {
            add(e.type), add(e.point), add(e.control1), add(e.control2), add(e.center);
            add(e.radius), add(e.startAngle), add(e.endAngle), add(e.clockwise);
        }
    }
    std::uint64_t value() const { return hash_; }

private:
    std::uint64_t hash_ = 1469598103934665603ull;
};

}  // namespace

struct ScreenFrames::Scan {
    double asOf = 0;  // the media time whose running animations count
    Fingerprint fingerprint;
    bool contentInvalid = false;              // a view asked to be redrawn
    std::optional<double> nextAnimationStep;  // seconds from now until an animation begins
    std::optional<double> stepPeriod;         // seconds between the steps of what runs now
    void animationStepIn(double seconds) {
        seconds = std::max(0.0, seconds);
        nextAnimationStep = nextAnimationStep ? std::min(*nextAnimationStep, seconds) : seconds;
    }
    void stepsEvery(double seconds) {
        seconds = std::max(0.0, seconds);
        stepPeriod = stepPeriod ? std::min(*stepPeriod, seconds) : seconds;
    }

    void layer(const Layer& l) {
        auto& f = fingerprint;
        f.add(&l);
        if (l.hidden) {
            f.add(true);
            return;
        }
        f.add(l.bounds()), f.add(l.position()), f.add(l.transform()), f.add(l.opacity);
        f.add(l.backgroundColor), f.add(l.masksToBounds), f.add(l.cornerRadius), f.add(l.borderWidth);
        f.add(l.borderColor), f.add(l.shadowColor), f.add(l.shadowOpacity), f.add(l.shadowOffset);
        f.add(l.shadowRadius), f.add(l.shadowPath.has_value()), f.add(l.backdropBlurRadius);
        if (l.shadowPath) f.add(*l.shadowPath);
        f.add(l.contents.get()), f.add(l.drawnContents().get());
        if (auto* shape = dynamic_cast<const ShapeLayer*>(&l)) {
            f.add(shape->path.has_value());
            if (shape->path) f.add(*shape->path);
            f.add(shape->fillColor), f.add(shape->strokeColor), f.add(shape->lineWidth);
            f.add(shape->strokeStart), f.add(shape->strokeEnd), f.add(shape->lineDashPhase);
            f.add(shape->lineDashPattern.size());
            for (double d : shape->lineDashPattern) f.add(d);
        }
        if (auto* gradient = dynamic_cast<const GradientLayer*>(&l)) {
            f.add(gradient->colors.size());
            for (const auto& c : gradient->colors) f.add(c);
            for (double d : gradient->locations) f.add(d);
            f.add(gradient->startPoint), f.add(gradient->endPoint);
        }
        animations(l);
        f.add(l.sublayers().size());
        for (const auto& sub : l.sublayers()) layer(*sub);
    }

    // A running animation changes the picture by itself; one that has not begun yet will. One that
    // comes or goes may change it too: what it shows past its end is not always the model.
    void animations(const Layer& l) {
        const auto all = l.animations();
        fingerprint.add(all.size());
        for (const auto& animation : all) fingerprint.add(animation.get());
        if (all.empty() || l.speed() == 0) return;
        const double now = l.convertTime(asOf);
        for (const auto& animation : all) {
            if (animation->speed == 0) continue;
            const double t = (now - animation->beginTime) * animation->speed + animation->timeOffset;
            if (t < 0)
                animationStepIn(-t / std::fabs(animation->speed * l.speed()));
            else if (t <= animation->activeDuration())
                stepsEvery(kAnimationFrameInterval);
        }
    }

    void view(View& v) {
        fingerprint.add(&v);
        fingerprint.add(v.isHidden());
        if (v.isHidden()) return;
        if (v.needsDisplay()) contentInvalid = true;
        if (auto* images = dynamic_cast<const ImageView*>(&v); images && images->isAnimating()) {
            const std::size_t count = images->animationImages.size();
            if (count > 0) {
                const double cycle = images->animationDuration > 0 ? images->animationDuration : count / 30.0;
                stepsEvery(cycle / double(count));
            }
        }
        if (auto* spinner = dynamic_cast<const ActivityIndicatorView*>(&v); spinner && spinner->isAnimating())
            stepsEvery(kAnimationFrameInterval);
        layer(*v.layer());
        fingerprint.add(v.subviews().size());
        for (const auto& sub : v.subviews()) view(*sub);
    }
};

ScreenFrames::ScreenFrames(double scale) : scale_(scale > 0 ? scale : Screen::kScale) {}

bool ScreenFrames::drawInto(std::uint32_t* pixels, int pixelWidth, int pixelHeight, int bytesPerRow,
                            bool opaque) {
    retargeted_ = true;
    context_.reset();
    if (!pixels) return true;
    const int width = static_cast<int>(std::ceil(Screen::kWidth * scale_));
    const int height = static_cast<int>(std::ceil(Screen::kHeight * scale_));
    if (pixelWidth != width || pixelHeight != height || bytesPerRow < width * 4 || bytesPerRow % 4 != 0)
        return false;
    context_ =
        std::make_unique<GraphicsContext>(pixels, pixelWidth, pixelHeight, bytesPerRow, scale_, opaque);
    return true;
}

ScreenFrames::Scan ScreenFrames::scan(double asOf) const {
    Scan scan;
    scan.asOf = asOf;
    for (const auto& window : Application::sharedApplication().windows()) scan.view(*window);
    return scan;
}

std::optional<Seconds> ScreenFrames::timeUntilNextFrame() {
    Scan now = scan(currentMediaTime());
    const bool changed =
        frames_ == 0 || retargeted_ || now.contentInvalid || now.fingerprint.value() != drawnFingerprint_;
    // The frame after the last animation step shows where the animations ended, even while another
    // animation waits to begin.
    if (changed || (drawnWhileAnimating_ && !now.stepPeriod)) return Seconds(0);
    std::optional<double> wait = now.nextAnimationStep;
    // Steps are counted from the last frame, so that something that runs for ever still gets them.
    if (now.stepPeriod) {
        double due = drawnAt_ + *now.stepPeriod - currentMediaTime();
        if (due < kDueTolerance) due = 0;
        wait = wait ? std::min(*wait, due) : due;
    }
    if (wait) return Seconds(*wait);
    return std::nullopt;
}

void ScreenFrames::draw() {
    auto windows = Application::sharedApplication().windows();
    for (const auto& window : windows) window->layoutIfNeeded();
    // Drawing takes time: an animation that ends while this frame is drawn was drawn short of its end,
    // so what ran counts as the frame began, and the frame after it shows the end.
    const double begun = currentMediaTime();
    if (!context_)
        context_ = std::make_unique<GraphicsContext>(Size{Screen::kWidth, Screen::kHeight}, scale_, true);
    retargeted_ = false;
    GraphicsContext& context = *context_;
    context.save();
    context.setFillColor(Color::blackColor());
    context.fillRect(Screen::bounds());
    for (const auto& window : windows) {
        if (window->isHidden()) continue;
        context.save();
        const Rect frame = window->frame();
        context.translate(frame.x(), frame.y());
        renderView(*window, context);
        context.restore();
    }
    context.restore();
    ++frames_;
    Scan after = scan(begun);
    drawnFingerprint_ = after.fingerprint.value();
    drawnWhileAnimating_ = after.stepPeriod.has_value();
    drawnAt_ = currentMediaTime();
}

bool ScreenFrames::writePNG(const std::filesystem::path& path) const {
    if (!context_ || frames_ == 0) return false;
    auto image = context_->makeImage();
    return image && image->writePNG(path);
}

}  // namespace plat
