/*
 * Shows a table with one row of films above a list of articles, both read from shared data getters
 * and not from copies held by the page. The refresh header drives the loading: its block calls
 * updateValue, which asks both getters, reloads the table as each answers and ends the refresh
 * after the second. Appearing on screen starts the same path when the last refresh is old enough.
 * Since the article list can change between two table calls, the row is checked against it
 * wherever an article is read. Article rows compute their own height and frames from one set of
 * constants, which must agree.
 */
#include "ui/portal/VLMShenghuoViewController.h"

#include "module/portal/VLMDistrictPaths.h"
#include "module/portal/VLMMovieDataGetter.h"
#include "module/statistics/TLStatistics.h"
#include "module/statistics/UsageReport.h"
#include "platform/core/DispatchQueue.h"
#include "platform/core/SharedInstance.h"
#include "platform/core/WeakSelf.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Screen.h"
#include "platform/graphics/Text.h"
#include "platform/text/Localization.h"
#include "platform/ui/Layer.h"
#include "ui/common/Palette.h"
#include "ui/common/VLMViewHelpers.h"
#include "ui/common/VLMWebContentViewController.h"
#include "ui/portal/VLMHotMovieViews.h"

namespace {

// The constants of the row's interface file.
constexpr double kTop = 8, kLeft = 8, kRight = 8, kAspect = 2.5, kGapOne = 8, kGapTwo = 4;
// kPictureFactor is 1 / kAspect (1 / 2.5 = 0.4): cellHeight multiplies by the one and
// layoutSubviews divides by the other, so they have to change together. kTitleExtra likewise
// matches kGapTwo.
constexpr double kPictureFactor = 0.4, kPictureExtra = 33, kTitleExtra = 4, kTitleInset = 90;
constexpr double kLogoSize = 36, kTagHeight = 22, kSummaryHeight = 24;
constexpr double kTitleFontSize = 17;

// The article cells read the feed the page shows.
const std::optional<std::vector<VLMArticleInfo>>& articles() {
    return VLMShenghuoDataGetter::sharedInstance().articles;
}

std::size_t articleCount() {
    // A feed that has not been loaded counts as no rows, so callers need no separate check for it.
    return articles() ? articles()->size() : 0;
}

}  // namespace

// ---- the tag --------------------------------------------------------------------------------------

plat::Color vlm_tagColor(std::int64_t color) {
    // Takes red, green and blue from the low 24 bits: 0xFF8000 gives 255, 128 and 0, that is 1.0,
    // about 0.5 and 0. Higher bits are dropped and the result is opaque.
    return plat::Color::rgba(static_cast<double>((color >> 16) & 0xFF) / 255.0,
                             static_cast<double>((color >> 8) & 0xFF) / 255.0,
                             static_cast<double>(color & 0xFF) / 255.0, 1.0);
}

VLMCustomTagView::VLMCustomTagView() {
    // The clear background lets the picture show through where the curved edge leaves the
    // rectangle unfilled.
    setBackgroundColor(plat::Color::clearColor());
}

void VLMCustomTagView::setColor(const std::optional<plat::Color>& color) {
    color_ = color;
    // The colour appears only in what draw paints, so a change needs a repaint. Without a colour
    // draw leaves the view empty.
    setNeedsDisplay();
}

void VLMCustomTagView::draw(plat::GraphicsContext& context, const plat::Rect& rect) {
    plat::View::draw(context, rect);
    if (!color_) return;
    const double w = bounds().width(), h = bounds().height();
    context.save();
    plat::BezierPath path;
    path.moveTo({0, 0});
    path.addLineTo({w, 0});
    // The right edge bends inwards. The curve goes half way to its control point, so at mid-height
    // the edge lies kCurveDepth / 2 left of the corners.
    path.addQuadCurveTo({w, h}, {w - kCurveDepth, h * 0.5});
    path.addLineTo({0, h});
    path.closePath();
    context.setFillColor(*color_);
    context.fillPath(path);
    context.restore();
}

// ---- the article row ------------------------------------------------------------------------------

