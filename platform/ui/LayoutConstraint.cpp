/*
 * Builds constraints and turns changes of the constant, priority or active flag into layout
 * requests. The setters return early when the value is the same and otherwise store it before
 * asking for layout. The remaining fields are public and plain, so writing one of them requests
 * nothing.
 */
#include "platform/ui/LayoutConstraint.h"

#include "platform/ui/View.h"

namespace plat {

std::shared_ptr<LayoutConstraint> LayoutConstraint::make(
    std::shared_ptr<View> firstItem, LayoutAttribute firstAttribute, LayoutRelation relation,
    std::shared_ptr<View> secondItem, LayoutAttribute secondAttribute, double multiplier, double constant) {
    auto c = std::make_shared<LayoutConstraint>();
    c->firstItem = firstItem;
    c->firstAttribute = firstAttribute;
    c->relation = relation;
    c->secondItem = secondItem;
    c->secondAttribute = secondAttribute;
    c->multiplier = multiplier;
    c->constant_ = constant;
    return c;
}

std::shared_ptr<LayoutConstraint> LayoutConstraint::withConstant(double constant,
                                                                 const std::string& identifier) {
    auto c = std::make_shared<LayoutConstraint>();
    c->constant_ = constant;
    c->identifier = identifier;
    return c;
}

// The living owner is marked; failing that the first item's superview, or the first item itself
// when it has none. With neither alive the change is only stored, as for a withConstant constraint
// that no view holds yet.
void LayoutConstraint::invalidate() {
    if (auto v = owner.lock())
        v->setNeedsLayout();
    else if (auto f = firstItem.lock()) {
        if (auto s = f->superview())
            s->setNeedsLayout();
        else
            f->setNeedsLayout();
    }
}

void LayoutConstraint::setConstant(double c) {
    if (c == constant_) return;
    constant_ = c;
    invalidate();
}

void LayoutConstraint::setPriority(float p) {
    if (p == priority_) return;
    priority_ = p;
    invalidate();
}

void LayoutConstraint::setActive(bool a) {
    if (a == active_) return;
    active_ = a;
    invalidate();
}

}  // namespace plat
