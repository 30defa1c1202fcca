/*
 * Builds fixed screens out of made-up data, so that the same name gives the same picture.
 * makeScene picks one builder by name; the builder puts together a view tree in coordinates 375
 * points wide and returns its root. Views hold their data sources and delegates weakly, so a
 * builder that uses such objects or view controllers returns them in keep, and the caller must
 * hold both for as long as it draws. The network scenes also write to process-wide objects, the
 * network override and the survey's data getter, and leave those values set when they return.
 */
#include "tools/snapshot/Scenes.h"

#include <cmath>
#include <optional>

#include "module/evaluation/VLMEvaluationDataGetter.h"
#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "platform/core/SharedInstance.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Screen.h"
#include "platform/net/NetworkStatus.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Indicators.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "ui/common/BezierPathExtension.h"
#include "ui/common/Palette.h"
#include "ui/common/VLMAppShortCutCollectionViewCell.h"
#include "ui/common/VLMCheckBox.h"
#include "ui/common/VLMCircleLabel.h"
#include "ui/common/VLMCollectionViewCell.h"
#include "ui/common/VLMCollectionViewHeader.h"
#include "ui/common/VLMCustomFlowLayout.h"
#include "ui/common/VLMCustomTriangleView.h"
#include "ui/common/VLMFailedReloadView.h"
#include "ui/main/VLMBottomBar.h"
#include "ui/wifi/VLMNetworkViewController.h"
#include "ui/wifi/VLMSpotEvaluationViewController.h"

