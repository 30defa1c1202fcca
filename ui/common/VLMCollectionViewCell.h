#pragma once

#include <memory>

#include "platform/ui/CollectionView.h"

// Base of every card cell. A cell made from its interface file (loadFromNib) has four hairline
// border lines, of which `border` shows any combination; a cell made in code has none.
class VLMCollectionViewCell : public plat::CollectionViewCell {
public:
    enum Border : long { BorderLeft = 1, BorderRight = 2, BorderTop = 4, BorderBottom = 8 };
    static constexpr double kLineWidth = 0.5;

    VLMCollectionViewCell();
    explicit VLMCollectionViewCell(const plat::Rect& frame);

    // The cell as its interface file makes it: its views (buildInterface), then awakeFromNib.
    template <class T>
    static std::shared_ptr<T> loadFromNib() {
        auto cell = std::make_shared<T>();
        cell->buildInterface();
        cell->awakeFromNib();
        return cell;
    }
    // The views of the cell's interface file; subclasses add theirs.
    virtual void buildInterface() {}
    virtual void awakeFromNib();

    long border() const { return border_; }
    void setBorder(long mask);
    void updateBorder();

    void layoutSubviews() override;

    std::shared_ptr<plat::View> leftBorder, rightBorder, topBorder, bottomBorder;

private:
    long border_ = 0;
};
