/*
 * Lays out a panel with the overall index and its quality pill on the left and a grid of six
 * sub-indexes on the right. setUp creates the labels once, before anything can be set or laid out.
 * setInfo remembers the reading and hands it to updateFromValue, which only writes texts and the
 * pill's colour. layoutSubviews works from the bounds alone and never measures text, so new values
 * need no new layout.
 */
#include "ui/city/VLMAQIView.h"

#include "platform/graphics/Font.h"
#include "platform/ui/Layer.h"
#include "ui/city/VLMCityColors.h"

namespace {

constexpr double kMargin = 16;
constexpr double kIndexColumnWidth = 120;
constexpr double kCaptionHeight = 16;

std::shared_ptr<plat::Label> panelLabel(const plat::Font& font, plat::TextAlignment alignment,
                                        double alpha = 1.0) {
    auto label = std::make_shared<plat::Label>();
    label->setFont(font);
    label->setTextColor(plat::Color::white(1.0, alpha));
    label->setTextAlignment(alignment);
    return label;
}

}  // namespace

// setUp has to run before the view is used: updateFromValue and layoutSubviews dereference the
// labels without a check.
std::shared_ptr<VLMAQIView> VLMAQIView::initWithFrame(const plat::Rect& frame) {
    auto view = std::make_shared<VLMAQIView>(frame);
    view->setUp();
    return view;
}

void VLMAQIView::setUp() {
    AQILabel = panelLabel(plat::Font::boldSystemFont(46), plat::TextAlignment::Center);
    AQIDescLabel = panelLabel(plat::Font::systemFont(14), plat::TextAlignment::Center);
    AQIDescLabel->setClipsToBounds(true);
    addSubview(AQILabel);
    addSubview(AQIDescLabel);
    PM10Label = panelLabel(plat::Font::systemFont(18), plat::TextAlignment::Center);
    PM25Label = panelLabel(plat::Font::systemFont(18), plat::TextAlignment::Center);
    NO2Label = panelLabel(plat::Font::systemFont(18), plat::TextAlignment::Center);
    SO2Label = panelLabel(plat::Font::systemFont(18), plat::TextAlignment::Center);
    O3Label = panelLabel(plat::Font::systemFont(18), plat::TextAlignment::Center);
    COLabel = panelLabel(plat::Font::systemFont(18), plat::TextAlignment::Center);
    // The order here must match subIndexLabels(), because layoutSubviews pairs value and caption
    // by position. A pollutant added to one list has to be added to the other at the same place.
    for (const char* caption : {"PM10", "PM2.5", "NO₂", "SO₂", "O₃", "CO"}) {
        auto label = panelLabel(plat::Font::systemFont(12), plat::TextAlignment::Center, 0.7);
        label->setText(caption);
        captions_.push_back(label);
        addSubview(label);
    }
    for (const auto& label : subIndexLabels()) addSubview(label);
}

std::vector<std::shared_ptr<plat::Label>> VLMAQIView::subIndexLabels() const {
    return {PM10Label, PM25Label, NO2Label, SO2Label, O3Label, COLabel};
}

void VLMAQIView::setInfo(const std::optional<VLMAQIInfo>& info) {
    info_ = info;
    updateFromValue(info);
}

// Called directly, this changes what is drawn but not what info() returns; setInfo does both.
void VLMAQIView::updateFromValue(const std::optional<VLMAQIInfo>& info) {
    // Takes the field as a pointer to member, so one lambda serves all the plain string fields. No
    // reading and a reading without that field both give an empty text.
    const auto text = [&info](const std::optional<std::string> VLMAQIInfo::*field) {
        return info ? ((*info).*field).value_or("") : std::string();
    };
    AQILabel->setText(info ? info->index().value_or("") : "");
    AQIDescLabel->setText(text(&VLMAQIInfo::quality));
    // Without a reading the pill gets no colour, so no level from an earlier reading stays behind.
    AQIDescLabel->setBackgroundColor(info ? std::optional(color(*info)) : std::nullopt);
    PM10Label->setText(text(&VLMAQIInfo::pm10Index));
    PM25Label->setText(text(&VLMAQIInfo::pm25Index));
    NO2Label->setText(text(&VLMAQIInfo::no2Index));
    SO2Label->setText(text(&VLMAQIInfo::so2Index));
    O3Label->setText(text(&VLMAQIInfo::o3Index));
    COLabel->setText(text(&VLMAQIInfo::coIndex));
}

void VLMAQIView::layoutSubviews() {
    plat::View::layoutSubviews();
    const double width = bounds().width(), height = bounds().height();

    // The index and its pill on the left, centred in their column.
    AQILabel->setFrame({kMargin, height / 2 - 46, kIndexColumnWidth, 56});
    // (120 - 84) / 2 = 18 puts the pill at x 34, centred under the index. The index ends at height
    // / 2 + 10, which leaves 6 points between them.
    AQIDescLabel->setFrame({kMargin + (kIndexColumnWidth - 84) / 2, height / 2 + 16, 84, 24});
    AQIDescLabel->layer()->cornerRadius = AQIDescLabel->frame().height() / 2;

    // Three columns of two rows of sub-indexes on the right, each value over its caption.
    const double left = kMargin + kIndexColumnWidth + 8;
    // For a panel 320 wide, left is 144 and each column is (320 - 144 - 16) / 3 = 53.3 points.
    const double column = (width - left - kMargin) / 3;
    const double row = (height - 2 * kMargin) / 2;
    const auto labels = subIndexLabels();
    // Fills row by row: i = 4, the O₃ value, goes to column 4 % 3 = 1 and row 4 / 3 = 1, the
    // middle of the lower row.
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const double x = left + column * static_cast<double>(i % 3);
        const double y = kMargin + row * static_cast<double>(i / 3);
        // For a height of 152 a row is 60 points: 40 for the value, 16 for the caption right under
        // it and 4 left free below.
        const double valueHeight = row - kCaptionHeight - 4;
        labels[i]->setFrame({x, y, column, valueHeight});
        captions_[i]->setFrame({x, y + valueHeight, column, kCaptionHeight});
    }
}