VLMShenghuoTableViewCell::VLMShenghuoTableViewCell(std::string reuseIdentifier)
    : plat::TableViewCell(plat::TableViewCellStyle::Default, std::move(reuseIdentifier)) {
    selectionStyle = plat::TableViewCellSelectionStyle::None;
    articleImageView = std::make_shared<plat::ImageView>();
    articleImageView->contentMode = plat::ContentMode::ScaleAspectFill;
    articleImageView->setClipsToBounds(true);
    articleImageView->setBackgroundColor(paletteBackgroundGrayColor());
    // Later subviews lie above earlier ones, so the picture goes in first and the tag, labels and
    // summary strip show on top of it.
    contentView()->addSubview(articleImageView);
    categoryView = std::make_shared<VLMCustomTagView>();
    contentView()->addSubview(categoryView);
    categoryLabel = std::make_shared<plat::Label>();
    categoryLabel->setFont(plat::Font::systemFont(12));
    categoryLabel->setTextColor(paletteWhiteColor());
    contentView()->addSubview(categoryLabel);
    tagLabel = std::make_shared<plat::Label>();
    tagLabel->setFont(plat::Font::systemFont(11));
    tagLabel->setTextColor(paletteWhiteColor());
    tagLabel->setTextAlignment(plat::TextAlignment::Center);
    tagLabel->layer()->cornerRadius = 3;
    tagLabel->setClipsToBounds(true);
    contentView()->addSubview(tagLabel);
    summaryLabel = std::make_shared<plat::Label>();
    summaryLabel->setFont(plat::Font::systemFont(12));
    summaryLabel->setTextColor(paletteWhiteColor());
    summaryLabel->setBackgroundColor(plat::Color::rgba(0, 0, 0, 0.45));
    contentView()->addSubview(summaryLabel);
    logoImageView = std::make_shared<plat::ImageView>();
    logoImageView->contentMode = plat::ContentMode::ScaleAspectFit;
    contentView()->addSubview(logoImageView);
    titleLabel = std::make_shared<plat::Label>();
    titleLabel->setFont(plat::Font::boldSystemFont(kTitleFontSize));
    titleLabel->setTextColor(paletteDarkTextColor());
    // Zero lifts the line limit, so the title can wrap over the full height that cellHeight
    // measures for it.
    titleLabel->setNumberOfLines(0);
    contentView()->addSubview(titleLabel);

    // These serve as named numbers that layoutSubviews reads when it sets the frames by hand. The
    // aspect is kept in multiplier, not in the constant.
    topConstraint = plat::LayoutConstraint::withConstant(kTop, "top");
    leftConstraint = plat::LayoutConstraint::withConstant(kLeft, "left");
    rightConstraint = plat::LayoutConstraint::withConstant(kRight, "right");
    aspectConstraint = plat::LayoutConstraint::withConstant(0, "aspect");
    aspectConstraint->multiplier = kAspect;
    vGapConstraintOne = plat::LayoutConstraint::withConstant(kGapOne, "vGapOne");
    vGapConstraintTwo = plat::LayoutConstraint::withConstant(kGapTwo, "vGapTwo");
}

std::shared_ptr<VLMShenghuoTableViewCell> VLMShenghuoTableViewCell::loadFromNib() {
    auto cell = std::make_shared<VLMShenghuoTableViewCell>();
    // The cell is built in code, so this call has to be made by hand to give the logo its border;
    // the factory registered in viewDidLoad does the same.
    cell->awakeFromNib();
    return cell;
}

void VLMShenghuoTableViewCell::awakeFromNib() {
    logoImageView->layer()->borderWidth = 0.5;
    logoImageView->layer()->borderColor = paletteLightGrayColor();
}

// Static, because the height is computed from the article alone, without a cell. On a 320 wide
// screen with a title 20 high it is 304 * 0.4 + 33 + 20 + 4 = 178.6. A row outside the list gets
// 0.
double VLMShenghuoTableViewCell::cellHeight(const plat::IndexPath& indexPath) {
    if (indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= articleCount()) return 0;
    const double width = plat::Screen::bounds().width();
    const auto& title = (*articles())[static_cast<std::size_t>(indexPath.row)].title;
    // Font and width have to be those layoutSubviews uses, or the title would wrap differently
    // from the height reserved for it. The screen width stands in for the cell's width here.
    const double titleHeight =
        plat::measureText(title.value_or(""), plat::Font::boldSystemFont(kTitleFontSize),
                          {width - kTitleInset, 0})
            .height;
    return (width - 16) * kPictureFactor + kPictureExtra + titleHeight + kTitleExtra;
}

double VLMShenghuoTableViewCell::calculatedHeight() const {
    const double width = plat::Screen::bounds().width();
    return (width - leftConstraint->constant() - rightConstraint->constant()) / aspectConstraint->multiplier +
           topConstraint->constant() + vGapConstraintOne->constant() + 41 + vGapConstraintTwo->constant() +
           20 + 10;
}

