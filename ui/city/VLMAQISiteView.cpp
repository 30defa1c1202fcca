/*
 * Shows one station's reading as a single row: name, index, quality badge and pollutant from left
 * to right. The accessors build each subview on first use, and both the filling and the layout go
 * through them, so either can come first. setInfo keeps a copy of the reading and writes the texts
 * and the badge colour. layoutSubviews then measures those texts, pins the name to the left and
 * the pollutant to the right, and fits the badge and index between them, so a layout pass has to
 * follow a change of text.
 */
#include "ui/city/VLMAQISiteView.h"

#include "platform/graphics/Font.h"
#include "platform/ui/Layer.h"
#include "ui/city/VLMCityColors.h"

namespace {

std::shared_ptr<plat::Label> whiteLabel(const plat::Rect& frame = {}) {
    auto label = std::make_shared<plat::Label>(frame);
    label->setTextColor(plat::Color::whiteColor());
    label->setFont(plat::Font::systemFont(15));
    return label;
}

// Vertically centred in a row of height `rowHeight`.
void place(plat::View& view, double x, double width, double height, double rowHeight) {
    view.setFrame({x, (rowHeight - height) / 2, width, height});
}

}  // namespace

std::shared_ptr<VLMAQISiteView> VLMAQISiteView::initWithFrame(const plat::Rect& frame) {
    auto view = std::make_shared<VLMAQISiteView>(frame);
    view->addSubview(view->siteLabel());
    view->addSubview(view->indexLabel());
    view->addSubview(view->qualityLabel());
    view->addSubview(view->pollutantLabel());
    view->addSubview(view->sepView());
    return view;
}

const std::shared_ptr<plat::Label>& VLMAQISiteView::siteLabel() {
    if (!siteLabel_) {
        siteLabel_ = whiteLabel({0, 0, 90, 20});
        siteLabel_->setNumberOfLines(0);
    }
    return siteLabel_;
}

const std::shared_ptr<plat::Label>& VLMAQISiteView::indexLabel() {
    if (!indexLabel_) {
        indexLabel_ = whiteLabel();
        indexLabel_->setTextAlignment(plat::TextAlignment::Right);
    }
    return indexLabel_;
}

const std::shared_ptr<plat::Label>& VLMAQISiteView::qualityLabel() {
    if (!qualityLabel_) {
        qualityLabel_ = whiteLabel({0, 0, kQualityWidth, kQualityHeight});
        qualityLabel_->setTextAlignment(plat::TextAlignment::Center);
        qualityLabel_->setClipsToBounds(true);
        // setInfo stores the reading before it asks for this label, so a badge first made there
        // has its colour from the start.
        if (info_) qualityLabel_->setBackgroundColor(color(*info_));
    }
    return qualityLabel_;
}

const std::shared_ptr<plat::Label>& VLMAQISiteView::pollutantLabel() {
    if (!pollutantLabel_) pollutantLabel_ = whiteLabel();
    return pollutantLabel_;
}

const std::shared_ptr<plat::View>& VLMAQISiteView::sepView() {
    if (!sepView_) {
        sepView_ = std::make_shared<plat::View>();
        sepView_->setBackgroundColor(plat::Color::white(1.0, 80.0 / 255.0));
    }
    return sepView_;
}

void VLMAQISiteView::setInfo(const VLMAQIInfo& info) {
    info_ = info;
    siteLabel()->setText(info.name.value_or(""));
    indexLabel()->setText(info.index().value_or(""));
    qualityLabel()->setText(info.quality.value_or(""));
    qualityLabel()->setBackgroundColor(color(info));
    pollutantLabel()->setText(info.primaryPollutant.value_or(""));
}

void VLMAQISiteView::layoutSubviews() {
    plat::View::layoutSubviews();
    const double width = bounds().width(), height = bounds().height();

    auto& site = *siteLabel();
    site.sizeToFit();
    const double siteHeight = site.frame().height();
    // Only the measured height is kept. The width goes back to 90, so the name's right edge is 106
    // for a text of any length and the columns of different rows line up.
    place(site, 16, 90, siteHeight, height);

    auto& pollutant = *pollutantLabel();
    pollutant.sizeToFit();
    const plat::Size pollutantSize = pollutant.frame().size;
    place(pollutant, width - pollutantSize.width - 13, pollutantSize.width, pollutantSize.height, height);

    // The space left between the name and the last 60 points, less the badge and 32 points for the
    // index, is split in three. For a row 320 wide: (320 - 60 - 106 - 32 - 70) / 3 = 17.3. Below a
    // width of 268 the result is negative and the columns overlap.
    const double gap = (width - 60 - site.frame().maxX() - 32 - kQualityWidth) / 3;

    auto& quality = *qualityLabel();
    // The badge is not measured like the other labels: it keeps the size it was created with, and
    // half its height, 11, as the radius gives it round ends.
    const plat::Size qualitySize = quality.frame().size;
    place(quality, width - 60 - gap - qualitySize.width, qualitySize.width, qualitySize.height, height);
    quality.layer()->cornerRadius = qualitySize.height / 2;

    auto& index = *indexLabel();
    index.sizeToFit();
    const plat::Size indexSize = index.frame().size;
    // The right edge is what is fixed, one gap before the badge, so an index with more digits
    // grows to the left.
    place(index, quality.frame().minX() - gap - indexSize.width, indexSize.width, indexSize.height, height);

    sepView()->setFrame({20, height - 0.5, width - 30, 0.5});
}
