/*
 * Builds a two-tab screen and the list page behind its left tab. A tap on a tab goes to a handler
 * that switches the arrow and the line colour and then has replaceChild swap the child controller,
 * so at most one page exists at a time and a page's state ends when its tab is left. The list page
 * registers a factory with its table, which makes each cell in code with its labels, lets
 * awakeFromNib style them and leaves the frames to layoutSubviews. The bordered base cell makes
 * four lines once and afterwards only shows, hides and places them.
 */
#include "ui/city/VLMCarParkViewControllers.h"

#include "platform/core/WeakSelf.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Layer.h"
#include "ui/city/VLMCarparkOrderViewController.h"
#include "ui/city/VLMCityViews.h"
#include "ui/common/Palette.h"
#include "ui/common/VLMBorderLines.h"

namespace {

// The marker under the chosen tab: a small triangle pointing up into the tab.
class TabArrowView : public plat::View {
public:
    explicit TabArrowView(const plat::Color& color) : color_(color) {
        // The corners outside the triangle have to stay clear, since the view lies over the tab.
        setBackgroundColor(paletteClearColor());
    }
    void draw(plat::GraphicsContext& context, const plat::Rect& rect) override {
        plat::View::draw(context, rect);
        context.save();
        plat::BezierPath path;
        // The tip is at the middle of the top edge and the base runs along the whole bottom edge,
        // which layoutTabs puts exactly on the coloured line.
        path.moveTo({rect.width() / 2, 0});
        path.addLineTo({rect.width(), rect.height()});
        path.addLineTo({0, rect.height()});
        path.closePath();
        context.setFillColor(color_);
        context.fillPath(path);
        context.restore();
    }

private:
    plat::Color color_;
};

std::shared_ptr<plat::View> makeTab(const std::string& title, const plat::Color& color) {
    auto tab = std::make_shared<plat::View>();
    tab->setBackgroundColor(paletteWhiteColor());
    auto label = vlm_label(16, color, true, plat::TextAlignment::Center);
    label->setText(title);
    // The label is given no frame here; the flexible width and height are what make it follow the
    // tab when layoutTabs sizes that.
    label->autoresizingMask = plat::FlexibleWidth | plat::FlexibleHeight;
    tab->addSubview(label);
    return tab;
}

template <class Page>
bool isShowing(const plat::ViewController& container) {
    // Looking at the first child is enough because replaceChild takes the old page out before
    // adding a new one. With no child yet the answer is false, which lets the first page in.
    const auto& children = container.childViewControllers();
    return !children.empty() && std::dynamic_pointer_cast<Page>(children.front());
}

}  // namespace

// ---- bordered cell --------------------------------------------------------------------------------

VLMBorderedTableViewCell::VLMBorderedTableViewCell(const std::string& reuseIdentifier)
    : plat::TableViewCell(plat::TableViewCellStyle::Default, reuseIdentifier) {}

// Goes through the other constructor with an empty reuse identifier. The lines do not exist until
// awakeFromNib has run.
VLMBorderedTableViewCell::VLMBorderedTableViewCell(const plat::Rect& frame) : VLMBorderedTableViewCell() {
    setFrame(frame);
}

void VLMBorderedTableViewCell::awakeFromNib() {
    // The lines take their colour here, so a subclass has to set `color` before calling this; a
    // later change to the field does not reach them.
    vlm_makeBorderLines(*contentView(), color, lines());
    setNeedsLayout();
    // A new cell starts with no border shown.
    setBorder(0);
}

// The mask is a sum of Border values: 9, for example, is BorderLeft (1) with BorderBottom (8). It
// replaces the earlier mask and is not added to it.
void VLMBorderedTableViewCell::setBorder(long mask) {
    border_ = mask;
    updateBorder();
}

void VLMBorderedTableViewCell::updateBorder() {
    vlm_showBorderLines(border_, lines());
}

void VLMBorderedTableViewCell::layoutSubviews() {
    // The base class goes first so that the content view has its new bounds before the lines are
    // placed along them.
    plat::TableViewCell::layoutSubviews();
    vlm_layoutBorderLines(contentView()->bounds(), kLineWidth, lines());
}

// ---- car-park row ---------------------------------------------------------------------------------

VLMCarParkInfoTableViewCell::VLMCarParkInfoTableViewCell(const std::string& reuseIdentifier)
    : VLMBorderedTableViewCell(reuseIdentifier) {}

