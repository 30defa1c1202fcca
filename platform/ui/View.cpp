/*
 * Keeps a tree of views, each with a layer holding its geometry and look, and runs layout, hit
 * testing, coordinate conversion, touches and the first responder over that tree. The geometry,
 * alpha and colour setters go through animateKey, which sets the layer's value at once and adds an
 * animation if the innermost block on a shared stack asks for one. Views enter and leave the tree
 * through insertSubviewAt and removeFromSuperview, which call hooks around the change. Layout
 * requests are gathered into one pass per window on the main loop. The block stack, animation
 * switch and first responder are static and unlocked, so callers must stay on one thread.
 */
#include "platform/ui/View.h"

#include <algorithm>
#include <cmath>

#include "platform/core/RunLoop.h"
#include "platform/core/WeakSelf.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace plat {

// ---------------------------------------------------------------- animation blocks

namespace {

// Ties the animations started by one block to its single completion. The completion is due once
// the block has closed and pending is back at 0, and it gets false if even one animation reported
// that it did not finish.
struct AnimationGroup {
    View::Completion completion;
    int pending = 0;
    bool finished = true;
    bool closed = false;
    bool done = false;
    // Lets animateKey tell an animation started by this same block from one left by an earlier
    // block.
    std::vector<std::weak_ptr<Animation>> created;

    void stopped(const std::shared_ptr<AnimationGroup>& self, bool ok) {
        finished = finished && ok;
        // Without the closed check, an animation stopping while the block still runs could bring
        // the count to 0 and complete the group before later changes were added.
        if (--pending == 0 && closed) fire(self);
    }
    static void fire(const std::shared_ptr<AnimationGroup>& self) {
        // The completion runs at most once, even if a posted call and a stopping animation both
        // get here.
        if (self->done) return;
        self->done = true;
        if (self->completion) self->completion(self->finished);
    }
};

// The settings of one open block. A block from performWithoutAnimation has disabled set and no
// group, so the group must not be touched before disabled is checked.
struct AnimationContext {
    double duration = 0, delay = 0;
    unsigned options = 0;
    bool spring = false;
    double damping = 1, velocity = 0;
    bool disabled = false;
    std::shared_ptr<AnimationGroup> group;
};

// Open blocks, innermost last. Only the last entry is consulted, so a nested block uses its own
// duration and options and inherits nothing from the outer one.
std::vector<AnimationContext>& contexts() {
    static std::vector<AnimationContext> stack;
    return stack;
}

bool& animationsEnabledFlag() {
    static bool enabled = true;
    return enabled;
}

// One responder for the whole program, not one per window. The reference is weak, so a destroyed
// view simply reads as no responder.
std::weak_ptr<View>& firstResponderRef() {
    static std::weak_ptr<View> responder;
    return responder;
}

// Opens a context, runs the changes synchronously and closes it again. Afterwards the group lives
// on through the onStop callbacks that captured it, or through the posted call when there is
// nothing to wait for.
void runBlock(AnimationContext ctx, const std::function<void()>& animations, View::Completion completion) {
    auto group = std::make_shared<AnimationGroup>();
    group->completion = std::move(completion);
    ctx.group = group;
    contexts().push_back(ctx);
    if (animations) animations();
    contexts().pop_back();
    group->closed = true;
    if (group->pending == 0) {
        // Nothing to animate: the completion still comes, from the loop.
        RunLoop::main().post([group] { AnimationGroup::fire(group); });
    }
}

// The curve sits in bits 16 to 19 of the options: 2 << 16 gives easeOut, and 0 falls to the
// default, ease in and out. The value 3 leaves the timing function unset.
std::optional<TimingFunction> curveOf(unsigned options) {
    switch ((options >> 16) & 0xF) {
        case 1:
            return TimingFunction::easeIn();
        case 2:
            return TimingFunction::easeOut();
        case 3:
            return std::nullopt;
        default:
            return TimingFunction::easeInEaseOut();
    }
}

}  // namespace

