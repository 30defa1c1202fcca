#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewCell.h"
#include "ui/common/VLMCollectionViewCell.h"

class VLMViewController;

// One film of the hot-movie strip: its poster over its name and score, built from the film at an
// index of the movie feed's list. It keeps its own copies of the texts and addresses, so a tap opens
// the film it was built for.
class VLMHotMovieSingleView : public plat::View {
public:
    static constexpr double kPosterInset = 8;
    static constexpr double kPosterAspect = 405.0 / 270.0;
    static constexpr double kLineHeight = 20;
    static constexpr double kFadeDuration = 1.0;

    static std::shared_ptr<VLMHotMovieSingleView> initWithFrame(const plat::Rect& frame, std::int32_t index);
    using plat::View::View;

    // An index outside the list builds nothing.
    void drawUI(std::int32_t index);

    std::shared_ptr<plat::ImageView> moviePost;
    std::shared_ptr<plat::Label> movieName;
    std::shared_ptr<plat::Label> movieScore;
    std::optional<std::string> title;
    std::string score;
    std::optional<std::string> imageUrl;  // the poster's path on the web service
    std::optional<std::string> webUrl;
};

// The horizontal strip of film tiles that both strip cells are: a scroll view whose content view
// holds one tile per film of the movie feed, 100 points apart, 8 points of margin after the last.
class VLMHotMovieStrip {
public:
    static constexpr double kTileWidth = 100;
    static constexpr double kTileHeight = 550.0 / 3;
    static constexpr double kTrailingMargin = 8;
    static constexpr const char* kEvent = "vlm_click_main_movie_cell";

    virtual ~VLMHotMovieStrip() = default;

    // Rebuilds the tiles from the movie feed's current list.
    void updateUI();
    // Opens the film of the tapped tile on the container's stack.
    void tapView(plat::GestureRecognizer& recognizer);

    std::shared_ptr<plat::ScrollView> scrollView;
    std::shared_ptr<plat::View> scrollViewContentView;
    std::shared_ptr<plat::LayoutConstraint> scrollViewContentViewWidth;
    std::weak_ptr<VLMViewController> containerViewController;

protected:
    // The strip's views inside `host` (the cell's content view); `cell` is the cell itself.
    void buildStrip(plat::View& cell, plat::View& host);
    void layoutStrip(const plat::Rect& bounds);
    // After tiles were built.
    virtual void didBuildTiles() {}

private:
    std::weak_ptr<plat::View> cell_;
};

// The strip as a table row, the life page's first row (183 points high).
class VLMHotMovieTableViewCell : public plat::TableViewCell, public VLMHotMovieStrip {
public:
    static constexpr const char* kReuseIdentifier = "VLMHotMovieTableViewCell";
    static constexpr double kRowHeight = 183;

    explicit VLMHotMovieTableViewCell(std::string reuseIdentifier = kReuseIdentifier);
    static std::shared_ptr<VLMHotMovieTableViewCell> loadFromNib();

    void awakeFromNib();
    void setSelected(bool selected, bool animated = false) override;
    void layoutSubviews() override;

protected:
    void didBuildTiles() override;
};

// The same strip as a grid cell; nothing shows it.
class VLMHotMovieCollectionViewCell : public VLMCollectionViewCell, public VLMHotMovieStrip {
public:
    static constexpr const char* kReuseIdentifier = "VLMHotMovieCollectionViewCell";
    static std::shared_ptr<VLMHotMovieCollectionViewCell> loadFromNib() {
        return VLMCollectionViewCell::loadFromNib<VLMHotMovieCollectionViewCell>();
    }

    void buildInterface() override;
    void awakeFromNib() override;
    void layoutSubviews() override;

    std::shared_ptr<plat::Label> cellTitle;
};