std::shared_ptr<VLMCarParkInfoTableViewCell> VLMCarParkInfoTableViewCell::loadFromNib(
    const std::string& reuseIdentifier) {
    // The labels and sizeConstraint have to be in place before awakeFromNib, which dereferences
    // numberLabel and sizeConstraint. The texts given here are the ones the row shows, as the
    // list's data source sets only the selection style and the background.
    auto cell = std::make_shared<VLMCarParkInfoTableViewCell>(reuseIdentifier);
    cell->nameLabel = vlm_label(15, paletteDarkTextColor());
    cell->nameLabel->setText("望澜广场地下停车场");
    cell->addressLabel = vlm_label(12, paletteLightTextColor());
    cell->addressLabel->setText("望澜路120号");
    cell->numberLabel = vlm_label(14, paletteVioletColor(), true, plat::TextAlignment::Center);
    cell->numberLabel->setText("48");
    cell->sizeConstraint = plat::LayoutConstraint::withConstant(36, "size");
    for (const auto& label : {cell->nameLabel, cell->addressLabel, cell->numberLabel})
        cell->contentView()->addSubview(label);
    cell->awakeFromNib();
    return cell;
}

void VLMCarParkInfoTableViewCell::awakeFromNib() {
    // Has to come before the base call, which makes the lines in this colour.
    color = paletteVioletColor();
    VLMBorderedTableViewCell::awakeFromNib();
    // Half the side turns the square label into a circle: 36 / 2 = 18. layoutSubviews reads the
    // side anew but leaves the radius alone, so a change of the constant after this point needs
    // the radius set as well.
    numberLabel->layer()->cornerRadius = sizeConstraint->constant() / 2;
    numberLabel->layer()->borderWidth = 1;
    numberLabel->layer()->borderColor = paletteVioletColor();
}

void VLMCarParkInfoTableViewCell::setSelected(bool selected, bool animated) {
    VLMBorderedTableViewCell::setSelected(selected, animated);
}

void VLMCarParkInfoTableViewCell::layoutSubviews() {
    VLMBorderedTableViewCell::layoutSubviews();
    const plat::Rect b = contentView()->bounds();
    // The 45 points taken off the text width are three margins of 15. In a content view 320 wide
    // the texts end at 15 + 239 = 254 and the ring starts at 269. At a height of 54 the ring sits
    // 9 points from top and bottom.
    const double size = sizeConstraint->constant();
    nameLabel->setFrame({15, 7, b.width() - size - 45, 22});
    addressLabel->setFrame({15, 29, b.width() - size - 45, 18});
    numberLabel->setFrame({b.width() - size - 15, (b.height() - size) / 2, size, size});
}

// ---- list tab -------------------------------------------------------------------------------------

void VLMCarParkInfoViewController::loadView() {
    plat::ViewController::loadView();
    tableview = std::make_shared<plat::TableView>(view()->bounds(), plat::TableViewStyle::Plain);
    tableview->autoresizingMask = plat::FlexibleWidth | plat::FlexibleHeight;
    view()->addSubview(tableview);
}

void VLMCarParkInfoViewController::viewDidLoad() {
    plat::ViewController::viewDidLoad();
    tableview->showsVerticalScrollIndicator = false;
    tableview->setSeparatorStyle(plat::TableViewCellSeparatorStyle::None);
    tableview->setTableFooterView(std::make_shared<plat::View>());
    // Matches the cell's fixed frames: the address ends at 29 + 18 = 47, which leaves 7 points
    // below it, the same as above the name.
    tableview->rowHeight = kRowHeight;
    auto self = plat::sharedSelf(this);
    tableview->setDataSource(self);
    tableview->setDelegate(self);
    // Gives the table a way to make a cell for this identifier, which the dequeue in
    // cellForRowAtIndexPath relies on.
    tableview->registerCell(VLMCarParkInfoTableViewCell::kReuseIdentifier, [](const std::string& id) {
        return VLMCarParkInfoTableViewCell::loadFromNib(id);
    });
}

int VLMCarParkInfoViewController::numberOfRowsInSection(plat::TableView&, int) {
    return kRowCount;
}

std::shared_ptr<plat::TableViewCell> VLMCarParkInfoViewController::cellForRowAtIndexPath(
    plat::TableView& table, const plat::IndexPath& indexPath) {
    auto cell = table.dequeueReusableCell(VLMCarParkInfoTableViewCell::kReuseIdentifier, indexPath);
    cell->selectionStyle = plat::TableViewCellSelectionStyle::None;
    // Rows 0 and 2 are gray and row 1 is white. The colour is set on each call because a reused
    // cell may come from a row of the other colour.
    cell->setBackgroundColor(indexPath.row % 2 == 1 ? paletteWhiteColor() : paletteBackgroundGrayColor());
    return cell;
}