// Cells are reused, so each text, colour and hidden flag is written even when the article lacks
// the value; otherwise the previous article's would stay.
void VLMShenghuoTableViewCell::setArticle(const VLMArticleInfo& shown) {
    article = shown;
    titleLabel->setText(shown.title.value_or(""));
    logoImageView->setImage(shown.providerImage);
    summaryLabel->setText(shown.summary.value_or(""));
    categoryLabel->setText(shown.category.value_or(""));

    // Stays empty when the tag table is not loaded or does not list the category, and both tags
    // then fall back to the light text colour.
    std::optional<plat::Color> colour;
    if (shown.category) {
        const auto& tags = VLMShenghuoDataGetter::sharedInstance().tags;
        if (tags)
            if (auto known = tags->find(*shown.category); known != tags->end())
                colour = vlm_tagColor(known->second);
    }
    const bool hasCategory = shown.category && !shown.category->empty();
    categoryView->setColor(colour.value_or(paletteLightTextColor()));
    categoryView->setHidden(!hasCategory);
    categoryLabel->setHidden(!hasCategory);
    // The tag at the right takes the colour of the category, not one of its own, and shows just
    // the first of the article's tags.
    tagLabel->setBackgroundColor(colour.value_or(paletteLightTextColor()));
    tagLabel->setText(shown.tags.empty() ? "" : shown.tags.front());
    tagLabel->setHidden(shown.tags.empty());

    const auto path = shown.firstImagePath();
    // An article without a picture also goes through this call, with no address.
    vlm_loadPicture(*articleImageView, path ? vlm_plainURL(*path) : std::nullopt, generation_);
    // The widths of both tags and the height of the title follow from their texts, so new texts
    // need new frames.
    setNeedsLayout();
}

void VLMShenghuoTableViewCell::layoutSubviews() {
    plat::TableViewCell::layoutSubviews();
    const plat::Rect bounds = contentView()->bounds();
    const double left = leftConstraint->constant(), top = topConstraint->constant();
    const double pictureWidth = bounds.width() - left - rightConstraint->constant();
    const double pictureHeight = pictureWidth / aspectConstraint->multiplier;
    articleImageView->setFrame({left, top, pictureWidth, pictureHeight});

    // The 30 is spread around the text: the label starts 8 in and is 16 narrower than its
    // background. A text 24 wide gives a background of 54 and a label of 38.
    const double categoryWidth = plat::measureText(categoryLabel->text(), categoryLabel->font()).width + 30;
    categoryView->setFrame({left, top + 12, categoryWidth, kTagHeight});
    categoryLabel->setFrame({left + 8, top + 12, categoryWidth - 16, kTagHeight});
    const double tagWidth = plat::measureText(tagLabel->text(), tagLabel->font()).width + 14;
    // Measured back from the picture's right edge, so the tag grows to the left. It is 2 lower in
    // height and starts 1 further down than the category, which puts both on the same centre line.
    tagLabel->setFrame({left + pictureWidth - 10 - tagWidth, top + 13, tagWidth, kTagHeight - 2});
    // Covers the bottom 24 of the picture, so it adds nothing to the row's height.
    summaryLabel->setFrame({left, top + pictureHeight - kSummaryHeight, pictureWidth, kSummaryHeight});

    const double below = top + pictureHeight + vGapConstraintOne->constant();
    logoImageView->setFrame({left, below, kLogoSize, kLogoSize});
    // The title starts at 8 + 36 + 10 = 54, right of the logo. In a cell 320 wide it gets 230 and
    // ends at 284.
    const double titleWidth = bounds.width() - kTitleInset;
    const double titleHeight =
        plat::measureText(titleLabel->text(), titleLabel->font(), {titleWidth, 0}).height;
    titleLabel->setFrame(
        {left + kLogoSize + 10, below - 1, titleWidth, titleHeight + vGapConstraintTwo->constant()});
}

// ---- the page -------------------------------------------------------------------------------------

VLMLifeRefreshDate& VLMLifeRefreshDate::sharedInstance() {
    // The date is kept outside the page, so a newly made page still knows of a refresh that
    // another one finished shortly before.
    return plat::sharedInstance<VLMLifeRefreshDate>();
}

std::shared_ptr<VLMShenghuoViewController> VLMShenghuoViewController::initWithContainerViewController(
    const std::shared_ptr<VLMViewController>& container) {
    auto page = std::make_shared<VLMShenghuoViewController>();
    page->containerViewController_ = container;
    return page;
}

