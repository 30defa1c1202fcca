// Writes a PNG of a gallery of the platform's views, so that people can look at how they draw.
// Usage: velmora-snapshot [output.png]           the controls
//        velmora-snapshot table [output.png]     a grouped table under a navigation bar
//        velmora-snapshot collection [output.png] a grid of tiles in sections
#include <cstdio>
#include <string>

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Indicators.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

using namespace plat;

namespace {

std::shared_ptr<View> gallery() {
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
    ring->path = BezierPath::arc({30, 30}, 24, -M_PI / 2, 3 * M_PI / 2, true);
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
    return root;
}

// ---------------------------------------------------------------- table

struct SettingsRows : TableViewDataSource, TableViewDelegate {
    struct Row {
        std::string title, detail;
        TableViewCellStyle style;
        TableViewCellAccessoryType accessory;
    };
    std::vector<std::pair<std::string, std::vector<Row>>> sections{
        {"账户", {{"手机号", "138****0000", TableViewCellStyle::Value1, TableViewCellAccessoryType::DisclosureIndicator},
                  {"设备管理", "2 台设备", TableViewCellStyle::Value1, TableViewCellAccessoryType::DisclosureIndicator},
                  {"安全信息", "", TableViewCellStyle::Default, TableViewCellAccessoryType::DisclosureIndicator}}},
        {"网络", {{"自动连接", "连接城市无线时自动登录", TableViewCellStyle::Subtitle, TableViewCellAccessoryType::Checkmark},
                  {"Velmora-Free", "信号强 · 已连接", TableViewCellStyle::Subtitle, TableViewCellAccessoryType::None}}},
        {"关于", {{"版本", "3.2.0", TableViewCellStyle::Value1, TableViewCellAccessoryType::None},
                  {"意见反馈", "", TableViewCellStyle::Default, TableViewCellAccessoryType::DisclosureIndicator}}},
    };
    int numberOfSectionsInTableView(TableView&) override { return int(sections.size()); }
    int numberOfRowsInSection(TableView&, int s) override { return int(sections[std::size_t(s)].second.size()); }
    std::optional<std::string> titleForHeaderInSection(TableView&, int s) override { return sections[std::size_t(s)].first; }
    double heightForRowAtIndexPath(TableView&, const IndexPath& p) override {
        return sections[std::size_t(p.section)].second[std::size_t(p.row)].style == TableViewCellStyle::Subtitle ? 56 : 44;
    }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, const IndexPath& p) override {
        auto& row = sections[std::size_t(p.section)].second[std::size_t(p.row)];
        auto cell = std::make_shared<TableViewCell>(row.style, "row");
        cell->textLabel()->setText(row.title);
        if (cell->detailTextLabel()) cell->detailTextLabel()->setText(row.detail);
        cell->setAccessoryType(row.accessory);
        if (p.section == 1 && p.row == 1) {
            auto toggle = std::make_shared<Switch>(Rect{0, 0, 0, 0});
            toggle->setOn(true);
            cell->setAccessoryView(toggle);
            cell->imageView()->setImage(Image::withColor(Color::rgb(0, 149, 255), {28, 28}));
        }
        return cell;
    }
};

std::shared_ptr<View> tableScreen(std::shared_ptr<SettingsRows>& rows) {
    auto root = std::make_shared<View>(Screen::bounds());
    auto table = std::make_shared<TableView>(Rect{0, 64, 375, 603}, TableViewStyle::Grouped);
    rows = std::make_shared<SettingsRows>();
    table->setDataSource(rows);
    table->setDelegate(rows);
    root->addSubview(table);
    auto bar = std::make_shared<NavigationBar>(Rect{0, 0, 375, NavigationBar::kHeight});
    bar->setBarTintColor(Color::rgb(220, 84, 97));
    bar->translucent = false;
    bar->tintColor = Color::whiteColor();
    bar->titleColor = Color::whiteColor();
    bar->pushNavigationItem(std::make_shared<NavigationItem>("首页"));
    bar->pushNavigationItem(std::make_shared<NavigationItem>("个人中心"));
    root->addSubview(bar);
    root->layoutIfNeeded();
    table->selectRowAtIndexPath(IndexPath{0, 1}, false, TableViewScrollPosition::None);
    return root;
}

// ---------------------------------------------------------------- collection

