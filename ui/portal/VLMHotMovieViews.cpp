/*
 * Shows the current films as a strip of tiles that scrolls sideways, shared by a table cell and a
 * collection cell. The strip has to be built before it is filled or laid out. Filling it throws
 * away the old tiles and makes one for each film in the shared movie list, and the width
 * constraint carries the resulting content width over to layout. Each tile keeps its film's title
 * and page address, so a tap reads them from the tile and not from the list.
 */
#include "ui/portal/VLMHotMovieViews.h"

#include "module/portal/VLMDistrictPaths.h"
#include "module/portal/VLMMovieDataGetter.h"
#include "module/statistics/TLStatistics.h"
#include "module/statistics/UsageReport.h"
#include "platform/graphics/Font.h"
#include "platform/net/ImageLoader.h"
#include "platform/text/Localization.h"
#include "ui/common/Palette.h"
#include "ui/common/VLMViewController.h"
#include "ui/common/VLMViewHelpers.h"
#include "ui/common/VLMWebContentViewController.h"
#include "ui/portal/VLMDistrictViews.h"

namespace {

std::shared_ptr<plat::Label> tileLabel(const plat::Rect& frame, const plat::Color& color,
                                       const std::string& text) {
    auto label = std::make_shared<plat::Label>(frame);
    label->setTextColor(color);
    label->setTextAlignment(plat::TextAlignment::Left);
    label->setBackgroundColor(plat::Color::clearColor());
    label->setFont(plat::Font::systemFont(12));
    label->setText(text);
    return label;
}

}  // namespace

// The tile is drawn once from the list as it stands now; a later change of the list shows only
// after the strip is rebuilt.
std::shared_ptr<VLMHotMovieSingleView> VLMHotMovieSingleView::initWithFrame(const plat::Rect& frame,
                                                                            std::int32_t index) {
    auto tile = std::make_shared<VLMHotMovieSingleView>(frame);
    tile->drawUI(index);
    return tile;
}

void VLMHotMovieSingleView::drawUI(std::int32_t index) {
    const auto& films = VLMMovieDataGetter::sharedInstance().movieList;
    // With no list, or an index outside it, the tile stays blank and has no subviews.
    if (!films || index < 0 || index >= static_cast<std::int32_t>(films->size())) return;
    const VLMMovieInfo& film = (*films)[static_cast<std::size_t>(index)];
    title = film.name;
    // A rating of "8.5" becomes "8.5 " and the localized word for score; a missing or empty one
    // gives the no-rating text.
    score = film.rating && !film.rating->empty() ? *film.rating + " " + plat::localized("score")
                                                 : plat::localized("no_rate");
    imageUrl = film.posterPath();
    webUrl = film.url;

    const double width = bounds().width();
    // The inset is taken from the left only, so the poster ends at the tile's right edge and the
    // inset forms the gap to the tile before.
    const double posterWidth = width - kPosterInset;
    const double posterHeight = posterWidth * kPosterAspect;
    moviePost = std::make_shared<plat::ImageView>(plat::Rect{kPosterInset, 0, posterWidth, posterHeight});
    moviePost->contentMode = plat::ContentMode::ScaleToFill;
    if (imageUrl) {
        // The strip may be rebuilt during the load, so the callback must not keep a dropped poster
        // alive.
        std::weak_ptr<plat::ImageView> poster = moviePost;
        plat::ImageLoader::shared().loadImage(
            vlm_plainURL(*imageUrl), plat::ImageLoader::kNone,
            [poster](plat::ImagePtr image, const auto&, plat::ImageSource source) {
                auto view = poster.lock();
                if (!view || !image) return;
                // Only pictures fresh from the network fade in. Others appear at once, so
                // rebuilding the strip does not make them blink.
                if (source != plat::ImageSource::Network) {
                    view->setImage(image);
                    return;
                }
                // Made transparent before the picture is set, so it cannot flash at full strength
                // ahead of the fade.
                view->setAlpha(0);
                view->setImage(image);
                plat::View::animate(plat::Seconds(kFadeDuration), [view] { view->setAlpha(1); });
            },
            plat::Size{posterWidth, posterHeight});
    }
    addSubview(moviePost);

    movieName = tileLabel({kPosterInset, posterHeight, width, kLineHeight}, paletteDarkTextColor(),
                          title.value_or(""));
    addSubview(movieName);
    movieScore = tileLabel({kPosterInset, posterHeight + kLineHeight, posterWidth, kLineHeight},
                           paletteOrangeColor(), score);
    addSubview(movieScore);
}

void VLMHotMovieStrip::buildStrip(plat::View& cell, plat::View& host) {
    // Needs a cell already owned by a shared_ptr, so this cannot run from the cell's constructor.
    cell_ = cell.shared_from_this();
    scrollView = std::make_shared<plat::ScrollView>(host.bounds());
    scrollView->showsHorizontalScrollIndicator = false;
    scrollView->alwaysBounceHorizontal = true;
    host.addSubview(scrollView);
    scrollViewContentView = std::make_shared<plat::View>();
    scrollView->addSubview(scrollViewContentView);
    // Starts as the width of an empty strip: the trailing margin and no tiles.
    scrollViewContentViewWidth =
        plat::LayoutConstraint::withConstant(kTrailingMargin, "scrollViewContentViewWidth");
    cell.addConstraint(scrollViewContentViewWidth);
}

