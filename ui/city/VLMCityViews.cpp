#include "ui/city/VLMCityViews.h"

#include <random>

#include "platform/core/Log.h"
#include "platform/text/Localization.h"
#include "platform/ui/Layer.h"
#include "ui/city/VLMCityListViewControllers.h"
#include "ui/city/VLMRiversLocationViewController.h"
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

std::vector<std::size_t> vlm_drawIndexes(std::size_t size, std::size_t count) {
    static std::mt19937 generator{std::random_device{}()};
    std::vector<std::size_t> left(size);
    for (std::size_t i = 0; i < size; ++i) left[i] = i;
    std::vector<std::size_t> picks;
    while (picks.size() < count && !left.empty()) {
        std::uniform_int_distribution<std::size_t> pick(0, left.size() - 1);
        const std::size_t r = pick(generator);
        picks.push_back(left[r]);
        left.erase(left.begin() + static_cast<std::ptrdiff_t>(r));
    }
    return picks;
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

std::shared_ptr<VLMViewController> vlm_makeCityScreen(VLMCityScreen screen) {
    switch (screen) {
        case VLMCityScreen::LotteryDetail:
            return std::make_shared<VLMLotteryDetailViewController>();
        case VLMCityScreen::RoadClosureList:
            return std::make_shared<VLMRoadClosureDetailViewController>();
        case VLMCityScreen::RiversLocation:
            return std::make_shared<VLMRiversLocationViewController>();
        default:
            break;
    }
    return std::make_shared<VLMCityStandInViewController>(plat::localized(titleKey(screen)));
}

void vlm_pushCityScreen(const std::shared_ptr<VLMViewController>& container, VLMCityScreen screen) {
    if (!container) return;
    LOG_INFO("city dashboard: opens {}", titleKey(screen));
    vlm_pushOnContainer(container, vlm_makeCityScreen(screen));
}