void VLMShenghuoViewController::viewDidLoad() {
    VLMViewController::viewDidLoad();
    auto root = view();
    tableview = std::make_shared<plat::TableView>(root->bounds(), plat::TableViewStyle::Plain);
    tableview->autoresizingMask = plat::FlexibleWidth | plat::FlexibleHeight;
    tableview->setSeparatorStyle(plat::TableViewCellSeparatorStyle::None);
    // Needs the page to be owned by a shared pointer already, as it is after
    // initWithContainerViewController.
    auto self = plat::sharedSelf(this);
    tableview->setDataSource(self);
    tableview->setDelegate(self);
    tableview->setContentInset({kTopInset, 0, kBottomInset, 0});
    // The inset alone does not move the content; the matching negative offset starts the table
    // with its first row below the strip at the top.
    tableview->setContentOffset({0, -kTopInset});
    tableview->setTableFooterView(std::make_shared<plat::View>());
    tableview->setBackgroundColor(plat::Color::clearColor());
    root->addSubview(tableview);
    // Both cell kinds must be registered before the table first asks for a row, because
    // cellForRowAtIndexPath dequeues them by these identifiers.
    tableview->registerCell(VLMShenghuoTableViewCell::kReuseIdentifier, [](const std::string& id) {
        auto cell = std::make_shared<VLMShenghuoTableViewCell>(id);
        cell->awakeFromNib();
        return cell;
    });
    tableview->registerCell(VLMHotMovieTableViewCell::kReuseIdentifier, [](const std::string& id) {
        auto cell = std::make_shared<VLMHotMovieTableViewCell>(id);
        cell->awakeFromNib();
        return cell;
    });

    auto weak = plat::weakSelf(this);
    refreshHeader = VLMRefreshHeader::headerWithRefreshingBlock(
        [weak] {
            auto page = weak.lock();
            if (!page) return;
            page->updateValue([weak] {
                // The time is noted once both getters have answered, whatever they brought, and
                // even if the page is gone by then.
                VLMLifeRefreshDate::sharedInstance().lastRefreshDate = plat::Date::now();
                if (auto page = weak.lock()) page->refreshHeader->endRefreshing();
            });
        },
        VLMRefreshHeader::Style::Gray);
    refreshHeader->userInteractionEnabled = false;
    tableview->setRefreshHeader(refreshHeader);
}

void VLMShenghuoViewController::viewDidAppear(bool animated) {
    VLMViewController::viewDidAppear(animated);
    const auto& last = VLMLifeRefreshDate::sharedInstance().lastRefreshDate;
    // Coming back within the interval keeps the rows as they are. With no date yet, or once the
    // full interval has passed, a refresh follows.
    if (last && plat::Date::now().timeIntervalSinceDate(*last) < kRefreshInterval) return;
    if (refreshHeader && refreshHeader->isRefreshing()) return;
    auto weak = plat::weakSelf(this);
    delayedRefresh_ = plat::dispatchAfter(plat::Seconds(kRefreshDelay), [weak] {
        // Starting the header is enough: it shows the spinner and runs the refreshing block, the
        // same way a pull does.
        if (auto page = weak.lock(); page && page->refreshHeader) page->refreshHeader->beginRefreshing();
    });
}

// Runs both updates side by side and calls completion once, after the second answer. The table is
// reloaded at each answer, so the quicker part shows without waiting for the other.
void VLMShenghuoViewController::updateValue(plat::OnceCallback<void()> completion) {
    auto weak = plat::weakSelf(this);
    auto group = plat::DispatchGroup::create();
    auto reloaded = [weak, group] {
        if (auto page = weak.lock(); page && page->tableview) page->tableview->reloadData();
        // Stands outside the page check, so the group still empties and completion still runs when
        // the page has gone. It relies on each getter calling back exactly once.
        group->leave();
    };
    // Entered before the request starts, because a getter that answered at once would otherwise
    // leave a group it had not entered.
    group->enter();
    VLMMovieDataGetter::sharedInstance().updateFromCache(false, reloaded);
    group->enter();
    VLMShenghuoDataGetter::sharedInstance().update(reloaded);
    group->notify(plat::bindOnce(std::move(completion)));
}

int VLMShenghuoViewController::numberOfSectionsInTableView(plat::TableView&) {
    return 2;
}

int VLMShenghuoViewController::numberOfRowsInSection(plat::TableView&, int section) {
    // The film row is there even without films; its cell deals with what there is to show.
    return section == SectionMovies ? 1 : static_cast<int>(articleCount());
}