void View::animate(Seconds duration, const std::function<void()>& animations, Completion completion) {
    animate(duration, Seconds(0), AnimationOptionNone, animations, std::move(completion));
}

void View::animate(Seconds duration, Seconds delay, unsigned options, const std::function<void()>& animations,
                   Completion completion) {
    AnimationContext ctx;
    ctx.duration = duration.count();
    ctx.delay = delay.count();
    ctx.options = options;
    runBlock(ctx, animations, std::move(completion));
}

void View::animateWithSpring(Seconds duration, Seconds delay, double dampingRatio, double initialVelocity,
                             unsigned options, const std::function<void()>& animations,
                             Completion completion) {
    AnimationContext ctx;
    ctx.duration = duration.count();
    ctx.delay = delay.count();
    ctx.options = options;
    ctx.spring = true;
    ctx.damping = dampingRatio;
    ctx.velocity = initialVelocity;
    runBlock(ctx, animations, std::move(completion));
}

// Applies the changes at once with property animations off, then covers them with one fade on the
// view's layer. With a null view, no duration or animations switched off, the changes still happen
// and the completion is posted to the loop.
void View::transition(const std::shared_ptr<View>& view, Seconds duration, unsigned options,
                      const std::function<void()>& animations, Completion completion) {
    auto group = std::make_shared<AnimationGroup>();
    group->completion = std::move(completion);
    performWithoutAnimation(animations);
    // Closed before the fade is added, so that the fade's stop alone is enough to fire the
    // completion.
    group->closed = true;
    if (!view || duration.count() <= 0 || !animationsEnabledFlag()) {
        RunLoop::main().post([group] { AnimationGroup::fire(group); });
        return;
    }
    auto t = Transition::make(TransitionType::Fade);
    t->duration = duration.count();
    t->timingFunction = curveOf(options);
    group->pending = 1;
    t->onStop = [group](bool ok) { group->stopped(group, ok); };
    view->layer()->addAnimation(t, "transition");
}

// The disabled context goes on top of the stack, so this also silences an animate block that
// encloses it, until the actions return.
void View::performWithoutAnimation(const std::function<void()>& actions) {
    AnimationContext ctx;
    ctx.disabled = true;
    contexts().push_back(ctx);
    if (actions) actions();
    contexts().pop_back();
}

bool View::areAnimationsEnabled() {
    return animationsEnabledFlag();
}
void View::setAnimationsEnabled(bool enabled) {
    animationsEnabledFlag() = enabled;
}
// Looks at the innermost block alone: inside performWithoutAnimation it is false even when an
// animate block lies further out. It does not take the global switch into account.
bool View::inAnimationBlock() {
    return !contexts().empty() && !contexts().back().disabled;
}

