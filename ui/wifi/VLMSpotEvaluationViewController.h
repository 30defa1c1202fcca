#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Json.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/MapView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"
#include "ui/common/KPXRateView.h"
#include "ui/common/VLMKeyboardLift.h"
#include "ui/wifi/VLMMutiCheckBoxView.h"
#include "ui/wifi/VLMSETableViewCell.h"

namespace plat {
struct Notification;
}

// The hotspot survey laid over the screen in front: it drops in over a dimmed background and asks
// for a star rating of the site the user last used, the complaint reasons when the rating is three
// stars or less, a comment for the free-text reason, and whether to stop asking for two weeks. The
// map button slides in a map of the site. It reads everything from the evaluation getter, commits
// through it, and removes itself when it closes.
class VLMSpotEvaluationViewController : public plat::ViewController,
                                        public plat::TableViewDataSource,
                                        public plat::TableViewDelegate,
                                        public KPXRateViewDelegate,
                                        public plat::TextViewDelegate,
                                        public VLMMutiCheckBoxViewDelegate,
                                        public plat::GestureRecognizerDelegate,
                                        public plat::MapViewDelegate {
public:
    static constexpr const char* kAnnotationReuseIdentifier = "annotationReuseIndetifier";

    static constexpr std::size_t kMaxCommentLength = 140;
    static constexpr double kRowHeight = 32;
    static constexpr double kKeyboardClearance = 60;
    static constexpr const char* kTooLongMessage = "您已输入140个字,超过字数上限";
    // Row kinds of insertRows and deleteRows.
    enum class RowKind : std::int64_t { Reasons = 0, Comment = 1, Both = 2 };
    // Cell indexes in allCellsArray.
    enum CellIndex : std::size_t { CellTitle, CellMessage, CellStars, CellReasons, CellComment, CellCommit };

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void initLeftBgView();
    void initRightBgView();
    void showEvaluateView();
    void registerCell();
    void initAllCells();
    void showMapAction();
    void leftCancelAction();
    void rightCancelAction();
    void commitButtonAction();
    void commitData(const plat::Json& body, bool notBotherMe);
    void commitSuccess();
    void commitFailure();
    double insertRows(RowKind kind);
    double deleteRows(RowKind kind);
    double getTableViewHeight() const;

    double heightForRowAtIndexPath(plat::TableView& tableView, const plat::IndexPath& indexPath) override;
    int numberOfRowsInSection(plat::TableView& tableView, int section) override;
    std::shared_ptr<plat::TableViewCell> cellForRowAtIndexPath(plat::TableView& tableView,
                                                               const plat::IndexPath& indexPath) override;
    void didChangedRate(double rate) override;
    void didChangedOtherStatus(bool checked) override;
    bool textViewShouldChangeText(plat::TextView& textView, plat::TextRange range,
                                  const std::string& replacement) override;
    void keyboardWillShow(const plat::Notification& notification);
    void keyboardWillHide(const plat::Notification& notification);
    void moveViewUp(double offset);
    void restoreView();
    void hideKeyBoard();
    bool gestureRecognizerShouldReceiveTouch(plat::GestureRecognizer& recognizer,
                                             const plat::Touch& touch) override;
    // The site's pin; null for the user's location, which the map draws itself.
    std::shared_ptr<plat::AnnotationView> mapViewViewForAnnotation(
        plat::MapView& map, const std::shared_ptr<plat::MapAnnotation>& annotation) override;

    std::vector<std::shared_ptr<VLMSETableViewCell>> allCellsArray;
    std::vector<std::shared_ptr<VLMSETableViewCell>> showCellsArray;
    std::int64_t style = 0;
    bool showComplain = false;
    bool commiting = false;
    std::shared_ptr<plat::View> leftBgView;
    std::shared_ptr<plat::Button> leftCancelButton;
    std::shared_ptr<plat::TableView> tableView;
    std::shared_ptr<plat::View> rightBgView;
    std::shared_ptr<plat::Button> rightCancelButton;
    std::shared_ptr<plat::View> mapView;

    // The typed cells, once made.
    std::shared_ptr<VLMSEStarsTableViewCell> starsCell() const;
    std::shared_ptr<VLMSECheckBoxTableViewCell> reasonsCell() const;
    std::shared_ptr<VLMSECommentTableViewCell> commentCell() const;
    std::shared_ptr<VLMSEButtonTableViewCell> commitCell() const;
    std::shared_ptr<VLMSEMessageTableViewCell> messageCell() const;

private:
    using Action = void (VLMSpotEvaluationViewController::*)();
    std::shared_ptr<VLMSpotEvaluationViewController> self();
    // `action` on a touch up inside `control`, while the screen lives.
    void onTouchUp(plat::Control& control, Action action);
    std::shared_ptr<plat::Button> makeCloseButton(const plat::Rect& panel, Action action);
    void animateTableHeight(double height, double duration, double delay, double damping, double velocity);
    std::shared_ptr<plat::View> makeSiteMap(const plat::Rect& frame, double latitude, double longitude,
                                            const std::string& name);

    VLMKeyboardLift lift_;
    plat::Subscription keyboard_;
};