namespace scenes {

using namespace plat;

std::shared_ptr<Label> label(const std::string& text, double size, Color color, Rect frame) {
    auto l = std::make_shared<Label>(frame);
    l->setText(text);
    l->setFont(Font::systemFont(size));
    l->setTextColor(color);
    return l;
}

namespace {

// ---------------------------------------------------------------- the controls

Scene gallery() {
    // The controls sit at hand-picked positions on one plain view and need no data source, so keep
    // comes back empty. Nothing is laid out here; that is left to the last step of makeScene.
    auto root = std::make_shared<View>(Screen::bounds());
    root->setBackgroundColor(Color::rgb(238, 238, 238));

    auto bar = std::make_shared<View>(Rect{0, 0, 375, 64});
    bar->setBackgroundColor(Color::rgb(220, 84, 97));
    auto title = std::make_shared<Label>(Rect{36, 27, 303, 30});
    title->setText("城市无线 Velmora");
    title->setTextColor(Color::whiteColor());
    title->setTextAlignment(TextAlignment::Center);
    bar->addSubview(title);
    root->addSubview(bar);

    auto card = std::make_shared<View>(Rect{16, 80, 343, 120});
    card->setBackgroundColor(Color::whiteColor());
    card->layer()->cornerRadius = 6;
    card->layer()->shadowOpacity = 0.3;
    card->layer()->shadowOffset = {0, 2};
    card->layer()->borderWidth = 1;
    card->layer()->borderColor = Color::rgb(209, 209, 209);
    auto text = std::make_shared<Label>(Rect{12, 10, 319, 100});
    AttributedString body("今日空气质量 良 ，适合户外活动。The quick brown fox jumps over the lazy dog.");
    TextAttributes accent;
    accent.foregroundColor = Color::rgb(129, 186, 56);
    accent.font = Font::boldSystemFont(17);
    accent.underline = UnderlineStyle::Single;
    // The range is counted in characters, not bytes: 今日空气质量 takes 0 to 5 and the space is 6, so
    // start 7 with length 1 covers 良 alone. A change to the words before it has to move the start
    // as well.
    body.addAttributes(accent, 7, 1);
    text->setAttributedText(body);
    text->setNumberOfLines(0);
    text->setTextColor(Color::rgb(51, 51, 51));
    card->addSubview(text);
    root->addSubview(card);

    auto button = Button::make();
    button->setFrame({16, 216, 160, 40});
    button->setTitle("登录", ControlStateNormal);
    button->setBackgroundImage(Image::withColor(Color::rgb(220, 84, 97)), ControlStateNormal);
    button->layer()->cornerRadius = 3;
    button->setClipsToBounds(true);
    root->addSubview(button);

    auto toggle = std::make_shared<Switch>(Rect{200, 220, 0, 0});
    toggle->setOn(true);
    root->addSubview(toggle);

    auto slider = std::make_shared<Slider>(Rect{16, 270, 343, 31});
    slider->setValue(0.4);
    root->addSubview(slider);

    auto segments = std::make_shared<SegmentedControl>(std::vector<std::string>{"列表", "地图", "收藏"});
    segments->setFrame({16, 316, 343, 29});
    segments->setSelectedSegmentIndex(1);
    root->addSubview(segments);

    auto field = std::make_shared<TextField>(Rect{16, 360, 343, 40});
    field->borderStyle = TextBorderStyle::RoundedRect;
    field->setPlaceholder("请输入手机号");
    root->addSubview(field);

    auto feedback = std::make_shared<TextView>(Rect{16, 410, 343, 70});
    feedback->placeholder = "请输入您的意见或建议";
    feedback->layer()->cornerRadius = 4;
    root->addSubview(feedback);

    auto progress = std::make_shared<ProgressView>(Rect{16, 496, 343, 2});
    progress->setProgress(0.65);
    root->addSubview(progress);

    auto icon = std::make_shared<ImageView>(Rect{16, 512, 60, 60});
    icon->setImage(Image::named("icon_nav_back"));
    root->addSubview(icon);

    auto ring = ShapeLayer::make();
    ring->setFrame({100, 512, 60, 60});
    // The arc is a full turn that begins at the top, at minus a quarter turn, so strokeEnd
    // measures progress clockwise from there: 0.7 draws 252 of the 360 degrees. Radius 24 plus
    // half the line width of 6 reaches 27, inside the 30 points from the centre to the layer's
    // edge.
    ring->path = BezierPath::arc({30, 30}, 24, -M_PI / 2, 3 * M_PI / 2, true);
    // With no fill colour only the stroked band is painted and the middle stays open.
    ring->fillColor.reset();
    ring->strokeColor = Color::rgb(0, 149, 255);
    ring->lineWidth = 6;
    ring->strokeEnd = 0.7;
    root->layer()->addSublayer(ring);

    auto spinner = std::make_shared<ActivityIndicatorView>(ActivityIndicatorView::Style::Gray);
    spinner->setCenter({200, 542});
    spinner->startAnimating();
    root->addSubview(spinner);

    auto pages = std::make_shared<PageControl>(Rect{0, 600, 375, 37});
    pages->setNumberOfPages(4);
    pages->setCurrentPage(1);
    pages->pageIndicatorTintColor = Color::white(0.7);
    pages->currentPageIndicatorTintColor = Color::rgb(220, 84, 97);
    root->addSubview(pages);
    return {root, {}};
}

// ---------------------------------------------------------------- table

struct SettingsRows : TableViewDataSource, TableViewDelegate {
    struct Row {
        std::string title, detail;
        TableViewCellStyle style;
        TableViewCellAccessoryType accessory;
    };
    // Pairs of a header title and its rows, which the methods below index directly with the
    // section and row they are given. The place of Velmora-Free, section 1 row 1, is also written
    // into cellForRowAtIndexPath, so moving that row means changing the test there.
    std::vector<std::pair<std::string, std::vector<Row>>> sections{
        {"账户",
         {{"手机号", "138****0000", TableViewCellStyle::Value1,
           TableViewCellAccessoryType::DisclosureIndicator},
          {"设备管理", "2 台设备", TableViewCellStyle::Value1,
           TableViewCellAccessoryType::DisclosureIndicator},
          {"安全信息", "", TableViewCellStyle::Default, TableViewCellAccessoryType::DisclosureIndicator}}},
        {"网络",
         {{"自动连接", "连接城市无线时自动登录", TableViewCellStyle::Subtitle,
           TableViewCellAccessoryType::Checkmark},
          {"Velmora-Free", "信号强 · 已连接", TableViewCellStyle::Subtitle,
           TableViewCellAccessoryType::None}}},
        {"关于",
         {{"版本", "3.2.0", TableViewCellStyle::Value1, TableViewCellAccessoryType::None},
          {"意见反馈", "", TableViewCellStyle::Default, TableViewCellAccessoryType::DisclosureIndicator}}},
    };
    int numberOfSectionsInTableView(TableView&) override { return int(sections.size()); }
    int numberOfRowsInSection(TableView&, int s) override {
        return int(sections[std::size_t(s)].second.size());
    }
    std::optional<std::string> titleForHeaderInSection(TableView&, int s) override {
        return sections[std::size_t(s)].first;
    }
    // Subtitle rows stack two lines of text and get 56 points, other styles 44. The first section
    // is thus 3 × 44 = 132 points of rows, the second 2 × 56 = 112.
    double heightForRowAtIndexPath(TableView&, const IndexPath& p) override {
        return sections[std::size_t(p.section)].second[std::size_t(p.row)].style ==
                       TableViewCellStyle::Subtitle
                   ? 56
                   : 44;
    }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, const IndexPath& p) override {
        auto& row = sections[std::size_t(p.section)].second[std::size_t(p.row)];
        // A new cell is made at each call instead of taking a used one. The style is fixed when a
        // cell is constructed and differs from row to row, and there are just seven rows.
        auto cell = std::make_shared<TableViewCell>(row.style, "row");
        cell->textLabel()->setText(row.title);
        // A cell style may come without a detail label, hence the test. The rows of Default style
        // have an empty detail, so no text is lost when the label is absent.
        if (cell->detailTextLabel()) cell->detailTextLabel()->setText(row.detail);
        cell->setAccessoryType(row.accessory);
        // The connected hotspot gets a switch as its accessory view, which is why its accessory
        // type in the list is None, and a plain 28-point blue square in place of an icon.
        if (p.section == 1 && p.row == 1) {
            auto toggle = std::make_shared<Switch>(Rect{0, 0, 0, 0});
            toggle->setOn(true);
            cell->setAccessoryView(toggle);
            cell->imageView()->setImage(Image::withColor(Color::rgb(0, 149, 255), {28, 28}));
        }
        return cell;
    }
};

// The titles are pushed in order, so the last one is the current item and those before it lie
// beneath as the way back: {"首页", "个人中心"} shows 个人中心 on top of 首页. One title gives a bar with
// nothing to go back to.
std::shared_ptr<NavigationBar> redBar(const std::vector<std::string>& titles) {
    auto bar = std::make_shared<NavigationBar>(Rect{0, 0, 375, NavigationBar::kHeight});
    bar->setBarTintColor(Color::rgb(220, 84, 97));
    bar->translucent = false;
    bar->tintColor = Color::whiteColor();
    bar->titleColor = Color::whiteColor();
    for (auto& t : titles) bar->pushNavigationItem(std::make_shared<NavigationItem>(t));
    return bar;
}

Scene tableScreen() {
    auto root = std::make_shared<View>(Screen::bounds());
    auto table = std::make_shared<TableView>(Rect{0, 64, 375, 603}, TableViewStyle::Grouped);
    // One object answers as both data source and delegate. This local pointer and the entry in
    // keep are what hold it, since the table does not.
    auto rows = std::make_shared<SettingsRows>();
    table->setDataSource(rows);
    table->setDelegate(rows);
    root->addSubview(table);
    root->addSubview(redBar({"首页", "个人中心"}));
    root->layoutIfNeeded();
    // Selects 设备管理, the second row of the first section, once the table has been laid out. No
    // animation and no scrolling, so the highlight is there at once and the rows stay where they
    // are.
    table->selectRowAtIndexPath(IndexPath{0, 1}, false, TableViewScrollPosition::None);
    return {root, {rows}};
}

// ---------------------------------------------------------------- collection

// Tiles of whole thirds of the width in rows, a band over each section.
class TileLayout : public CollectionViewLayout {
public:
    std::vector<CollectionViewLayoutAttributes> all;
    // Widths in thirds, one list for each section. This layout never asks the data source for
    // counts, so the lists must keep the same shape as Tiles::names, now six and five entries; an
    // extra entry here would ask Tiles for a name past the end of its list. A span must not exceed
    // 3.
    std::vector<std::vector<int>> spans{{2, 1, 1, 1, 1, 3}, {1, 1, 1, 1, 2}};
    double height = 0;
    void prepareLayout() override {
        // The layout can be prepared more than once, and without this the frames of the earlier
        // pass would be returned again beside the new ones.
        all.clear();
        // A third of 375 is 125. Section 0 has its header at 0 and rows at 36, 146 and 256, which
        // hold the spans 2+1, 1+1+1 and 3; section 1 has its header at 366 and rows at 402 and
        // 512. The total is 622, so the view of 603 points can scroll by 19.
        double unit = 125, y = 0;
        for (int s = 0; s < int(spans.size()); ++s) {
            auto h = CollectionViewLayoutAttributes::forSupplementaryView(kCollectionElementKindSectionHeader,
                                                                          {s, 0});
            h.frame = {0, y, 375, 36};
            all.push_back(h);
            y += 36;
            double x = 0;
            for (int i = 0; i < int(spans[std::size_t(s)].size()); ++i) {
                double w = unit * spans[std::size_t(s)][std::size_t(i)];
                // A tile that does not fit moves to the next row before it is placed. The half
                // point of slack lets a row that adds up to exactly 375 stay whole even if the sum
                // is slightly off.
                if (x + w > 375.5) {
                    x = 0;
                    y += 110;
                }
                auto a = CollectionViewLayoutAttributes::forCell({s, i});
                a.frame = {x, y, w, 110};
                all.push_back(a);
                x += w;
            }
            // Wrapping adds the height of the row being left, so the last row of the section is
            // still uncounted and is added here.
            y += 110;
        }
        height = y;
    }
    Size collectionViewContentSize() const override { return {375, height}; }
    std::vector<CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(
        const Rect& r) const override {
        std::vector<CollectionViewLayoutAttributes> out;
        // A plain scan over everything is enough for two headers and eleven tiles. It relies on
        // prepareLayout having filled the list.
        for (auto& a : all)
            if (a.frame.intersects(r)) out.push_back(a);
        return out;
    }
};

struct Tiles : CollectionViewDataSource, CollectionViewDelegate {
    std::vector<std::vector<std::string>> names{{"实时公交", "天气", "空气", "路况", "停车", "城市热点地图"},
                                                {"股票", "汇率", "黄金", "基金", "理财资讯"}};
    std::vector<Color> colors{Color::rgb(220, 84, 97), Color::rgb(0, 149, 255), Color::rgb(129, 186, 56),
                              Color::rgb(255, 159, 0), Color::rgb(142, 68, 173)};
    int numberOfSectionsInCollectionView(CollectionView&) override { return int(names.size()); }
    int numberOfItemsInSection(CollectionView&, int s) override { return int(names[std::size_t(s)].size()); }
    std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView& cv,
                                                               const IndexPath& p) override {
        auto cell = cv.dequeueReusableCell("tile", p);
        // Positions below are computed from the size the cell has at this moment, so it must
        // already have its frame from the layout. The dot starts at 42.5 in a tile 125 wide and at
        // 105 in one 250 wide.
        Rect b = cell->bounds();
        // A reused cell still carries the views of its former tile. The loop walks a copy of the
        // list, because removing a view changes the list that is being walked.
        for (auto& v : std::vector<std::shared_ptr<View>>(cell->contentView()->subviews()))
            v->removeFromSuperview();
        cell->setBackgroundColor(Color::whiteColor());
        auto dot = std::make_shared<View>(Rect{b.width() / 2 - 20, 22, 40, 40});
        // The colour follows the row and starts over after five, so the sixth tile of the first
        // section has the same red as the first.
        dot->setBackgroundColor(colors[std::size_t(p.row) % colors.size()]);
        dot->layer()->cornerRadius = 20;
        cell->contentView()->addSubview(dot);
        auto name = label(names[std::size_t(p.section)][std::size_t(p.row)], 14, Color::rgb(51, 51, 51),
                          {0, 70, b.width(), 24});
        name->setTextAlignment(TextAlignment::Center);
        cell->contentView()->addSubview(name);
        // Lines are drawn on the right and bottom edges only; neighbours would otherwise put two
        // lines side by side at each shared edge.
        auto right = std::make_shared<View>(Rect{b.width() - 0.5, 0, 0.5, b.height()});
        auto bottom = std::make_shared<View>(Rect{0, b.height() - 0.5, b.width(), 0.5});
        for (auto& line : {right, bottom}) {
            line->setBackgroundColor(Color::rgb(209, 209, 209));
            cell->contentView()->addSubview(line);
        }
        return cell;
    }
    std::shared_ptr<CollectionReusableView> viewForSupplementaryElementOfKind(CollectionView& cv,
                                                                              const std::string& kind,
                                                                              const IndexPath& p) override {
        auto header = cv.dequeueReusableSupplementaryView(kind, "header", p);
        header->setBackgroundColor(Color::rgb(238, 238, 238));
        for (auto& v : std::vector<std::shared_ptr<View>>(header->subviews())) v->removeFromSuperview();
        auto title = std::make_shared<Label>(Rect{12, 8, 300, 22});
        title->setText(p.section == 0 ? "城市生活" : "财经");
        title->setFont(Font::boldSystemFont(15));
        title->setTextColor(Color::rgb(102, 102, 102));
        header->addSubview(title);
        return header;
    }
};