// The common path of the animatable setters. The model takes the new value immediately, so getters
// report the target while the animation shows the way there. With no block, a disabled one, a zero
// duration or the global switch off, the change is just a plain set.
void View::animateKey(const std::string& keyPath, const AnimValue& value) {
    AnimationContext* ctx = contexts().empty() ? nullptr : &contexts().back();
    bool animating = ctx && !ctx->disabled && animationsEnabledFlag() && ctx->duration > 0;
    std::optional<AnimValue> from;
    // Read before the model changes, so that a property caught in mid-animation starts from what
    // is on screen rather than jumping.
    if (animating) from = layer_->presentationValue(keyPath);
    layer_->setModelValue(keyPath, value);
    if (!animating) return;
    auto existing = layer_->animationForKey(keyPath);
    // Nothing would move, so nothing is added and the block need not wait. A running animation
    // rules this shortcut out, since it has to be replaced by one that ends at the new value.
    if (from && *from == value && !existing) return;
    auto& group = ctx->group;
    if (existing) {
        // A second change of the same property in one block replaces the first quietly.
        for (auto& weak : group->created) {
            if (weak.lock() == existing) {
                // The callback and its count go together; with the callback left in place, the
                // group could count the same animation down twice. An animation from another block
                // is not in this list and keeps its callback, so its own group still hears of its
                // end.
                existing->onStop = nullptr;
                --group->pending;
            }
        }
    }
    std::shared_ptr<BasicAnimation> anim;
    if (ctx->spring) {
        auto spring = SpringAnimation::withKeyPath(keyPath);
        spring->dampingRatio = ctx->damping;
        spring->initialVelocity = ctx->velocity;
        anim = spring;
    } else {
        anim = BasicAnimation::withKeyPath(keyPath);
        anim->timingFunction = curveOf(ctx->options);
    }
    anim->fromValue = from;
    anim->toValue = value;
    anim->duration = ctx->duration;
    // The model already holds the target, so during a delay the fill has to keep showing
    // fromValue, or the view would jump to the end and back.
    anim->fillMode = FillMode::Both;
    if (ctx->delay > 0) anim->beginTime = layer_->localTime() + ctx->delay;
    if (ctx->options & AnimationOptionRepeat) anim->repeatCount = Animation::kForever;
    if (ctx->options & AnimationOptionAutoreverse) anim->autoreverses = true;
    // Counted before it is added, so a stop can't arrive ahead of its count.
    ++group->pending;
    // The running copy holds the group, so the completion outlives the block.
    anim->onStop = [group](bool ok) { group->stopped(group, ok); };
    layer_->addAnimation(anim, keyPath);
    // Looked up again because the layer runs a copy: the search through created compares pointers
    // and has to find that copy, not anim.
    group->created.push_back(layer_->animationForKey(keyPath));
}

// ---------------------------------------------------------------- construction and geometry

View::View() : layer_(std::make_shared<Layer>()) {
    layer_->view_ = this;
}

View::View(const Rect& frame) : View() {
    layer_->setFrame(frame);
}

View::~View() {
    // The layer is shared and may outlive this view, so its raw pointer back must be cleared.
    layer_->view_ = nullptr;
    for (auto& sub : subviews_) sub->superview_.reset();
}

Rect View::frame() const {
    return layer_->frame();
}

// A scratch layer with the same transform and bounds works out which position and bounds give the
// wanted frame, leaving the real layer untouched. The result is then applied as two animatable
// keys.
void View::setFrame(const Rect& f) {
    Size oldSize = layer_->bounds().size;
    Layer probe;
    probe.setTransform(layer_->transform());
    probe.setBounds(layer_->bounds());
    probe.setFrame(f);
    animateKey("position", probe.position());
    // Only the size comes from the scratch layer; the origin of the bounds, which shifts the
    // content, is kept.
    Rect b = layer_->bounds();
    b.size = probe.bounds().size;
    animateKey("bounds", b);
    // A mere move changes nothing inside the view, so subviews are resized and layout requested
    // only for a new size.
    if (!(oldSize == b.size)) {
        resizeSubviews(oldSize);
        setNeedsLayout();
    }
}

Rect View::bounds() const {
    return layer_->bounds();
}

void View::setBounds(const Rect& b) {
    Size oldSize = layer_->bounds().size;
    animateKey("bounds", b);
    if (!(oldSize == b.size)) {
        resizeSubviews(oldSize);
        setNeedsLayout();
    }
}

Point View::center() const {
    return layer_->position();
}
void View::setCenter(Point c) {
    animateKey("position", c);
}
AffineTransform View::transform() const {
    return layer_->transform();
}
void View::setTransform(const AffineTransform& t) {
    animateKey("transform", t);
}
double View::alpha() const {
    return layer_->opacity;
}
void View::setAlpha(double a) {
    animateKey("opacity", std::clamp(a, 0.0, 1.0));
}
bool View::isHidden() const {
    return layer_->hidden;
}
// Set directly on the layer, so hiding takes effect at once even in an animation block.
void View::setHidden(bool hidden) {
    layer_->hidden = hidden;
}
std::optional<Color> View::backgroundColor() const {
    return layer_->backgroundColor;
}

