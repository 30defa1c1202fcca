#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Json.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Observation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "ui/common/VLMKeyboardLift.h"

// The pieces of the car-park booking: the booking page, the plate-prefix picker it opens and the
// success page. The booking has no data source: its figures are fixed and no order is sent.

class VLMPlatePrefixSelectDelegate {
public:
    virtual ~VLMPlatePrefixSelectDelegate() = default;
    virtual void onPrefixSelected(const std::string& prefix) = 0;
};

// A dimmed cover of the window with a sheet of 32 plate prefixes that slides up from the bottom.
// A tap on a prefix chooses it; a tap anywhere else closes the sheet without a choice.
class VLMPlatePrefixSelectionView : public plat::View {
public:
    static constexpr double kButtonSize = 40;
    static constexpr double kSlideDuration = 0.4;

    // The picker over `frame` (the window's bounds); call `layoutUI` afterwards through `make`.
    static std::shared_ptr<VLMPlatePrefixSelectionView> make(const plat::Rect& frame);
    explicit VLMPlatePrefixSelectionView(const plat::Rect& frame);

    void layoutUI();
    void show();
    void dismiss();
    void onButtonPressed(plat::Control& sender);

    // Columns and gap of a sheet `width` points wide.
    static int columnsForWidth(double width);
    static double gapForWidth(double width);

    std::weak_ptr<VLMPlatePrefixSelectDelegate> delegate;
    std::shared_ptr<plat::View> contentView;
    std::vector<std::string> provinces;
    std::vector<std::shared_ptr<plat::Button>> buttons;

private:
    void initialize();
};

// The booking page: free and bookable spaces, the time of the figures, a plate field with its
// province prefix, and the order button. The page moves up when the keyboard would cover the button.
class VLMCarparkOrderViewController : public plat::ViewController, public VLMPlatePrefixSelectDelegate {
public:
    static constexpr long kOrderableSpaces = 15;
    static constexpr long kParkLotSpaces = 330;
    static constexpr double kKeyboardClearance = 10;
    static constexpr double kFigureFontSize = 20;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void update();
    void updateOrderLabel(long number);
    void updateParkLabel(long number);
    void keyboardWillShow(const plat::Notification& notification);
    void keyboardWillHide(const plat::Notification& notification);
    void moveViewUp(double distance);
    void restoreView();
    void showPrefixSelectionView();
    void onPrefixSelected(const std::string& prefix) override;

    std::shared_ptr<plat::Label> refreshTimeLabel, orderableLabel, parkLotLabel;
    std::shared_ptr<plat::TextField> plateTextField;
    std::shared_ptr<plat::View> plateContainer;
    std::shared_ptr<plat::Button> orderButton, prefixButton;

private:
    // The views of the page's layout.
    void buildInterface();

    std::shared_ptr<plat::Label> noteLabel_;
    plat::Subscription keyboard_;
    VLMKeyboardLift lift_;
};

// The page after a booking; all of it is layout.
class VLMCarparkOrderSuccessViewController : public plat::ViewController {
public:
    void loadView() override;
    void viewDidLoad() override;
    void didReceiveMemoryWarning() {}
};