Scene collectionScreen() {
    auto root = std::make_shared<View>(Screen::bounds());
    auto cv = std::make_shared<CollectionView>(Rect{0, 64, 375, 603}, std::make_shared<TileLayout>());
    cv->setBackgroundColor(Color::rgb(238, 238, 238));
    // The names "tile" and "header" must be those that Tiles asks for, and they have to be
    // registered before layoutIfNeeded makes the view fetch its first cells.
    cv->registerCell("tile", [] { return std::make_shared<CollectionViewCell>(); });
    cv->registerSupplementaryView(kCollectionElementKindSectionHeader, "header",
                                  [] { return std::make_shared<CollectionReusableView>(); });
    auto tiles = std::make_shared<Tiles>();
    cv->setDataSource(tiles);
    cv->setDelegate(tiles);
    root->addSubview(cv);
    auto bar = redBar({"城市"});
    root->addSubview(bar);
    root->layoutIfNeeded();
    return {root, {tiles}};
}

// ---------------------------------------------------------------- the shell's gallery

class CardGrid : public CollectionViewDataSource, public VLMCustomFlowlayoutDelegate {
public:
    // A card keeps its size for the layout, in item, next to the text and colour for the cell.
    // Both sides read the same list, so counts and sizes cannot drift apart as they could between
    // TileLayout and Tiles.
    struct Card {
        std::shared_ptr<VLMCollectionItem> item;
        std::string title, value;
        Color accent;
    };
    std::vector<std::vector<Card>> sections;