void View::setBackgroundColor(const std::optional<Color>& color) {
    if (color) {
        animateKey("backgroundColor", *color);
    } else {
        // There is no colour to animate towards, so clearing bypasses animateKey and happens at
        // once.
        layer_->backgroundColor.reset();
    }
    setNeedsDisplay();
}

bool View::clipsToBounds() const {
    return layer_->masksToBounds;
}
void View::setClipsToBounds(bool clips) {
    layer_->masksToBounds = clips;
}

// Spreads a size change over the subviews by their masks, one axis at a time. Say the width grows
// from 100 to 200 around a subview at x 20, 60 wide, with flexible width and right margin: the
// parts are 60 and 20, so the width gains 75 and becomes 135, and the right margin gains the other
// 25. Each setFrame passes the change on to the subview's own subviews.
void View::resizeSubviews(Size oldSize) {
    if (!autoresizesSubviews) return;
    Size newSize = bounds().size;
    double dw = newSize.width - oldSize.width, dh = newSize.height - oldSize.height;
    for (auto& sub : subviews_) {
        unsigned m = sub->autoresizingMask;
        if (m == AutoresizingNone) continue;
        Rect f = sub->frame();
        // The change is shared by the flexible parts in proportion to their sizes.
        auto share = [](double delta, bool flexA, double a, bool flexB, double b, bool flexC, double c,
                        double& outA, double& outB) {
            // Only the leading margin and the size are returned; the trailing margin takes
            // whatever is left.
            double total = (flexA ? a : 0) + (flexB ? b : 0) + (flexC ? c : 0);
            int count = int(flexA) + int(flexB) + int(flexC);
            outA = outB = 0;
            if (count == 0) return;
            if (total > 0) {
                outA = flexA ? delta * a / total : 0;
                outB = flexB ? delta * b / total : 0;
            } else {
                // With flexible parts that add up to 0 there are no proportions to follow, so the
                // change is split evenly: 30 over two empty margins gives 15 each.
                outA = flexA ? delta / count : 0;
                outB = flexB ? delta / count : 0;
            }
        };
        double dx = 0, dwid = 0, dy = 0, dhei = 0;
        share(dw, m & FlexibleLeftMargin, f.x(), m & FlexibleWidth, f.width(), m & FlexibleRightMargin,
              oldSize.width - f.maxX(), dx, dwid);
        share(dh, m & FlexibleTopMargin, f.y(), m & FlexibleHeight, f.height(), m & FlexibleBottomMargin,
              oldSize.height - f.maxY(), dy, dhei);
        sub->setFrame({f.x() + dx, f.y() + dy, f.width() + dwid, f.height() + dhei});
    }
}

// ---------------------------------------------------------------- hierarchy

std::shared_ptr<Window> View::window() const {
    // Climbs to the root, starting with this view, so a window is its own window. A tree whose
    // root is not a Window gives null.
    const View* v = this;
    while (auto s = v->superview_.lock()) v = s.get();
    if (auto* w = dynamic_cast<const Window*>(v)) return plat::sharedSelf(const_cast<Window*>(w));
    return nullptr;
}

// Runs top-down, once before the tree changes and once after. Each view hears it before its
// controller does, and its subviews follow.
void View::noteWindowChange(Window* oldWindow, Window* newWindow, bool willPhase) {
    if (willPhase) {
        willMoveToWindow(newWindow);
        if (auto vc = controller_.lock()) vc->viewWillMoveToWindow(oldWindow, newWindow);
    } else {
        didMoveToWindow();
        if (auto vc = controller_.lock()) vc->viewDidMoveToWindow(oldWindow, newWindow);
    }
    // A copy, because the hooks may add or remove subviews during the walk.
    auto subs = subviews_;
    for (auto& sub : subs) sub->noteWindowChange(oldWindow, newWindow, willPhase);
}

