#include "ui/city/VLMCityViews.h"

#include "platform/core/Log.h"
#include "platform/text/Localization.h"
#include "platform/ui/Layer.h"
#include "ui/city/VLMGasTrendViewController.h"
#include "ui/city/VLMPlateTrendViewController.h"
#include "ui/city/VLMPriceListViewController.h"
#include "ui/city/VLMWeatherDetailViewController.h"
#include "ui/shell/VLMNavigationViewController.h"
#include "ui/shell/VLMStandIn.h"
#include "ui/shell/VLMViewController.h"

std::shared_ptr<plat::Label> vlm_cityLabel(double size, const plat::Color& color, bool bold,
                                           plat::TextAlignment alignment) {
    auto label = std::make_shared<plat::Label>();
    label->setFont(bold ? plat::Font::boldSystemFont(size) : plat::Font::systemFont(size));
    label->setTextColor(color);
    label->setTextAlignment(alignment);
    return label;
}

void vlm_frameCardContainer(plat::View& container, const plat::Color& color) {
    container.layer()->borderWidth = 2.0;
    container.layer()->borderColor = color;
    container.layer()->cornerRadius = 3.0;
}

void vlm_pushOnContainer(const std::shared_ptr<VLMViewController>& container,
                         const std::shared_ptr<VLMViewController>& screen) {
    if (!container || !screen) return;
    if (auto stack = container->customNavigationController.lock()) stack->pushViewController(screen, true);
}

std::vector<std::string> vlm_numberTexts(const std::optional<plat::Json>& array) {
    std::vector<std::string> out;
    if (!array || !array->is_array()) return out;
    for (const auto& element : *array) {
        if (element.is_string())
            out.push_back(element.get<std::string>());
        else if (element.is_number())
            out.push_back(std::to_string(static_cast<std::int64_t>(element.get<double>())));
        else
            out.push_back("");
    }
    return out;
}

namespace {

// A plain screen that shows its title until the real one is built.
class VLMCityStandInViewController : public VLMViewController {
public:
    explicit VLMCityStandInViewController(std::string title) : title_(std::move(title)) {}
    void viewDidLoad() override {
        VLMViewController::viewDidLoad();
        setTitle(title_);
        showStandInTitle(*this, title_);
    }
    // Presented (the weather detail) it goes back by dismissing itself.
    void onBackButtonPressed(plat::Control& sender) override {
        if (presentingViewController()) {
            dismissViewController(true);
            return;
        }
        VLMViewController::onBackButtonPressed(sender);
    }

private:
    std::string title_;
};

const char* titleKey(VLMCityScreen screen) {
    switch (screen) {
        case VLMCityScreen::WeatherDetail:
            return "weather_detail";
        case VLMCityScreen::PlateTrend:
            return "plate_trend";
        case VLMCityScreen::GasTrend:
            return "oil_price_trend";
        case VLMCityScreen::PriceList:
            return "food_price_list";
        case VLMCityScreen::LotteryDetail:
            return "lottery_results";
        case VLMCityScreen::RoadClosureList:
            return "road_closure_list";
        case VLMCityScreen::RiversLocation:
            return "river_water_quality";
    }
    return "";
}

}  // namespace

std::shared_ptr<plat::ViewController> vlm_makeCityScreen(VLMCityScreen screen) {
    switch (screen) {
        case VLMCityScreen::WeatherDetail:
            return std::make_shared<VLMWeatherDetailViewController>();
        case VLMCityScreen::PlateTrend:
            return std::make_shared<VLMPlateTrendViewController>();
        case VLMCityScreen::GasTrend:
            return std::make_shared<VLMGasTrendViewController>();
        case VLMCityScreen::PriceList:
            return std::make_shared<VLMPriceListViewController>();
        default:
            return std::make_shared<VLMCityStandInViewController>(plat::localized(titleKey(screen)));
    }
}

void vlm_pushCityScreen(const std::shared_ptr<VLMViewController>& container, VLMCityScreen screen) {
    if (!container) return;
    LOG_INFO("city dashboard: opens {}", titleKey(screen));
    vlm_pushOnContainer(container, std::dynamic_pointer_cast<VLMViewController>(vlm_makeCityScreen(screen)));
}