std::shared_ptr<plat::TableViewCell> VLMShenghuoViewController::cellForRowAtIndexPath(
    plat::TableView& table, const plat::IndexPath& indexPath) {
    if (indexPath.section == SectionMovies) {
        auto cell = std::dynamic_pointer_cast<VLMHotMovieTableViewCell>(
            table.dequeueReusableCell(VLMHotMovieTableViewCell::kReuseIdentifier, indexPath));
        // The film cell gets the container along with its data refresh, while article taps are
        // handled by the page itself in didSelectRowAtIndexPath.
        cell->containerViewController = containerViewController_;
        cell->updateUI();
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<VLMShenghuoTableViewCell>(
        table.dequeueReusableCell(VLMShenghuoTableViewCell::kReuseIdentifier, indexPath));
    // If the list became shorter after the rows were counted, the cell is returned as it came from
    // the table instead of reading past the end.
    if (indexPath.row >= 0 && static_cast<std::size_t>(indexPath.row) < articleCount())
        cell->setArticle((*articles())[static_cast<std::size_t>(indexPath.row)]);
    return cell;
}

std::shared_ptr<plat::View> VLMShenghuoViewController::viewForHeaderInSection(plat::TableView&, int section) {
    const bool movies = section == SectionMovies;
    const auto& films = VLMMovieDataGetter::sharedInstance().movieList;
    // A section without data keeps its header at full height but without colour or title, so
    // nothing jumps when the data arrives.
    const bool any = movies ? films && !films->empty() : articleCount() > 0;
    auto header =
        std::make_shared<plat::View>(plat::Rect{0, 0, plat::Screen::bounds().width(), kHeaderHeight});
    auto mark = std::make_shared<plat::View>(plat::Rect{12, 8, 4, 20});
    auto label = std::make_shared<plat::Label>(plat::Rect{24, 8, 160, 20});
    label->setBackgroundColor(plat::Color::clearColor());
    label->setFont(plat::Font::systemFont(18));
    if (any) {
        header->setBackgroundColor(paletteWhiteColor());
        mark->setBackgroundColor(movies ? paletteLightRedColor() : paletteAmberColor());
        label->setText(plat::localized(movies ? "热门电影" : "时尚生活"));
    } else {
        header->setBackgroundColor(plat::Color::clearColor());
        mark->setBackgroundColor(plat::Color::clearColor());
    }
    header->addSubview(mark);
    header->addSubview(label);
    return header;
}

std::shared_ptr<plat::View> VLMShenghuoViewController::viewForFooterInSection(plat::TableView&, int) {
    return std::make_shared<plat::View>();
}

double VLMShenghuoViewController::heightForHeaderInSection(plat::TableView&, int) {
    return kHeaderHeight;
}

double VLMShenghuoViewController::heightForFooterInSection(plat::TableView&, int) {
    return kFooterHeight;
}

double VLMShenghuoViewController::heightForRowAtIndexPath(plat::TableView&,
                                                          const plat::IndexPath& indexPath) {
    if (indexPath.section == SectionMovies) return VLMHotMovieTableViewCell::kRowHeight;
    return VLMShenghuoTableViewCell::cellHeight(indexPath);
}

void VLMShenghuoViewController::didSelectRowAtIndexPath(plat::TableView& table,
                                                        const plat::IndexPath& indexPath) {
    // Comes before the checks, so the row loses its selection even when the tap opens nothing.
    table.deselectRowAtIndexPath(indexPath, true);
    if (indexPath.section != SectionArticles || indexPath.row < 0 ||
        static_cast<std::size_t>(indexPath.row) >= articleCount())
        return;
    const VLMArticleInfo& shown = (*articles())[static_cast<std::size_t>(indexPath.row)];
    // An article without an address is neither opened nor counted in the statistics.
    if (!shown.href) return;
    // The tap is reported twice under different names: here with the article's address, below with
    // its identifier, or an empty text if it has none.
    UsageReport::sharedInstance().event("vlm_view_shenghuo_article", shown.href);
    TLStatistics::event("vlm_view_life_article",
                        std::optional<plat::Json>(plat::Json{{"article_id", shown.identifier.value_or("")}}));
    vlm_pushOnContainer(containerViewController(), vlm_districtWebPage(std::nullopt, shown.href));
}

void VLMShenghuoViewController::scrollViewDidScroll(plat::ScrollView&) {
    // Setting the offset in viewDidLoad can already report a scroll, at a time when the header has
    // not been made.
    if (refreshHeader) refreshHeader->onScrolled();
}