// All the insert, add and reorder calls except exchangeSubviews end up here. Null, the view itself
// and its own ancestors are refused, since those would make a cycle. The "will" hooks run while
// the view is still in its old place and the "did" hooks once it is in the new one.
void View::insertSubviewAt(const std::shared_ptr<View>& view, std::size_t index) {
    if (!view || view.get() == this || isDescendantOfView(view.get())) return;
    // Needs this view to be owned by a shared_ptr already, so subviews can't be added from a
    // constructor.
    auto self = shared_from_this();
    auto keep = view;  // the view may be held only by its old superview
    auto oldParent = view->superview();
    if (oldParent.get() == this) {
        auto& v = subviews_;
        auto it = std::find(v.begin(), v.end(), view);
        std::size_t from = static_cast<std::size_t>(it - v.begin());
        v.erase(it);
        // The index counts positions before the removal. Moving A to 3 in [A, B, C] leaves [B, C],
        // and the index drops to 2, giving [B, C, A]. Reordering calls no hooks.
        if (index > from) --index;
        index = std::min(index, v.size());
        v.insert(v.begin() + static_cast<std::ptrdiff_t>(index), view);
        return;
    }
    auto oldWindow = view->window();
    auto newWindow = window();
    bool windowChanges = oldWindow != newWindow;
    if (windowChanges) view->noteWindowChange(oldWindow.get(), newWindow.get(), true);
    view->willMoveToSuperview(this);
    // A move between parents does not pass through removeFromSuperview, so a first responder
    // inside the view is not made to resign here.
    if (oldParent) {
        oldParent->willRemoveSubview(view.get());
        auto& v = oldParent->subviews_;
        v.erase(std::remove(v.begin(), v.end(), view), v.end());
    }
    // Clamped this late because the hooks above may have changed the list.
    index = std::min(index, subviews_.size());
    subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), view);
    view->superview_ = self;
    view->didMoveToSuperview();
    didAddSubview(view.get());
    if (windowChanges) view->noteWindowChange(oldWindow.get(), newWindow.get(), false);
    // Comes after the link to the parent is set, so that the layout pass can find the window.
    view->setNeedsLayout();
}

void View::addSubview(const std::shared_ptr<View>& view) {
    insertSubviewAt(view, subviews_.size());
}
void View::insertSubview(const std::shared_ptr<View>& view, std::size_t index) {
    insertSubviewAt(view, index);
}

// When the sibling is not found, the view goes to the front. A view that already sits below the
// sibling is handled by the index correction in insertSubviewAt: A above B in [A, B, C] gives [B,
// A, C].
void View::insertSubviewAbove(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling) {
    auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
    if (it == subviews_.end()) {
        addSubview(view);
        return;
    }
    insertSubviewAt(view, static_cast<std::size_t>(it - subviews_.begin()) + 1);
}

// The mirror case: without the sibling, the view goes to the back.
void View::insertSubviewBelow(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling) {
    auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
    if (it == subviews_.end()) {
        insertSubviewAt(view, 0);
        return;
    }
    insertSubviewAt(view, static_cast<std::size_t>(it - subviews_.begin()));
}

void View::bringSubviewToFront(const std::shared_ptr<View>& view) {
    if (view && view->superview().get() == this) insertSubviewAt(view, subviews_.size());
}

void View::sendSubviewToBack(const std::shared_ptr<View>& view) {
    if (view && view->superview().get() == this) insertSubviewAt(view, 0);
}

// Swaps the order alone, with no hooks and no layout; an index out of range is ignored.
void View::exchangeSubviews(std::size_t i, std::size_t j) {
    if (i < subviews_.size() && j < subviews_.size()) std::swap(subviews_[i], subviews_[j]);
}