    int numberOfSectionsInCollectionView(CollectionView&) override {
        return static_cast<int>(sections.size());
    }
    int numberOfItemsInSection(CollectionView&, int s) override {
        return static_cast<int>(sections[s].size());
    }
    std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView& view,
                                                               const IndexPath& path) override {
        // The cast relies on shellCards registering a VLMCollectionViewCell under "card".
        // Registering another type there would give a null pointer here.
        auto cell = std::dynamic_pointer_cast<VLMCollectionViewCell>(view.dequeueReusableCell("card", path));
        const Card& card = sections[path.section][path.item()];
        auto content = cell->contentView();
        // Tag 7 marks the two labels this method adds. Only those are taken out of a reused cell,
        // so views that came with the nib stay; a view in the nib must therefore not use the same
        // tag.
        for (auto sub : std::vector<std::shared_ptr<View>>(content->subviews()))
            if (sub->tag == 7) sub->removeFromSuperview();
        auto title = label(card.title, 13, paletteGrayTextColor(), {12, 12, 200, 20});
        auto value = label(card.value, 24, card.accent, {12, 40, 240, 34});
        title->tag = value->tag = 7;
        content->addSubview(title);
        content->addSubview(value);
        cell->setBackgroundColor(paletteWhiteColor());
        cell->setBorder(10);
        return cell;
    }
    std::shared_ptr<CollectionReusableView> viewForSupplementaryElementOfKind(
        CollectionView& view, const std::string& kind, const IndexPath& path) override {
        auto header =
            view.dequeueReusableSupplementaryView(kind, VLMCollectionViewHeader::kReuseIdentifier, path);
        // Headers are cleared completely, not by tag, so anything the header class put in directly
        // goes too and only the label below remains.
        for (auto sub : std::vector<std::shared_ptr<View>>(header->subviews())) sub->removeFromSuperview();
        header->addSubview(
            label(path.section == 0 ? "今日城市" : "生活服务", 14, paletteGrayTextColor(), {12, 0, 300, 36}));
        return header;
    }
    std::shared_ptr<VLMCollectionItem> collectionItemAtIndexPath(const IndexPath& path) override {
        return sections[path.section][path.item()].item;
    }
    // Equal to the height of the label that the header method adds, so the two should change
    // together. Footers get no height because no footer view is registered.
    double headerHeightForSection(long) override { return 36; }
    double footerHeightForSection(long) override { return 0; }
};

