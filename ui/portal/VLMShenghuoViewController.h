#pragma once

#include <memory>
#include <optional>

#include "module/portal/VLMShenghuoDataGetter.h"
#include "platform/core/RunLoop.h"
#include "platform/graphics/Color.h"
#include "platform/text/Date.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "ui/common/VLMRefreshHeader.h"
#include "ui/common/VLMViewController.h"
#include "ui/portal/VLMDistrictViews.h"

// The coloured tag behind an article's category: a band whose right edge curves inwards.
class VLMCustomTagView : public plat::View {
public:
    static constexpr double kCurveDepth = 15;

    // initWithCoder: a clear background.
    VLMCustomTagView();
    void draw(plat::GraphicsContext& context, const plat::Rect& rect) override;

    const std::optional<plat::Color>& color() const { return color_; }
    // A new colour is drawn at the next redraw.
    void setColor(const std::optional<plat::Color>& color);

private:
    std::optional<plat::Color> color_;
};

// The tag colour of a category: 0xRRGGBB in the low 24 bits, opaque.
plat::Color vlm_tagColor(std::int64_t color);

// A life article: its picture with the category tag, the first tag and the summary on it, and below
// it the provider's logo beside the title.
class VLMShenghuoTableViewCell : public plat::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "VLMShenghuoTableViewCell";

    explicit VLMShenghuoTableViewCell(std::string reuseIdentifier = kReuseIdentifier);
    static std::shared_ptr<VLMShenghuoTableViewCell> loadFromNib();

    // The row height of the article at `indexPath` on the main screen's width, without a cell; 0 past
    // the feed's articles.
    static double cellHeight(const plat::IndexPath& indexPath);
    // The height the cell's own constraints give (nothing uses it).
    double calculatedHeight() const;

    void awakeFromNib();
    // Shows every field of `article`; what it lacks shows nothing, whatever the cell showed before.
    void setArticle(const VLMArticleInfo& article);
    void layoutSubviews() override;

    std::shared_ptr<plat::Label> categoryLabel;
    std::shared_ptr<VLMCustomTagView> categoryView;
    std::shared_ptr<plat::ImageView> articleImageView;
    std::shared_ptr<plat::ImageView> logoImageView;
    std::shared_ptr<plat::Label> titleLabel;
    std::shared_ptr<plat::Label> summaryLabel;
    std::shared_ptr<plat::Label> tagLabel;
    std::shared_ptr<plat::LayoutConstraint> topConstraint, leftConstraint, rightConstraint, aspectConstraint,
        vGapConstraintOne, vGapConstraintTwo;
    std::optional<VLMArticleInfo> article;

private:
    VLMPictureGeneration generation_ = vlm_pictureGeneration();
};

// When a refresh of the life page last completed, for the process.
struct VLMLifeRefreshDate {
    static VLMLifeRefreshDate& sharedInstance();
    std::optional<plat::Date> lastRefreshDate;
};

// The life page: the hot-movie strip over the life articles, refreshed when it appears (unless a
// refresh completed less than 300 s before) and by pull. Nothing opens it.
class VLMShenghuoViewController : public VLMViewController,
                                  public plat::TableViewDataSource,
                                  public plat::TableViewDelegate {
public:
    static constexpr const char* kPageName = "LifeView";
    VLMShenghuoViewController() { setPageName(kPageName); }
    static constexpr double kRefreshInterval = 300;
    static constexpr double kRefreshDelay = 0.5;
    static constexpr double kTopInset = 64, kBottomInset = 49;
    static constexpr double kHeaderHeight = 36, kFooterHeight = 8;
    enum Section : int { SectionMovies = 0, SectionArticles = 1 };

    static std::shared_ptr<VLMShenghuoViewController> initWithContainerViewController(
        const std::shared_ptr<VLMViewController>& container);

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    // Both feeds at once, the table reloading after each; `completion` runs on the main loop after both.
    void updateValue(plat::OnceCallback<void()> completion);

    int numberOfSectionsInTableView(plat::TableView&) override;
    int numberOfRowsInSection(plat::TableView&, int section) override;
    std::shared_ptr<plat::TableViewCell> cellForRowAtIndexPath(plat::TableView&,
                                                               const plat::IndexPath& indexPath) override;
    std::shared_ptr<plat::View> viewForHeaderInSection(plat::TableView&, int section) override;
    std::shared_ptr<plat::View> viewForFooterInSection(plat::TableView&, int section) override;
    double heightForHeaderInSection(plat::TableView&, int section) override;
    double heightForFooterInSection(plat::TableView&, int section) override;
    double heightForRowAtIndexPath(plat::TableView&, const plat::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(plat::TableView&, const plat::IndexPath& indexPath) override;
    void scrollViewDidScroll(plat::ScrollView&) override;

    std::shared_ptr<VLMViewController> containerViewController() const {
        return containerViewController_.lock();
    }

    std::shared_ptr<plat::TableView> tableview;
    std::shared_ptr<VLMRefreshHeader> refreshHeader;

private:
    std::weak_ptr<VLMViewController> containerViewController_;
    plat::TimerHandle delayedRefresh_;
};