void View::removeFromSuperview() {
    auto parent = superview();
    if (!parent) return;
    // The parent's list may hold the last reference, so this one keeps the view alive until the
    // hooks have run.
    auto self = shared_from_this();
    auto oldWindow = window();
    if (oldWindow) noteWindowChange(oldWindow.get(), nullptr, true);
    willMoveToSuperview(nullptr);
    parent->willRemoveSubview(this);
    auto& v = parent->subviews_;
    v.erase(std::remove(v.begin(), v.end(), self), v.end());
    superview_.reset();
    // A responder leaving the tree resigns whatever its delegate thinks.
    endEditing(true);
    didMoveToSuperview();
    if (oldWindow) noteWindowChange(oldWindow.get(), nullptr, false);
}

// A view counts as its own descendant, and null has none.
bool View::isDescendantOfView(const View* view) const {
    if (!view) return false;
    for (const View* v = this; v;) {
        if (v == view) return true;
        auto s = v->superview_.lock();
        v = s.get();
    }
    return false;
}

// Depth first, this view before its subviews and back ones before front ones, so the first match
// wins when tags repeat.
std::shared_ptr<View> View::viewWithTag(int t) {
    if (tag == t) return shared_from_this();
    for (auto& sub : subviews_)
        if (auto found = sub->viewWithTag(t)) return found;
    return nullptr;
}

// ---------------------------------------------------------------- layout

void View::layoutSubviews() {}

// The flag on the window merges many requests into one pass. Outside a window nothing is posted,
// but needsLayout_ stays set, and the request made on insertion brings a pass that reaches the
// whole subtree.
void View::scheduleLayoutPass() {
    auto win = window();
    if (!win || win->layoutPassPending_) return;
    win->layoutPassPending_ = true;
    std::weak_ptr<Window> weak = win;
    RunLoop::main().post([weak] {
        if (auto w = weak.lock()) {
            // Cleared before the layout, so that a request made during it can post another pass.
            w->layoutPassPending_ = false;
            w->layoutIfNeeded();
        }
    });
}

void View::setNeedsLayout() {
    needsLayout_ = true;
    scheduleLayoutPass();
}

void View::layoutIfNeeded() {
    if (needsLayout_ && !inLayout_) {
        auto self = shared_from_this();
        // Cleared before layoutSubviews, so a request made in there survives for a later pass,
        // while inLayout_ keeps the same view from being laid out inside its own layout.
        needsLayout_ = false;
        inLayout_ = true;
        auto vc = controller_.lock();
        if (vc) vc->viewWillLayoutSubviews();
        layoutSubviews();
        if (vc) vc->viewDidLayoutSubviews();
        inLayout_ = false;
    }
    // Subviews come second because this view's layout may set their sizes. They are visited even
    // when this view needed nothing, since a request may sit deeper down.
    auto subs = subviews_;
    for (auto& sub : subs) sub->layoutIfNeeded();
}

Size View::sizeThatFits(Size) const {
    return bounds().size;
}

void View::sizeToFit() {
    Size s = sizeThatFits(bounds().size);
    Rect f = frame();
    setFrame({f.x(), f.y(), s.width, s.height});
}

void View::addConstraint(const std::shared_ptr<LayoutConstraint>& constraint) {
    if (!constraint) return;
    // The owner is weak: the view holds the constraint, and a strong link back would keep both
    // alive.
    constraint->owner = weak_from_this();
    constraints_.push_back(constraint);
    setNeedsLayout();
}

void View::removeConstraint(const std::shared_ptr<LayoutConstraint>& constraint) {
    constraints_.erase(std::remove(constraints_.begin(), constraints_.end(), constraint), constraints_.end());
    setNeedsLayout();
}

std::shared_ptr<LayoutConstraint> View::constraintWithIdentifier(const std::string& identifier) const {
    for (auto& c : constraints_)
        if (c->identifier == identifier) return c;
    return nullptr;
}

void View::draw(GraphicsContext&, const Rect&) {}

// ---------------------------------------------------------------- hit testing and coordinates