Scene shellCards() {
    auto grid = std::make_shared<CardGrid>();
    auto units = [](double w, double h) { return std::make_shared<VLMCollectionItem>(w, h); };
    grid->sections = {
        {{units(2, 1), "天气", "晴 23°", paletteOrangeColor()},
         {units(1, 1), "空气", "良 68", paletteGreenColor()},
         {units(1, 1), "油价", "7.85", paletteThemeRedColor()},
         {units(1, 1), "指数", "3012.5", paletteThemeRedColor()},
         {units(1, 1), "路况", "畅通", paletteBlueColor()}},
        {{units(3, 1), "停车场", "空位 128", paletteIndigoColor()},
         {units(1, 1), "彩票", "07 12 19", paletteVioletColor()},
         {units(2, 1), "水质", "II 类", paletteBlueColor()}},
    };
    auto layout = std::make_shared<VLMCustomFlowLayout>();
    // The grid serves twice: the layout asks it for item sizes and header heights, the view for
    // counts and cells. Its sections are filled above, before either can ask.
    layout->delegate = grid;
    auto view = std::make_shared<CollectionView>(Screen::bounds(), layout);
    view->setBackgroundColor(paletteBackgroundGrayColor());
    view->registerCell("card", [] { return VLMCollectionViewCell::loadFromNib<VLMCollectionViewCell>(); });
    view->registerSupplementaryView(kCollectionElementKindSectionHeader,
                                    VLMCollectionViewHeader::kReuseIdentifier,
                                    [] { return std::make_shared<VLMCollectionViewHeader>(); });
    // The view gets only a weak pointer, so the grid lives through the local variable and then
    // through keep.
    view->setDataSource(std::weak_ptr<CollectionViewDataSource>(grid));
    view->reloadData();
    // Work posted to the main loop so far, by the reload or by anyone else, runs now, so that the
    // layout below works on the settled state. A caller must expect its own pending tasks to run
    // in here as well.
    RunLoop::main().runPending();
    view->layoutIfNeeded();
    return {view, {grid}};
}

