#pragma once

#include <memory>
#include <string>

namespace plat {

class View;

enum class LayoutAttribute {
    NotAnAttribute,
    Left,
    Right,
    Top,
    Bottom,
    Leading,
    Trailing,
    Width,
    Height,
    CenterX,
    CenterY
};
enum class LayoutRelation { LessThanOrEqual = -1, Equal = 0, GreaterThanOrEqual = 1 };

// A constraint that a view's own layout code reads: there is no solver. A screen keeps the object
// and changes its constant or priority; the change asks the owning view for a new layout.
class LayoutConstraint : public std::enable_shared_from_this<LayoutConstraint> {
public:
    static std::shared_ptr<LayoutConstraint> make(std::shared_ptr<View> firstItem,
                                                  LayoutAttribute firstAttribute, LayoutRelation relation,
                                                  std::shared_ptr<View> secondItem,
                                                  LayoutAttribute secondAttribute, double multiplier,
                                                  double constant);
    // A constraint with only a constant (a spacing a layout reads by identifier).
    static std::shared_ptr<LayoutConstraint> withConstant(double constant,
                                                          const std::string& identifier = {});

    std::weak_ptr<View> firstItem, secondItem;
    LayoutAttribute firstAttribute = LayoutAttribute::NotAnAttribute;
    LayoutAttribute secondAttribute = LayoutAttribute::NotAnAttribute;
    LayoutRelation relation = LayoutRelation::Equal;
    double multiplier = 1;
    std::string identifier;

    double constant() const { return constant_; }
    void setConstant(double c);
    float priority() const { return priority_; }
    void setPriority(float p);
    bool isActive() const { return active_; }
    void setActive(bool a);

    // The view that holds the constraint (set by View::addConstraint).
    std::weak_ptr<View> owner;

private:
    void invalidate();
    double constant_ = 0;
    float priority_ = 1000;
    bool active_ = true;
};

}  // namespace plat
