/*
 * Keeps a tree of layers with their geometry, their drawn bitmaps and their running animations.
 * Model values are what the setters store; presentationValue lays the animations over them for the
 * current local time without changing them. addAnimation runs a copy and sets a timer for its end,
 * which leads through finish to notifyStopped, while removal and replacement cancel the timer and
 * post an unfinished stop instead. Changes to the layer's clock reschedule those timers. Redraw
 * requests gather in one shared queue that a single pass on the main loop empties.
 */
#include "platform/ui/Layer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/core/SharedInstance.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"

namespace plat {
namespace {

// A transform as a scale, then a rotation in radians, then a translation. Skew has no place here
// and is lost on the way through.
struct TransformParts {
    double sx, sy, rotation, tx, ty;
};

TransformParts decompose(const AffineTransform& t) {
    double sx = std::hypot(t.a, t.b);
    double det = t.a * t.d - t.b * t.c;
    // Taking sy from the determinant puts the sign of a mirroring on it. A horizontal flip (a =
    // -1, d = 1) becomes sx 1, sy -1 and a rotation of pi, which compose() turns back into the
    // same flip. With sx at 0 the rotation can't be recovered and comes out as 0.
    double sy = sx != 0 ? det / sx : std::hypot(t.c, t.d);
    return {sx, sy, std::atan2(t.b, t.a), t.tx, t.ty};
}

AffineTransform compose(const TransformParts& p) {
    // The translation comes last, so tx and ty are neither scaled nor rotated and match what
    // decompose() read.
    return AffineTransform::scale(p.sx, p.sy)
        .concat(AffineTransform::rotation(p.rotation))
        .concat(AffineTransform::translation(p.tx, p.ty));
}

// A value of another type counts as 0, so callers that must not store 0 by mistake check the type
// first.
double asDouble(const AnimValue& v) {
    return std::holds_alternative<double>(v) ? std::get<double>(v) : 0.0;
}

// Part of a compound value ("x" of a point, "scale" of a transform); nullopt when unknown.
std::optional<AnimValue> subValue(const AnimValue& whole, const std::string& sub) {
    if (auto* p = std::get_if<Point>(&whole)) {
        if (sub == "x") return p->x;
        if (sub == "y") return p->y;
    } else if (auto* s = std::get_if<Size>(&whole)) {
        if (sub == "width") return s->width;
        if (sub == "height") return s->height;
    } else if (auto* r = std::get_if<Rect>(&whole)) {
        if (sub == "size") return r->size;
        if (sub == "origin") return r->origin;
        if (sub == "size.width") return r->size.width;
        if (sub == "size.height") return r->size.height;
        if (sub == "origin.x") return r->origin.x;
        if (sub == "origin.y") return r->origin.y;
    } else if (auto* t = std::get_if<AffineTransform>(&whole)) {
        auto parts = decompose(*t);
        // The mean of both axes: 2 and 1 read as 1.5. Writing "scale" sets both axes to the same
        // number.
        if (sub == "scale") return (parts.sx + parts.sy) / 2;
        if (sub == "scale.x") return parts.sx;
        if (sub == "scale.y") return parts.sy;
        if (sub == "rotation" || sub == "rotation.z") return parts.rotation;
        if (sub == "translation.x") return parts.tx;
        if (sub == "translation.y") return parts.ty;
        if (sub == "translation") return Size{parts.tx, parts.ty};
    }
    return std::nullopt;
}

// Returns a copy of the whole with one part replaced. An unknown part name changes no part, though
// a transform is still taken apart and put together again.
AnimValue withSubValue(const AnimValue& whole, const std::string& sub, const AnimValue& part) {
    if (auto* p = std::get_if<Point>(&whole)) {
        Point q = *p;
        if (sub == "x") q.x = asDouble(part);
        if (sub == "y") q.y = asDouble(part);
        return q;
    }
    if (auto* s = std::get_if<Size>(&whole)) {
        Size q = *s;
        if (sub == "width") q.width = asDouble(part);
        if (sub == "height") q.height = asDouble(part);
        return q;
    }
    if (auto* r = std::get_if<Rect>(&whole)) {
        Rect q = *r;
        // The type is checked because std::get throws when the variant holds something else.
        if (sub == "size" && std::holds_alternative<Size>(part)) q.size = std::get<Size>(part);
        if (sub == "origin" && std::holds_alternative<Point>(part)) q.origin = std::get<Point>(part);
        if (sub == "size.width") q.size.width = asDouble(part);
        if (sub == "size.height") q.size.height = asDouble(part);
        if (sub == "origin.x") q.origin.x = asDouble(part);
        if (sub == "origin.y") q.origin.y = asDouble(part);
        return q;
    }
    if (auto* t = std::get_if<AffineTransform>(&whole)) {
        auto parts = decompose(*t);
        if (sub == "scale") parts.sx = parts.sy = asDouble(part);
        if (sub == "scale.x") parts.sx = asDouble(part);
        if (sub == "scale.y") parts.sy = asDouble(part);
        if (sub == "rotation" || sub == "rotation.z") parts.rotation = asDouble(part);
        if (sub == "translation.x") parts.tx = asDouble(part);
        if (sub == "translation.y") parts.ty = asDouble(part);
        if (sub == "translation" && std::holds_alternative<Size>(part)) {
            parts.tx = std::get<Size>(part).width;
            parts.ty = std::get<Size>(part).height;
        }
        return compose(parts);
    }
    // Numbers and colours have no parts.
    return whole;
}

// Layers waiting for the next display pass; a fresh list for every set of fresh singletons.
struct DisplayQueue {
    // Weak, so that waiting for a redraw does not keep a removed layer alive.
    std::vector<std::weak_ptr<Layer>> layers;
};

std::vector<std::weak_ptr<Layer>>& pendingDisplay() {
    return sharedInstance<DisplayQueue>().layers;
}

// Rides in the timer of an animation's end. The loop drops a timer unrun only when it is reset; that
// animation can never end, and its stop hooks would keep what they capture (often the layer's own
// view and its controller) alive for good, so they are let go of without running.
struct EndWatch {
    EndWatch(std::weak_ptr<Animation> a, std::shared_ptr<bool> on)
        : animation(std::move(a)), armed(std::move(on)) {}
    // A copy's destructor would let go of the hook while the timer still held the other one, so
    // the timer's closure shares a single watch through a shared_ptr.
    EndWatch(const EndWatch&) = delete;
    EndWatch& operator=(const EndWatch&) = delete;
    std::weak_ptr<Animation> animation;
    std::shared_ptr<bool> armed;
    ~EndWatch() {
        // Disarmed once the timer has fired or stopTimer() has run; the hook is then left for
        // notifyStopped to call.
        if (!*armed) return;
        auto a = animation.lock();
        if (!a) return;
        // Moved to a local first, so that whatever the hook's captures tear down happens when the
        // animation no longer refers to it.
        auto hook = std::move(a->onStop);
        a->onStop = nullptr;
        a->delegate.reset();
    }
};

}  // namespace

Layer::Layer() = default;

Layer::~Layer() {
    // Owners waiting on an animation hear that it ended unfinished, unless a loop reset ended their world.
    for (auto& e : animations_) {
        // Has to be read before stopTimer(), which clears the flag it depends on.
        bool dropped = e.endDroppedByLoop();
        e.stopTimer();
        if (!dropped) notifyStopped(e.animation, false);
    }
}

void Layer::Entry::stopTimer() {
    // Cleared before the cancel: cancelling may destroy the closure and its EndWatch, which would
    // drop the stop hook if it were still armed.
    if (loopOwnsEnd) *loopOwnsEnd = false;
    timer.cancel();
}

bool Layer::Entry::endDroppedByLoop() const {
    // Firing and stopping both clear the flag, so a flag still set beside an inactive timer means
    // the loop threw the timer away.
    return loopOwnsEnd && *loopOwnsEnd && !timer.isActive();
}

void Layer::setBounds(const Rect& b) {
    bounds_ = b;
}
void Layer::setPosition(Point p) {
    position_ = p;
}

Rect Layer::frame() const {
    // The position is the centre, and the transform works around it. Bounds of 100 by 50 at
    // position (60, 40) give the frame (10, 15, 100, 50); scaled by 2 they give (-40, -10, 200,
    // 100). The origin of the bounds plays no part.
    Rect local{-bounds_.width() / 2, -bounds_.height() / 2, bounds_.width(), bounds_.height()};
    Rect r = transform_.isIdentity() ? local : transform_.apply(local);
    return r.offsetBy(position_.x, position_.y);
}

void Layer::setFrame(const Rect& f) {
    // Standardized first, so that a rectangle with a negative size still gives a positive one.
    // Only the size of the bounds is set; their origin, which shifts the content, stays.
    Rect s = f.standardized();
    position_ = {s.midX(), s.midY()};
    if (transform_.isIdentity()) {
        bounds_.size = s.size;
    } else {
        // Undo the transform's scale so the bounding box becomes the frame asked for.
        Rect unit = transform_.apply(Rect{0, 0, 1, 1});
        // With a scale of 2 the unit square becomes 2 wide, so a frame 200 wide needs bounds of
        // 100. An axis flattened to 0 can't be divided by, and the size is taken as given.
        bounds_.size = {unit.width() != 0 ? s.width() / unit.width() : s.width(),
                        unit.height() != 0 ? s.height() / unit.height() : s.height()};
    }
}

void Layer::addSublayer(const std::shared_ptr<Layer>& layer) {
    if (!layer || layer.get() == this) return;
    // Taken out of its old parent first, so a layer is not listed twice. Adding one that is
    // already here moves it to the end.
    layer->removeFromSuperlayer();
    layer->superlayer_ = weak_from_this();
    layer->belowSubviews_ = false;
    sublayers_.push_back(layer);
}

void Layer::insertSublayer(const std::shared_ptr<Layer>& layer, std::size_t index) {
    if (!layer || layer.get() == this) return;
    layer->removeFromSuperlayer();
    layer->superlayer_ = weak_from_this();
    // Judged by the index asked for, before clamping: index 5 into an empty list lands at 0 but
    // does not count as below the subviews.
    layer->belowSubviews_ = index == 0;
    // Clamped after the removal, which may have shortened this same list. Moving a layer to index
    // 3 in a list of three leaves two others, so it goes in at 2; begin() + 3 would lie past the
    // end.
    index = std::min(index, sublayers_.size());
    sublayers_.insert(sublayers_.begin() + static_cast<std::ptrdiff_t>(index), layer);
}

void Layer::removeFromSuperlayer() {
    auto parent = superlayer_.lock();
    if (!parent) return;
    auto& v = parent->sublayers_;
    v.erase(std::remove_if(v.begin(), v.end(), [this](const auto& l) { return l.get() == this; }), v.end());
    superlayer_.reset();
}

void Layer::setNeedsDisplay() {
    needsDisplay_ = true;
    auto& pending = pendingDisplay();
    // Only the first request posts a pass, and later ones join its list. A layer listed twice
    // draws once, since displayIfNeeded() clears its flag.
    if (pending.empty()) {
        RunLoop::main().post([] {
            // The list is taken before anything draws, so a request made while drawing goes into
            // an empty list and posts a pass of its own instead of changing the vector being
            // walked. The clear() is needed because a moved-from vector has no promised contents.
            auto layers = std::move(pendingDisplay());
            pendingDisplay().clear();
            for (auto& weak : layers)
                if (auto layer = weak.lock()) layer->displayIfNeeded();
        });
    }
    pending.push_back(weak_from_this());
}

void Layer::displayIfNeeded() {
    if (!needsDisplay_) return;
    // Cleared before drawing, so a request made from within drawInContext() is kept for the next
    // pass.
    needsDisplay_ = false;
    // The last drawing goes before the next is made, not after: one bitmap at a time.
    drawnContents_.reset();
    double scale = contentsScale > 0 ? contentsScale : 1;
    GraphicsContext ctx(bounds_.size, scale);
    GraphicsContext::Scope scope(ctx);
    // Moves the origin of the bounds to the corner of the bitmap: with bounds starting at y 100,
    // content at y 100 is drawn at 0.
    ctx.translate(-bounds_.x(), -bounds_.y());
    drawInContext(ctx);
    auto drawn = ctx.takeImage();
    // A layer that only sets its path when displayed leaves the bitmap blank: keeping it would hold
    // its whole bounds' pixels to show nothing.
    const auto& pixels = drawn->pixels();
    if (std::any_of(pixels.begin(), pixels.end(), [](std::uint32_t p) { return p != 0; }))
        drawnContents_ = std::move(drawn);
}

void Layer::notifyStopped(const std::shared_ptr<Animation>& animation, bool finished) {
    // The delegate hears first, then the hook. The hook is moved out before it runs, so it runs at
    // most once even if it leads back here, and what it captured is freed afterwards.
    if (auto d = animation->delegate.lock()) d->animationDidStop(*animation, finished);
    if (animation->onStop) {
        auto stop = std::move(animation->onStop);
        animation->onStop = nullptr;
        stop(finished);
    }
}

void Layer::addAnimation(const std::shared_ptr<Animation>& animation, const std::string& key) {
    if (!animation) return;
    // The copy is what runs, so later changes to the caller's object don't reach it.
    // animationForKey() returns the copy too.
    auto copy = animation->clone();
    // The original's stop hook travels with the copy that runs.
    animation->onStop = nullptr;
    // A begin time of 0 stands for now, in the layer's own time.
    if (copy->beginTime == 0) copy->beginTime = localTime();
    // A key names at most one animation, and the new one replaces the old. Animations without a
    // key run side by side.
    if (!key.empty()) {
        auto it = std::find_if(animations_.begin(), animations_.end(),
                               [&](const Entry& e) { return e.key == key; });
        if (it != animations_.end()) {
            auto old = it->animation;
            it->stopTimer();
            animations_.erase(it);
            // Posted rather than called, so that a listener can't change animations_ in the middle
            // of this method. The closure holds the old animation until it has been told.
            RunLoop::main().post([old] { notifyStopped(old, false); });
        }
    }
    animations_.push_back({key, copy, {}, {}});
    scheduleCompletion(animations_.back());
    if (auto d = copy->delegate.lock()) {
        RunLoop::main().post([copy] {
            // The delegate is held weakly and may have gone by the time this runs, so it is locked
            // again.
            if (auto dd = copy->delegate.lock()) dd->animationDidStart(*copy);
        });
    }
}

void Layer::scheduleCompletion(Entry& entry) {
    entry.stopTimer();
    const auto& a = entry.animation;
    double active = a->activeDuration();
    // An endless animation, or one whose clock stands still or runs backwards, gets no timer and
    // stays until it is removed or the layer's clock changes.
    if (std::isinf(active) || speed_ <= 0 || a->speed <= 0) return;
    // From the animation's time to the layer's, then to real seconds. Beginning at 10 with 2 s
    // active, an offset of 0.5 and speed 1, it ends at local time 11.5; at local time 10 with a
    // layer speed of 0.5 that is 3 s away. An end already past gives 0.
    double endLocal = a->beginTime + (active - a->timeOffset) / a->speed;
    double delay = std::max(0.0, (endLocal - localTime()) / speed_);
    std::weak_ptr<Layer> weak = weak_from_this();
    std::weak_ptr<Animation> anim = a;
    // A fresh flag for each timer, so that the watch of an earlier one keeps its cleared flag and
    // can't touch the hook.
    entry.loopOwnsEnd = std::make_shared<bool>(true);
    auto watch = std::make_shared<EndWatch>(anim, entry.loopOwnsEnd);
    entry.timer = RunLoop::main().dispatchAfter(Seconds(delay), [weak, anim, watch] {
        *watch->armed = false;
        // Both are held weakly, so a waiting timer keeps neither the layer nor the animation
        // alive.
        auto self = weak.lock();
        auto a = anim.lock();
        if (self && a) self->finish(a);
    });
}

void Layer::rescheduleAll() {
    for (auto& e : animations_) scheduleCompletion(e);
}

void Layer::finish(const std::shared_ptr<Animation>& animation) {
    // Found by identity, not by key, as the key may by now belong to a newer animation. One
    // already removed is skipped here because its removal reports the stop itself.
    auto it = std::find_if(animations_.begin(), animations_.end(),
                           [&](const Entry& e) { return e.animation == animation; });
    if (it == animations_.end()) return;
    // Erased before the listeners are told, so they find the key free and can add another
    // animation under it. One that is not removed on completion stays in the list and is still
    // asked for its value.
    if (animation->removedOnCompletion) animations_.erase(it);
    notifyStopped(animation, true);
}

std::shared_ptr<Animation> Layer::animationForKey(const std::string& key) const {
    // The empty key marks animations without a name, so it finds none.
    if (key.empty()) return nullptr;
    for (const auto& e : animations_)
        if (e.key == key) return e.animation;
    return nullptr;
}

std::vector<std::string> Layer::animationKeys() const {
    std::vector<std::string> keys;
    for (const auto& e : animations_)
        if (!e.key.empty()) keys.push_back(e.key);
    return keys;
}

std::vector<std::shared_ptr<Animation>> Layer::animations() const {
    std::vector<std::shared_ptr<Animation>> all;
    for (const auto& e : animations_) all.push_back(e.animation);
    return all;
}

void Layer::removeAnimationForKey(const std::string& key) {
    auto it =
        std::find_if(animations_.begin(), animations_.end(), [&](const Entry& e) { return e.key == key; });
    if (it == animations_.end()) return;
    auto old = it->animation;
    it->stopTimer();
    animations_.erase(it);
    RunLoop::main().post([old] { notifyStopped(old, false); });
}

void Layer::removeAllAnimations() {
    // The list is emptied before the stops are posted, so listeners see a layer without animations
    // and may start new ones.
    auto old = std::move(animations_);
    animations_.clear();
    for (auto& e : old) {
        e.stopTimer();
        auto a = e.animation;
        RunLoop::main().post([a] { notifyStopped(a, false); });
    }
}

void Layer::setSpeed(double s) {
    speed_ = s;
    // The end timers were computed with the old clock. At speed 0 this cancels them, and setting a
    // speed above 0 again computes them anew.
    rescheduleAll();
}
void Layer::setTimeOffset(double t) {
    timeOffset_ = t;
    rescheduleAll();
}
void Layer::setBeginTime(double t) {
    beginTime_ = t;
    rescheduleAll();
}

double Layer::convertTime(double mediaTime) const {
    // Media time 12 with begin time 10, speed 0.5 and offset 3 gives (12 - 10) * 0.5 + 3 = 4. At
    // speed 0 the result stays at the offset, which freezes the layer there.
    return (mediaTime - beginTime_) * speed_ + timeOffset_;
}

std::optional<AnimValue> Layer::modelValue(const std::string& keyPath) const {
    if (keyPath == "position") return position_;
    if (keyPath == "bounds") return bounds_;
    if (keyPath == "transform") return transform_;
    if (keyPath == "opacity") return opacity;
    // An unset colour reads as clear, so that an animation has a colour to start from.
    if (keyPath == "backgroundColor") return backgroundColor.value_or(Color::clearColor());
    if (keyPath == "cornerRadius") return cornerRadius;
    if (keyPath == "borderWidth") return borderWidth;
    if (keyPath == "borderColor") return borderColor;
    if (keyPath == "shadowOpacity") return shadowOpacity;
    if (keyPath == "shadowRadius") return shadowRadius;
    if (keyPath == "shadowOffset") return shadowOffset;
    if (keyPath == "shadowColor") return shadowColor;
    // Split at the first dot only: "transform.rotation.z" asks subValue() for "rotation.z" of the
    // transform.
    auto dot = keyPath.find('.');
    if (dot != std::string::npos) {
        if (auto whole = modelValue(keyPath.substr(0, dot))) return subValue(*whole, keyPath.substr(dot + 1));
    }
    return std::nullopt;
}

void Layer::setModelValue(const std::string& keyPath, const AnimValue& value) {
    auto dot = keyPath.find('.');
    if (dot != std::string::npos) {
        auto head = keyPath.substr(0, dot);
        // A part is written by reading the whole, replacing the part and storing the whole again.
        // An unknown head is ignored.
        if (auto whole = modelValue(head))
            setModelValue(head, withSubValue(*whole, keyPath.substr(dot + 1), value));
        return;
    }
    // A point, size, rectangle, transform or colour of the wrong type leaves the field as it was;
    // the plain numbers go through asDouble() and become 0.
    if (keyPath == "position" && std::holds_alternative<Point>(value))
        position_ = std::get<Point>(value);
    else if (keyPath == "bounds" && std::holds_alternative<Rect>(value))
        bounds_ = std::get<Rect>(value);
    else if (keyPath == "transform" && std::holds_alternative<AffineTransform>(value))
        transform_ = std::get<AffineTransform>(value);
    else if (keyPath == "opacity")
        opacity = asDouble(value);
    else if (keyPath == "backgroundColor" && std::holds_alternative<Color>(value))
        backgroundColor = std::get<Color>(value);
    else if (keyPath == "cornerRadius")
        cornerRadius = asDouble(value);
    else if (keyPath == "borderWidth")
        borderWidth = asDouble(value);
    else if (keyPath == "borderColor" && std::holds_alternative<Color>(value))
        borderColor = std::get<Color>(value);
    else if (keyPath == "shadowOpacity")
        shadowOpacity = asDouble(value);
    else if (keyPath == "shadowRadius")
        shadowRadius = asDouble(value);
    else if (keyPath == "shadowOffset" && std::holds_alternative<Size>(value))
        shadowOffset = std::get<Size>(value);
    else if (keyPath == "shadowColor" && std::holds_alternative<Color>(value))
        shadowColor = std::get<Color>(value);
}

std::optional<AnimValue> Layer::presentationValue(const std::string& keyPath) const {
    auto value = modelValue(keyPath);
    if (!value) return std::nullopt;
    double now = localTime();
    // Animations apply in the order they were added, each starting from the value the earlier ones
    // left, so a later one on the same key path has the last word.
    for (const auto& e : animations_) {
        auto* pa = dynamic_cast<const PropertyAnimation*>(e.animation.get());
        if (!pa) continue;
        // Layer time to the animation's own time: at 12, with begin time 10, speed 2 and offset
        // 0.5, t is 4.5.
        double t = (now - pa->beginTime) * pa->speed + pa->timeOffset;
        if (pa->keyPath == keyPath) {
            // When the animation gives no value for this time, the value so far stands.
            if (auto v = pa->valueAt(t, *value)) value = *v;
        } else if (pa->keyPath.size() > keyPath.size() &&
                   pa->keyPath.compare(0, keyPath.size(), keyPath) == 0 &&
                   pa->keyPath[keyPath.size()] == '.') {
            // The animation drives only a part of the value asked for. For "transform" and an
            // animation of "transform.scale.x", the sub path is "scale.x", and the rest of the
            // transform is kept. The test for the dot keeps a key path that merely begins with the
            // same letters from matching.
            std::string sub = pa->keyPath.substr(keyPath.size() + 1);
            auto part = subValue(*value, sub);
            if (!part) continue;
            if (auto v = pa->valueAt(t, *part)) value = withSubValue(*value, sub, *v);
        }
    }
    return value;
}

std::optional<Layer::TransitionState> Layer::activeTransition() const {
    double now = localTime();
    // Searched from the newest back, so the latest transition with progress at this time wins over
    // older ones.
    for (auto it = animations_.rbegin(); it != animations_.rend(); ++it) {
        auto transition = std::dynamic_pointer_cast<Transition>(it->animation);
        if (!transition) continue;
        if (auto p = transition->progressAt((now - transition->beginTime) * transition->speed +
                                            transition->timeOffset))
            return TransitionState{transition, *p};
    }
    return std::nullopt;
}

std::optional<AnimValue> ShapeLayer::modelValue(const std::string& keyPath) const {
    // The shape's own key paths are tried first and the rest go to Layer, so animations of the
    // stroke or fill work through the same presentationValue().
    if (keyPath == "strokeStart") return strokeStart;
    if (keyPath == "strokeEnd") return strokeEnd;
    if (keyPath == "lineWidth") return lineWidth;
    if (keyPath == "fillColor") return fillColor.value_or(Color::clearColor());
    if (keyPath == "strokeColor") return strokeColor.value_or(Color::clearColor());
    return Layer::modelValue(keyPath);
}

void ShapeLayer::setModelValue(const std::string& keyPath, const AnimValue& value) {
    // Follows the rules of the base class: a number of the wrong type becomes 0. A colour key with
    // another type falls through to Layer, which doesn't know the key and changes nothing.
    if (keyPath == "strokeStart")
        strokeStart = asDouble(value);
    else if (keyPath == "strokeEnd")
        strokeEnd = asDouble(value);
    else if (keyPath == "lineWidth")
        lineWidth = asDouble(value);
    else if (keyPath == "fillColor" && std::holds_alternative<Color>(value))
        fillColor = std::get<Color>(value);
    else if (keyPath == "strokeColor" && std::holds_alternative<Color>(value))
        strokeColor = std::get<Color>(value);
    else
        Layer::setModelValue(keyPath, value);
}

}  // namespace plat
