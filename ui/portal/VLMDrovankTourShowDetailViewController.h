#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/AlertView.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/ScrollView.h"
#include "platform/web/WebView.h"
#include "ui/common/KPXRateView.h"
#include "ui/common/VLMViewController.h"

// Loads a tourism description as an HTML string whose base is the application's resource folder, so
// that its relative references resolve to files shipped with the application. Its links are the web
// view's to handle.
void vlm_loadTourDescription(plat::WebView& webView, const std::string& html);
// The file address of the application's resource folder, ending in "/".
std::optional<plat::Url> vlm_resourceFolderAddress();

// A telephone text that is a plain number: digits with the separators "-", ".", "(" and ")", a "+"
// only in front. Nothing for any other text ("*21*0609#", "tel:0609-65158888", words), which would
// have the phone dial what the server wrote.
std::optional<std::string> vlm_dialableNumber(const std::string& number);

// One entry of a text category (0 to 3), a hotel (6) or a scenic spot (7): name, release time, picture,
// address, the hotel's telephone and stars, the spot's ticket price, and the HTML description.
class VLMDrovankTourDefaultShowDetailViewController : public VLMViewController,
                                                      public plat::WebViewDelegate,
                                                      public plat::AlertViewDelegate {
public:
    static constexpr double kRowHeight = 44;
    static constexpr double kInitialWebViewHeight = 120;
    // init, setTourType, setIndex.
    static std::shared_ptr<VLMDrovankTourDefaultShowDetailViewController> make(std::int64_t tourType,
                                                                               std::int64_t index);

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void initNavigationBarTitle();
    void addTapGesture();
    void updateLayOutConstant();
    void loadData();
    void setAttributedStr(const std::string& text, plat::Label& label);
    void addressTapGesture(plat::GestureRecognizer& recognizer);
    void telephoneTapGesture(plat::GestureRecognizer& recognizer);

    void webViewDidFinishLoad(plat::WebView& webView) override;
    void didDismissWithButtonIndex(plat::AlertView& alertView, int buttonIndex) override;

    std::int64_t tourType = -1;
    std::int64_t index = -1;

    std::shared_ptr<plat::Label> titleLabel, timeLabel;
    std::shared_ptr<plat::ImageView> imageView;
    std::shared_ptr<plat::WebView> webView;
    std::shared_ptr<plat::View> addressView;
    std::shared_ptr<plat::Label> addressLabel;
    std::shared_ptr<plat::View> telephoneView;
    std::shared_ptr<plat::Label> telephoneLabel;
    std::shared_ptr<plat::View> starView;
    std::shared_ptr<KPXRateView> rateView;
    std::shared_ptr<plat::View> priceView;
    std::shared_ptr<plat::Label> priceLabel;
    std::shared_ptr<plat::LayoutConstraint> telephoneViewHeight, starRateViewHeight, priceViewHeight,
        webViewHeight;
    // The screen's own scrolling layout, which holds every row and the whole description.
    std::shared_ptr<plat::ScrollView> scrollView;

private:
    void buildInterface();
};

// The description of one short tour (travel map) and nothing else.
class VLMDrovankTourMapShowDetailViewController : public VLMViewController {
public:
    // init, setIndex.
    static std::shared_ptr<VLMDrovankTourMapShowDetailViewController> make(std::int64_t index);

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void loadData();

    std::int64_t index = -1;
    std::shared_ptr<plat::WebView> webView;
};