// Tiles of whole thirds of the width in rows, a band over each section.
class TileLayout : public CollectionViewLayout {
public:
    std::vector<CollectionViewLayoutAttributes> all;
    std::vector<std::vector<int>> spans{{2, 1, 1, 1, 1, 3}, {1, 1, 1, 1, 2}};
    double height = 0;
    void prepareLayout() override {
        all.clear();
        double unit = 125, y = 0;
        for (int s = 0; s < int(spans.size()); ++s) {
            auto h = CollectionViewLayoutAttributes::forSupplementaryView(kCollectionElementKindSectionHeader, {s, 0});
            h.frame = {0, y, 375, 36};
            all.push_back(h);
            y += 36;
            double x = 0;
            for (int i = 0; i < int(spans[std::size_t(s)].size()); ++i) {
                double w = unit * spans[std::size_t(s)][std::size_t(i)];
                if (x + w > 375.5) { x = 0; y += 110; }
                auto a = CollectionViewLayoutAttributes::forCell({s, i});
                a.frame = {x, y, w, 110};
                all.push_back(a);
                x += w;
            }
            y += 110;
        }
        height = y;
    }
    Size collectionViewContentSize() const override { return {375, height}; }
    std::vector<CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(const Rect& r) const override {
        std::vector<CollectionViewLayoutAttributes> out;
        for (auto& a : all) if (a.frame.intersects(r)) out.push_back(a);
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
    std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView& cv, const IndexPath& p) override {
        auto cell = cv.dequeueReusableCell("tile", p);
        Rect b = cell->bounds();
        for (auto& v : std::vector<std::shared_ptr<View>>(cell->contentView()->subviews())) v->removeFromSuperview();
        cell->setBackgroundColor(Color::whiteColor());
        auto dot = std::make_shared<View>(Rect{b.width() / 2 - 20, 22, 40, 40});
        dot->setBackgroundColor(colors[std::size_t(p.row) % colors.size()]);
        dot->layer()->cornerRadius = 20;
        cell->contentView()->addSubview(dot);
        auto label = std::make_shared<Label>(Rect{0, 70, b.width(), 24});
        label->setText(names[std::size_t(p.section)][std::size_t(p.row)]);
        label->setFont(Font::systemFont(14));
        label->setTextColor(Color::rgb(51, 51, 51));
        label->setTextAlignment(TextAlignment::Center);
        cell->contentView()->addSubview(label);
        auto right = std::make_shared<View>(Rect{b.width() - 0.5, 0, 0.5, b.height()});
        auto bottom = std::make_shared<View>(Rect{0, b.height() - 0.5, b.width(), 0.5});
        for (auto& line : {right, bottom}) {
            line->setBackgroundColor(Color::rgb(209, 209, 209));
            cell->contentView()->addSubview(line);
        }
        return cell;
    }
    std::shared_ptr<CollectionReusableView> viewForSupplementaryElementOfKind(CollectionView& cv, const std::string& kind,
                                                                             const IndexPath& p) override {
        auto header = cv.dequeueReusableSupplementaryView(kind, "header", p);
        header->setBackgroundColor(Color::rgb(238, 238, 238));
        auto label = std::make_shared<Label>(Rect{12, 8, 300, 22});
        label->setText(p.section == 0 ? "城市生活" : "财经");
        label->setFont(Font::boldSystemFont(15));
        label->setTextColor(Color::rgb(102, 102, 102));
        for (auto& v : std::vector<std::shared_ptr<View>>(header->subviews())) v->removeFromSuperview();
        header->addSubview(label);
        return header;
    }
};

std::shared_ptr<View> collectionScreen(std::shared_ptr<Tiles>& tiles) {
    auto root = std::make_shared<View>(Screen::bounds());
    auto cv = std::make_shared<CollectionView>(Rect{0, 64, 375, 603}, std::make_shared<TileLayout>());
    cv->setBackgroundColor(Color::rgb(238, 238, 238));
    cv->registerCell("tile", [] { return std::make_shared<CollectionViewCell>(); });
    cv->registerSupplementaryView(kCollectionElementKindSectionHeader, "header",
                                  [] { return std::make_shared<CollectionReusableView>(); });
    tiles = std::make_shared<Tiles>();
    cv->setDataSource(tiles);
    cv->setDelegate(tiles);
    root->addSubview(cv);
    auto bar = std::make_shared<NavigationBar>(Rect{0, 0, 375, NavigationBar::kHeight});
    bar->setBarTintColor(Color::rgb(220, 84, 97));
    bar->translucent = false;
    bar->titleColor = Color::whiteColor();
    bar->pushNavigationItem(std::make_shared<NavigationItem>("城市"));
    root->addSubview(bar);
    root->layoutIfNeeded();
    return root;
}

}  // namespace

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    std::shared_ptr<SettingsRows> rows;
    std::shared_ptr<Tiles> tiles;
    std::shared_ptr<View> root;
    if (mode == "table" || mode == "collection") {
        --argc;
        ++argv;
        root = mode == "table" ? tableScreen(rows) : collectionScreen(tiles);
    } else {
        root = gallery();
    }
    std::string out = argc > 1 ? argv[1] : "velmora-snapshot.png";
    if (!writeSnapshotPNG(*root, out)) {
        std::fprintf(stderr, "velmora-snapshot: cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("%s\n", out.c_str());
    return 0;
}