// Curves through one set of chart points, one builder per colour.
class CurvesView : public View {
public:
    using View::View;
    void draw(GraphicsContext& context, const Rect& rect) override {
        View::draw(context, rect);
        // Given in the view's own coordinates, inside its 375 by 190 points. All four builders get
        // the same points, so any difference between the curves comes from the builder.
        const std::vector<Point> points = {{20, 150}, {80, 60}, {140, 110}, {200, 40}, {260, 130}, {340, 70}};
        const std::vector<std::pair<BezierPath, Color>> curves = {
            {linePathWithPoints(points), paletteLightGrayColor()},
            {quadCurvedPathWithPoints(points), paletteOrangeColor()},
            {cubicCurvedPathWithPoints(points), paletteIndigoColor()},
            {smoothCubicCurvedPathWithPoints(points), paletteThemeRedColor()},
        };
        // Each pair is copied, since the list is const and the line width has to be set on the
        // path. Later curves are painted over earlier ones, which leaves the red one on top.
        for (auto [path, color] : curves) {
            path.lineWidth = 2;
            context.setStrokeColor(color);
            context.strokePath(path);
        }
    }
};

Scene shellWidgets() {
    auto board = std::make_shared<View>(Screen::bounds());
    board->setBackgroundColor(paletteWhiteColor());
    for (long kind = 0; kind <= 4; ++kind) {
        // Steps of 72 leave gaps of 8 between the buttons; the last, kind 4, runs from 298 to 362
        // and still fits the width.
        auto button = std::make_shared<Button>(Rect{10 + 72.0 * kind, 10, 64, 32});
        button->setTitle("按钮 " + std::to_string(kind), ControlStateNormal);
        styleButtonWithKind(*button, kind);
        board->addSubview(button);
    }
    const std::vector<Color> swatches = {
        paletteThemeRedColor(),      paletteLightRedColor(),   paletteOrangeColor(),
        paletteAmberColor(),         paletteYellowColor(),     paletteCreamColor(),
        paletteGreenColor(),         paletteChartGreenColor(), paletteBlueColor(),
        paletteIndigoColor(),        paletteVioletColor(),     paletteSlateColor(),
        paletteDarkSlateColor(),     paletteDarkTextColor(),   paletteGrayTextColor(),
        paletteLightTextColor(),     paletteLightGrayColor(),  paletteBorderGrayColor(),
        paletteBackgroundGrayColor()};
    for (std::size_t i = 0; i < swatches.size(); ++i) {
        // Ten swatches to a row, with whole-number division choosing the row: number 13 lands at x
        // = 10 + 36 × 3 = 118 and y = 52 + 36 = 88. The nineteen colours fill two rows that end at
        // 120, above the check boxes.
        auto swatch = std::make_shared<View>(Rect{10 + 36.0 * (i % 10), 52 + 36.0 * (i / 10), 32, 32});
        swatch->setBackgroundColor(swatches[i]);
        board->addSubview(swatch);
    }
    auto unticked = VLMCheckBox::make("不再提示");
    unticked->setCenter({70, 150});
    auto ticked = VLMCheckBox::make("已选中");
    ticked->checkBox->setSelected(true);
    ticked->setCenter({200, 150});
    board->addSubview(unticked);
    board->addSubview(ticked);
    const std::vector<std::string> balls = {"03", "11", "17", "22", "28", "31", "07", "12"};
    for (std::size_t i = 0; i < balls.size(); ++i) {
        auto ball = std::make_shared<VLMCircleLabel>(Rect{10 + 40.0 * i, 175, 32, 32});
        ball->setText(balls[i]);
        ball->setTextAlignment(TextAlignment::Center);
        ball->setFont(Font::systemFont(14));
        // The first six balls are red and the last two blue. The same colour goes to the digits
        // and to roundedColor.
        const Color c = i < 6 ? paletteThemeRedColor() : paletteBlueColor();
        ball->setTextColor(c);
        ball->roundedColor = c;
        board->addSubview(ball);
    }
    auto triangle = std::make_shared<VLMCustomTriangleView>(Rect{330, 175, 40, 20});
    triangle->color = paletteThemeRedColor();
    board->addSubview(triangle);
    auto reload = VLMFailedReloadView::make();
    reload->setCenter({187.5, 260});
    board->addSubview(reload);
    auto tile = VLMAppShortCutCollectionViewCell::loadFromNib();
    VLMCollectionItemShortCut item(1, 1);
    item.imageName = "icon_app_weixin";
    item.appName = "地铁";
    tile->updateWithItem(item);
    tile->setBorder(15);
    tile->setFrame({10, 320, 125, 137});
    board->addSubview(tile);
    board->addSubview(std::make_shared<CurvesView>(Rect{0, 470, 375, 190}));
    board->layoutIfNeeded();
    return {board, {}};
}

