#pragma once

#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "ui/common/VLMCustomTextField.h"

class VLMViewController;

// Runs a web search from a search box: the field's text, or its placeholder when empty, as the value
// of "wd" on the search engine's page, opened in an in-app web page on the container's stack. The
// field is emptied and editing ends.
void vlm_runWebSearch(plat::TextField& field, plat::View& editingView,
                      const std::shared_ptr<VLMViewController>& container);
// The page a search for `query` opens; nothing when the configured engine address does not parse.
std::optional<std::string> vlm_webSearchAddress(const std::string& query);

// The dashboard's first card: the current weather and air quality over a web-search box.
class VLMWeatherCollectionViewCell : public plat::CollectionViewCell, public plat::TextFieldDelegate {
public:
    static constexpr const char* kReuseIdentifier = "VLMWeatherCollectionViewCell";
    static std::shared_ptr<VLMWeatherCollectionViewCell> loadFromNib();

    void buildInterface();
    void awakeFromNib();
    void layoutSubviews() override;
    // Fills the card from the weather getter's current weather; nothing changes without one.
    void updateWeather();
    void onButtonPressed();
    bool textFieldShouldReturn(plat::TextField&) override;

    std::weak_ptr<VLMViewController> containerViewController;
    std::shared_ptr<plat::Button> baiduBtn;
    std::shared_ptr<VLMCustomTextField> inputTextField;
    std::shared_ptr<plat::ImageView> weatherImageView, aqiImageView;
    std::shared_ptr<plat::Label> currentTemLabel, minMaxTemLabel, weatherLabel, aqiLabel;
    std::shared_ptr<plat::View> aqiContainer, searchView;
};

// A stand-alone search box with the weather card's search; no screen shows it.
class VLMBaiduCollectionViewCell : public plat::CollectionViewCell, public plat::TextFieldDelegate {
public:
    static constexpr const char* kReuseIdentifier = "VLMBaiduCollectionViewCell";
    static std::shared_ptr<VLMBaiduCollectionViewCell> loadFromNib();

    void buildInterface();
    void awakeFromNib();
    void layoutSubviews() override;
    void onButtonPressed();
    bool textFieldShouldReturn(plat::TextField&) override;

    std::weak_ptr<VLMViewController> containerViewController;
    std::shared_ptr<plat::View> topView, botView;
    std::shared_ptr<plat::Button> baiduButton;
    std::shared_ptr<VLMCustomTextField> inputTextField;
};