std::shared_ptr<View> View::hitTest(Point p) {
    // The point is in this view's coordinates. A view that fails one of these checks hides its
    // whole subtree from touches, so a subview can't be hit where it sticks out of this view's
    // bounds.
    if (isHidden() || !userInteractionEnabled || alpha() < 0.01) return nullptr;
    if (!pointInside(p)) return nullptr;
    auto subs = subviews_;
    // From the last subview to the first, because later ones lie in front.
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
        if (auto hit = (*it)->hitTest((*it)->fromSuperview(p))) return hit;
    }
    return shared_from_this();
}

bool View::pointInside(Point p) const {
    return bounds().contains(p);
}

// The transform acts about the centre of the bounds, and that centre lands on center(). With
// bounds 100 by 50 at the origin, center (200, 100) and no transform, (0, 0) becomes (-50, -25)
// and then (150, 75).
Point View::toSuperview(Point p) const {
    Rect b = bounds();
    Point local{p.x - b.x() - b.width() / 2, p.y - b.y() - b.height() / 2};
    Point t = transform().apply(local);
    return {t.x + center().x, t.y + center().y};
}

// Undoes toSuperview step by step in reverse order; the two match only for a transform that can be
// inverted.
Point View::fromSuperview(Point p) const {
    Rect b = bounds();
    Point local = transform().inverted().apply(Point{p.x - center().x, p.y - center().y});
    return {local.x + b.x() + b.width() / 2, local.y + b.y() + b.height() / 2};
}

namespace {
// The root of a view's tree and the point in the root's coordinates.
std::pair<const View*, Point> toRoot(const View* v, Point p) {
    // Each step asks for the direct parent, which convertPointToView answers without calling back
    // here.
    while (auto s = v->superview()) {
        p = v->convertPointToView(p, s.get());
        v = s.get();
    }
    return {v, p};
}
}  // namespace

// Climbs to the root, crosses to the other tree if need be, then descends to the target. A null
// view means the coordinates of this tree's root.
Point View::convertPointToView(Point p, const View* view) const {
    if (view == this) return p;
    if (view && view == superview().get()) return toSuperview(p);
    const View* v = this;
    Point q = p;
    while (auto s = v->superview()) {
        q = v->toSuperview(q);
        v = s.get();
    }
    if (!view) return q;
    // q is in the coordinates of this tree's root; bring it into `view`'s tree.
    auto [otherRoot, origin] = toRoot(view, Point{0, 0});
    (void)origin;
    // Two separate trees are taken to share the space around their roots, so the point leaves one
    // root and enters the other through it.
    if (otherRoot != v) q = otherRoot->fromSuperview(v->toSuperview(q));
    return view->convertPointFromView(q, nullptr);
}

Point View::convertPointFromView(Point p, const View* view) const {
    if (view == this) return p;
    // Turned round into the opposite conversion. This can't loop, because convertPointToView calls
    // back only with a null view.
    if (view) return view->convertPointToView(p, this);
    // Links lead only upwards, so the path is collected first and then walked from the root down.
    // For a root view the loop has no steps and the point comes back as it was.
    std::vector<const View*> chain;
    for (const View* v = this; v;) {
        chain.push_back(v);
        auto s = v->superview();
        v = s.get();
    }
    Point q = p;
    // chain.back() is the root: p is in its coordinates already.
    for (auto it = chain.rbegin() + 1; it != chain.rend(); ++it) q = (*it)->fromSuperview(q);
    return q;
}

// Converts all four corners and returns the upright box around them, as a transform may turn the
// rectangle: 100 by 50 turned by 90 degrees gives 50 by 100. At other angles the box is larger
// than the shape inside.
Rect View::convertRectToView(const Rect& r, const View* view) const {
    Point c[4] = {
        convertPointToView({r.minX(), r.minY()}, view), convertPointToView({r.maxX(), r.minY()}, view),
        convertPointToView({r.minX(), r.maxY()}, view), convertPointToView({r.maxX(), r.maxY()}, view)};
    double x1 = c[0].x, x2 = c[0].x, y1 = c[0].y, y2 = c[0].y;
    for (auto& q : c) {
        x1 = std::min(x1, q.x);
        x2 = std::max(x2, q.x);
        y1 = std::min(y1, q.y);
        y2 = std::max(y2, q.y);
    }
    return {x1, y1, x2 - x1, y2 - y1};
}