// ---------------------------------------------------------------- the Wi-Fi screens

// Shows every view at its final place: the picture is taken before any animation has run.
void settleAnimations(View& view) {
    // Without its animations a layer shows the values it was last given. The walk covers the views
    // that exist now, so it belongs after the layout, which can still create cells and other
    // subviews.
    view.layer()->removeAllAnimations();
    for (const auto& sub : view.subviews()) settleAnimations(*sub);
}

// The network tab as the main screen shows it: under its navigation bar, above the bottom bar.
Scene networkTab(bool connected) {
    auto& network = NetworkStatus::sharedInstance();
    // Off Wi-Fi while it loads, so that it sends no probe.
    network.setOverride({kReachabilityCellular, std::nullopt, ""});
    auto tab = std::make_shared<VLMNetworkViewController>();
    auto stack = std::make_shared<NavigationController>(tab);
    auto root = std::make_shared<View>(Screen::bounds());
    // Asking for the stack's view here makes it load while the override still says cellular. The
    // switch to Wi-Fi has to stay below this point.
    stack->view()->setFrame(root->bounds());
    root->addSubview(stack->view());
    auto bar = VLMBottomBar::make();
    bar->setFrame({0, Screen::kHeight - VLMBottomBar::kHeight, Screen::kWidth, VLMBottomBar::kHeight});
    bar->onButtonPressed(*bar->networkButton);
    root->addSubview(bar);
    network.setOverride({kReachabilityWifi, std::string("Velmora"), "10.1.2.3"});
    // The tab is told its state directly instead of finding it out. This comes after the override,
    // so that the state asked for is the last one applied.
    if (connected)
        tab->updateWithWifiState(VLMWifiState::Online);
    else
        tab->updateWithChecking();
    root->layoutIfNeeded();
    settleAnimations(*root);
    // The root holds only the views of the two controllers, so the controllers themselves go into
    // keep.
    return {root, {tab, stack}};
}