void VLMHotMovieStrip::layoutStrip(const plat::Rect& bounds) {
    scrollView->setFrame(bounds);
    const double width = scrollViewContentViewWidth->constant();
    scrollViewContentView->setFrame({0, 0, width, bounds.height()});
    // The content is exactly as high as the strip, which leaves only sideways scrolling.
    scrollView->setContentSize({width, bounds.height()});
}

void VLMHotMovieStrip::updateUI() {
    if (!scrollViewContentView) return;  // not built from its interface yet
    const auto& films = VLMMovieDataGetter::sharedInstance().movieList;
    const std::size_t count = films ? films->size() : 0;
    // The width and the removal of old tiles come before the check for an empty list, so a list
    // that has become empty also clears the strip.
    scrollViewContentViewWidth->setConstant(static_cast<double>(count) * kTileWidth + kTrailingMargin);
    // Each pass removes the last tile, which shortens the list being tested until none is left.
    while (!scrollViewContentView->subviews().empty())
        scrollViewContentView->subviews().back()->removeFromSuperview();
    if (count == 0) return;
    auto cell = cell_;
    for (std::size_t i = 0; i < count; ++i) {
        auto tile = VLMHotMovieSingleView::initWithFrame(
            {kTileWidth * static_cast<double>(i), 0, kTileWidth, kTileHeight}, static_cast<std::int32_t>(i));
        scrollViewContentView->addSubview(tile);
        tile->userInteractionEnabled = true;
        // The closure holds a bare `this`, which is part of the cell, so it checks that the cell
        // is still alive before using it.
        tile->addGestureRecognizer(plat::TapGestureRecognizer::make(
            [this, cell](plat::GestureRecognizer& recognizer) {
                if (recognizer.state() != plat::GestureState::Ended || !cell.lock()) return;
                tapView(recognizer);
            },
            cell));
    }
    didBuildTiles();
}

void VLMHotMovieStrip::tapView(plat::GestureRecognizer& recognizer) {
    auto tile = std::dynamic_pointer_cast<VLMHotMovieSingleView>(recognizer.view());
    if (!tile) return;
    // The tap is counted in both statistics under the same event name, and the second also records
    // the film's title.
    UsageReport::sharedInstance().event(kEvent);
    TLStatistics::event(kEvent,
                        std::optional<plat::Json>(plat::Json{{"movie_name", tile->title.value_or("")}}));
    vlm_pushOnContainer(containerViewController.lock(), vlm_districtWebPage(tile->title, tile->webUrl));
}

VLMHotMovieTableViewCell::VLMHotMovieTableViewCell(std::string reuseIdentifier)
    : plat::TableViewCell(plat::TableViewCellStyle::Default, std::move(reuseIdentifier)) {
    selectionStyle = plat::TableViewCellSelectionStyle::None;
    // A provisional size: buildStrip() takes the scroll view's first frame from the content view,
    // and layoutSubviews() later replaces it with the real one.
    setFrame({0, 0, 375, kRowHeight});
    contentView()->setFrame(bounds());
}

std::shared_ptr<VLMHotMovieTableViewCell> VLMHotMovieTableViewCell::loadFromNib() {
    auto cell = std::make_shared<VLMHotMovieTableViewCell>();
    // Called after make_shared because building the strip needs shared_from_this().
    cell->awakeFromNib();
    return cell;
}

void VLMHotMovieTableViewCell::awakeFromNib() {
    // Waking the cell again refreshes the tiles but does not build a second strip.
    if (!scrollView) buildStrip(*this, *contentView());
    updateUI();
}

void VLMHotMovieTableViewCell::setSelected(bool selected, bool animated) {
    plat::TableViewCell::setSelected(selected, animated);
}

void VLMHotMovieTableViewCell::layoutSubviews() {
    // The base class goes first, so the strip is fitted to the content view's new bounds.
    plat::TableViewCell::layoutSubviews();
    layoutStrip(contentView()->bounds());
}

// Called by updateUI() after the tiles are made, so a strip without films leaves the background as
// it was.
void VLMHotMovieTableViewCell::didBuildTiles() {
    setBackgroundColor(paletteWhiteColor());
}

void VLMHotMovieCollectionViewCell::buildInterface() {
    cellTitle = std::make_shared<plat::Label>();
    buildStrip(*this, *contentView());
}

void VLMHotMovieCollectionViewCell::awakeFromNib() {
    VLMCollectionViewCell::awakeFromNib();
    // Fills the strip that buildInterface() set up; without it the call returns early.
    updateUI();
}

void VLMHotMovieCollectionViewCell::layoutSubviews() {
    VLMCollectionViewCell::layoutSubviews();
    layoutStrip(contentView()->bounds());
}
