#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/Color.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "ui/common/VLMBorderLines.h"
#include "ui/common/VLMViewController.h"

// The car-park screen: two tabs, the car-park list and the booking page, each made anew when its tab
// is chosen.

// A table cell with four one-point border lines, any combination of them shown. `color` is read
// once, when the lines are made in awakeFromNib.
class VLMBorderedTableViewCell : public plat::TableViewCell {
public:
    enum Border : long { BorderLeft = 1, BorderRight = 2, BorderTop = 4, BorderBottom = 8 };
    static constexpr double kLineWidth = 1;

    explicit VLMBorderedTableViewCell(const std::string& reuseIdentifier = {});
    explicit VLMBorderedTableViewCell(const plat::Rect& frame);

    virtual void awakeFromNib();
    void setBorder(long mask);
    void updateBorder();
    void layoutSubviews() override;

    long border() const { return border_; }
    plat::Color color = plat::Color::lightGrayColor();
    std::shared_ptr<plat::View> leftBorder, rightBorder, topBorder, bottomBorder;

private:
    VLMBorderLineSlots lines() { return {&leftBorder, &rightBorder, &topBorder, &bottomBorder}; }
    long border_ = 0;
};

// A row of the car-park list: name, address and the free spaces in a ring.
class VLMCarParkInfoTableViewCell : public VLMBorderedTableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "VLMCarParkInfoTableViewCell";

    // The cell as its interface file makes it.
    static std::shared_ptr<VLMCarParkInfoTableViewCell> loadFromNib(const std::string& reuseIdentifier);
    explicit VLMCarParkInfoTableViewCell(const std::string& reuseIdentifier = kReuseIdentifier);

    void awakeFromNib() override;
    void setSelected(bool selected, bool animated = false) override;
    void layoutSubviews() override;

    std::shared_ptr<plat::Label> nameLabel, addressLabel, numberLabel;
    // The side of the ringed number label.
    std::shared_ptr<plat::LayoutConstraint> sizeConstraint;
};

// The list tab: always three rows as the row's layout shows them.
class VLMCarParkInfoViewController : public plat::ViewController,
                                     public plat::TableViewDataSource,
                                     public plat::TableViewDelegate {
public:
    static constexpr double kRowHeight = 54;
    static constexpr int kRowCount = 3;

    void loadView() override;
    void viewDidLoad() override;
    int numberOfRowsInSection(plat::TableView&, int section) override;
    std::shared_ptr<plat::TableViewCell> cellForRowAtIndexPath(plat::TableView&,
                                                               const plat::IndexPath& indexPath) override;

    std::shared_ptr<plat::TableView> tableview;
};

// The screen "车位查询" with the list tab on the left and the booking tab on the right.
class VLMCarParkContainerViewController : public VLMViewController {
public:
    static constexpr double kTopInset = 64;
    static constexpr double kTabHeight = 44;
    static constexpr double kLineHeight = 2;

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void onLeftViewPressed();
    void onRightViewPressed();
    void displayViewController(const std::shared_ptr<plat::ViewController>&) {}

    std::shared_ptr<plat::View> contentView, leftView, rightView, botLineView, leftArrowView, rightArrowView;

private:
    void buildInterface();
    void layoutTabs();
    // Puts `child` in the content area in place of the page shown.
    void replaceChild(const std::shared_ptr<plat::ViewController>& child);
};