// The same bounding box, converted the other way.
Rect View::convertRectFromView(const Rect& r, const View* view) const {
    Point c[4] = {
        convertPointFromView({r.minX(), r.minY()}, view), convertPointFromView({r.maxX(), r.minY()}, view),
        convertPointFromView({r.minX(), r.maxY()}, view), convertPointFromView({r.maxX(), r.maxY()}, view)};
    double x1 = c[0].x, x2 = c[0].x, y1 = c[0].y, y2 = c[0].y;
    for (auto& q : c) {
        x1 = std::min(x1, q.x);
        x2 = std::max(x2, q.x);
        y1 = std::min(y1, q.y);
        y2 = std::max(y2, q.y);
    }
    return {x1, y1, x2 - x1, y2 - y1};
}

// ---------------------------------------------------------------- gestures, touches, responder

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    if (!recognizer) return;
    // A recognizer belongs to one view at a time. This also keeps a second add to the same view
    // from storing it twice.
    if (auto old = recognizer->view()) old->removeGestureRecognizer(recognizer);
    recognizers_.push_back(recognizer);
    recognizer->setView(weak_from_this());
}

void View::removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    auto it = std::find(recognizers_.begin(), recognizers_.end(), recognizer);
    if (it == recognizers_.end()) return;
    recognizer->setView({});
    recognizers_.erase(it);
}

// By default the four touch methods hand the touches to the superview, so they climb until an
// override keeps them or the root drops them.
void View::touchesBegan(const TouchList& t) {
    if (auto s = superview()) s->touchesBegan(t);
}
void View::touchesMoved(const TouchList& t) {
    if (auto s = superview()) s->touchesMoved(t);
}
void View::touchesEnded(const TouchList& t) {
    if (auto s = superview()) s->touchesEnded(t);
}
void View::touchesCancelled(const TouchList& t) {
    if (auto s = superview()) s->touchesCancelled(t);
}

// The current responder has to give way first; if it refuses, it stays and this returns false.
bool View::becomeFirstResponder() {
    if (!canBecomeFirstResponder()) return false;
    auto current = firstResponderRef().lock();
    if (current.get() == this) return true;
    if (current && !current->resignFirstResponder()) return false;
    firstResponderRef() = weak_from_this();
    return true;
}

// This version agrees even when the view isn't the responder, and then changes nothing. An
// override can refuse by returning false, which becomeFirstResponder and endEditing both pass on.
bool View::resignFirstResponder() {
    if (firstResponderRef().lock().get() == this) firstResponderRef().reset();
    return true;
}

bool View::isFirstResponder() const {
    return firstResponderRef().lock().get() == this;
}

std::shared_ptr<View> View::currentFirstResponder() {
    return firstResponderRef().lock();
}

namespace {
bool& forcingFlag() {
    static bool forcing = false;
    return forcing;
}
}  // namespace

// For overrides of resignFirstResponder, which can read it to learn that endEditing was called
// with force.
bool View::isForcingEndEditing() {
    return forcingFlag();
}

// Acts only when the responder is this view or lies below it; otherwise there is nothing to end
// and the answer is true.
bool View::endEditing(bool force) {
    auto responder = firstResponderRef().lock();
    if (!responder || !(responder.get() == this || responder->isDescendantOfView(this))) return true;
    // Saved and put back, so that an endEditing call made from within a resigning view leaves the
    // outer call's setting intact.
    bool old = forcingFlag();
    forcingFlag() = force;
    bool resigned = responder->resignFirstResponder();
    forcingFlag() = old;
    return resigned;
}

}  // namespace plat