// The survey over the network tab: three stars, two reasons and the free-text one ticked, a comment.
Scene survey() {
    auto& getter = VLMEvaluationDataGetter::sharedInstance();
    getter.siteName = "望澜广场站";
    getter.siteCode = "PS-0101";
    getter.loginTime = "2026-03-01 18:20";
    getter.latitude = 27.2323;
    getter.longitude = 131.4691;
    // The shared getter is filled before the survey controller is made, so the controller finds
    // the site and the reasons in place.
    getter.reasonArray = std::vector<std::string>{"信号弱", "网速慢", "经常掉线", "无法登录"};
    Scene under = networkTab(true);
    auto survey = std::make_shared<VLMSpotEvaluationViewController>();
    survey->view()->setFrame(under.root->bounds());
    under.root->addSubview(survey->view());
    survey->initLeftBgView();
    // The panel's alpha and the dimmed background are set straight to their end values. Black at
    // 0.75 lets the network tab show faintly through.
    survey->leftBgView->setAlpha(1);
    survey->view()->setBackgroundColor(Color::blackColor().withAlpha(0.75));
    // The rating is given twice, to the star view and to the controller, and the two numbers must
    // agree.
    survey->starsCell()->rateView->setRate(3);
    survey->didChangedRate(3);
    // Boxes are found by their text, so renaming a reason in reasonArray above without changing it
    // here simply leaves that box unticked. 其他 is not in that array; it is the free-text choice,
    // which the controller is told about separately below.
    for (const auto& box : survey->reasonsCell()->checkBoxView->checkboxes)
        if (box->text() == "信号弱" || box->text() == "经常掉线" || box->text() == "其他")
            box->setChecked(true);
    survey->didChangedOtherStatus(true);
    survey->commentCell()->commentView->setText("晚上八点以后网速很慢");
    survey->commitCell()->notBotherCheckBox->setChecked(true);
    under.root->layoutIfNeeded();
    survey->tableView->layoutIfNeeded();
    // networkTab settled its own views before the survey was added, so the whole tree is gone
    // through again.
    settleAnimations(*under.root);
    under.keep.push_back(survey);
    return under;
}

}  // namespace

// Names are matched exactly, case included. An unknown name leaves the scene as it was
// constructed, with a null root and an empty keep, which the test before the final layout allows
// for.
Scene makeScene(const std::string& name) {
    Scene scene;
    if (name == "gallery")
        scene = gallery();
    else if (name == "table")
        scene = tableScreen();
    else if (name == "collection")
        scene = collectionScreen();
    else if (name == "shell-cards")
        scene = shellCards();
    else if (name == "shell-widgets")
        scene = shellWidgets();
    else if (name == "network-connected")
        scene = networkTab(true);
    else if (name == "network-checking")
        scene = networkTab(false);
    else if (name == "survey")
        scene = survey();
    if (scene.root) scene.root->layoutIfNeeded();
    return scene;
}

}  // namespace scenes