// ---- container ------------------------------------------------------------------------------------

void VLMCarParkContainerViewController::buildInterface() {
    auto root = view();
    root->setBackgroundColor(paletteWhiteColor());
    leftView = makeTab("停车场信息", paletteVioletColor());
    rightView = makeTab("车位预订", paletteBlueColor());
    leftArrowView = std::make_shared<TabArrowView>(paletteVioletColor());
    rightArrowView = std::make_shared<TabArrowView>(paletteBlueColor());
    botLineView = std::make_shared<plat::View>();
    contentView = std::make_shared<plat::View>();
    contentView->setClipsToBounds(true);
    // The order is the stacking order: the page area is at the back and the arrows are in front,
    // since they overlap the lower edge of the tabs.
    for (const auto& v : {contentView, leftView, rightView, botLineView, leftArrowView, rightArrowView})
        root->addSubview(v);
    // Frames are needed at once, not only at the first layout pass: viewDidLoad goes on to add the
    // first page, and replaceChild sizes it from contentView.
    layoutTabs();
}

void VLMCarParkContainerViewController::viewDidLayoutSubviews() {
    VLMViewController::viewDidLayoutSubviews();
    layoutTabs();
}

void VLMCarParkContainerViewController::layoutTabs() {
    // For a width of 320 the line lies at 64 + 44 = 108. The left arrow, 14 wide, starts at 320 /
    // 4 - 7 = 73 and covers y 101 to 108, under the middle of its tab. The page begins at 110 and
    // takes the rest of the height.
    const plat::Rect b = view()->bounds();
    const double w = b.width(), line = kTopInset + kTabHeight;
    leftView->setFrame({0, kTopInset, w / 2, kTabHeight});
    rightView->setFrame({w / 2, kTopInset, w / 2, kTabHeight});
    leftArrowView->setFrame({w / 4 - 7, line - 7, 14, 7});
    rightArrowView->setFrame({w * 3 / 4 - 7, line - 7, 14, 7});
    botLineView->setFrame({0, line, w, kLineHeight});
    contentView->setFrame({0, line + kLineHeight, w, b.height() - line - kLineHeight});
}

void VLMCarParkContainerViewController::viewDidLoad() {
    VLMViewController::viewDidLoad();
    // Must come before onLeftViewPressed, which uses the arrows, the line and the content area.
    // That call stands in for a first tap and opens the list.
    buildInterface();
    setTitle("车位查询");
    onLeftViewPressed();
    auto self = plat::sharedSelf(this);
    vlm_onTap(leftView, self, &VLMCarParkContainerViewController::onLeftViewPressed);
    vlm_onTap(rightView, self, &VLMCarParkContainerViewController::onRightViewPressed);
}

void VLMCarParkContainerViewController::replaceChild(const std::shared_ptr<plat::ViewController>& child) {
    if (!childViewControllers().empty()) {
        // A copy of the pointer, not a reference into the child list, so the page stays alive
        // while it is taken out of that list.
        auto current = childViewControllers().front();
        current->view()->removeFromSuperview();
        current->removeFromParentViewController();
    }
    addChildViewController(child);
    child->view()->setFrame(contentView->bounds());
    // Lets the page follow contentView when layoutTabs resizes it; its frame is set only this
    // once.
    child->view()->autoresizingMask = plat::FlexibleWidth | plat::FlexibleHeight;
    contentView->addSubview(child->view());
}

void VLMCarParkContainerViewController::onLeftViewPressed() {
    // A tap on the tab already chosen does nothing; otherwise the page would be thrown away and
    // built again.
    if (isShowing<VLMCarParkInfoViewController>(*this)) return;
    leftArrowView->setHidden(false);
    rightArrowView->setHidden(true);
    botLineView->setBackgroundColor(paletteVioletColor());
    replaceChild(std::make_shared<VLMCarParkInfoViewController>());
}

void VLMCarParkContainerViewController::onRightViewPressed() {
    // Here the check also keeps what was typed: a new booking page starts with an empty plate
    // field and the first prefix. Going to the list and back does reset them.
    if (isShowing<VLMCarparkOrderViewController>(*this)) return;
    leftArrowView->setHidden(true);
    rightArrowView->setHidden(false);
    botLineView->setBackgroundColor(paletteBlueColor());
    replaceChild(std::make_shared<VLMCarparkOrderViewController>());
}
