/*
 * Runs the hotspot survey as a panel that drops over a dimmed screen, with a second panel for the
 * map of the last site that slides in from the right. The six cells are made once and kept in
 * allCellsArray, while showCellsArray holds those on show and answers the table's questions. A
 * rating of 3 or less brings in the reasons row, and ticking the free-text reason brings in the
 * comment row; style and showComplain record which of the two are wanted. Commit gathers the
 * answers from the cells, sends them through VLMEvaluationDataGetter and closes the panel on
 * success. Closing animates the panel away and then takes the screen off its parent.
 */
#include "ui/wifi/VLMSpotEvaluationViewController.h"

#include <cmath>
#include <cstdio>

#include "module/evaluation/VLMEvaluationDataGetter.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/core/WeakSelf.h"
#include "platform/graphics/AttributedString.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/MapAnnotation.h"
#include "platform/ui/MapView.h"
#include "platform/ui/Toast.h"
#include "platform/ui/Window.h"
#include "ui/common/Palette.h"
#include "ui/wifi/VLMWifiMapViewController.h"

namespace {

// The starting height is the sum of the four rows shown at first: title 70, message 50, stars 44
// and commit 44 make 208. Change it together with the cells' own heights.
constexpr double kPanelInset = 64, kCloseSize = 36, kInitialTableHeight = 208;

double screenWidth() {
    return plat::Screen::bounds().width();
}

double screenHeight() {
    return plat::Screen::bounds().height();
}

// Moves a rectangle vertically and keeps its size; the slides of the panel are built from it, as
// those of the map are from withX.
plat::Rect withY(const plat::Rect& r, double y) {
    return {r.x(), y, r.width(), r.height()};
}

plat::Rect withX(const plat::Rect& r, double x) {
    return {x, r.y(), r.width(), r.height()};
}

// The cell made for `index`, as its own type; null before the cells are made.
template <class Cell>
std::shared_ptr<Cell> cellAt(const std::vector<std::shared_ptr<VLMSETableViewCell>>& cells,
                             std::size_t index) {
    // Also null when the cell at that index is of another type, so the Cell indices and the order
    // in which initAllCells fills the array must agree.
    return index < cells.size() ? std::dynamic_pointer_cast<Cell>(cells[index]) : nullptr;
}

}  // namespace

std::shared_ptr<VLMSpotEvaluationViewController> VLMSpotEvaluationViewController::self() {
    return plat::sharedSelf(this);
}

void VLMSpotEvaluationViewController::viewDidLoad() {
    plat::ViewController::viewDidLoad();
    // Fully transparent at first, so that showEvaluateView can fade the dimming in along with the
    // panel.
    view()->setBackgroundColor(paletteBlackColor().withAlpha(0));
}

void VLMSpotEvaluationViewController::viewWillAppear(bool animated) {
    plat::ViewController::viewWillAppear(animated);
    // The handle is kept only from appearing to disappearing, so the keyboard is followed just
    // while the survey is on screen. The callbacks are bound weakly and do not keep the screen
    // alive.
    keyboard_ = vlm_observeKeyboard(plat::bindWeak(this, &VLMSpotEvaluationViewController::keyboardWillShow),
                                    plat::bindWeak(this, &VLMSpotEvaluationViewController::keyboardWillHide));
}

void VLMSpotEvaluationViewController::viewWillDisappear(bool animated) {
    plat::ViewController::viewWillDisappear(animated);
    keyboard_.reset();
}

void VLMSpotEvaluationViewController::viewDidAppear(bool animated) {
    plat::ViewController::viewDidAppear(animated);
    // The drop starts here and not in viewDidLoad, when the view is on screen and the movement can
    // be seen.
    showEvaluateView();
}

void VLMSpotEvaluationViewController::showEvaluateView() {
    // The panel is built once. A later appearance replays the drop with the same cells, so the
    // rating and ticks already given are kept.
    if (!leftBgView) initLeftBgView();
    const double height = screenHeight();
    view()->setBackgroundColor(paletteBlackColor().withAlpha(0));
    const plat::Rect f = leftBgView->frame();
    // The panel is lifted by a full screen height, just out of sight, before the animation brings
    // it back to y = 0.
    leftBgView->setFrame(withY(f, -height));
    auto layer = leftBgView;
    auto root = view();
    // The block holds the two views themselves and not the screen, so it needs nothing else from
    // the controller while it runs.
    plat::View::animateWithSpring(plat::Seconds(0.9), plat::Seconds(0.1), 0.6, 0.2,
                                  plat::AnimationOptionCurveEaseIn, [layer, root, f] {
                                      layer->setFrame(withY(f, 0));
                                      layer->setAlpha(1);
                                      root->setBackgroundColor(paletteBlackColor().withAlpha(0.75));
                                  });
}

void VLMSpotEvaluationViewController::initLeftBgView() {
    const double width = screenWidth(), height = screenHeight();
    leftBgView = std::make_shared<plat::View>(plat::Rect{0, 0, width, height});
    leftBgView->setBackgroundColor(paletteClearColor());
    view()->addSubview(leftBgView);
    auto weak = plat::weakSelf(this);
    auto tap = plat::TapGestureRecognizer::make(
        plat::bindWeak(weak, &VLMSpotEvaluationViewController::hideKeyBoard), weak);
    // Taps still reach the views beneath; the recognizer only adds the closing of the keyboard.
    tap->cancelsTouchesInView = false;
    // The delegate limits the recognizer to touches on the bare background, see
    // gestureRecognizerShouldReceiveTouch.
    tap->delegate = std::weak_ptr<plat::GestureRecognizerDelegate>(self());
    leftBgView->addGestureRecognizer(tap);

    tableView = std::make_shared<plat::TableView>(plat::Rect{0, 0, width - kPanelInset, kInitialTableHeight});
    // Room for the reasons and the comment, so that the whole panel stays near the middle.
    const auto& reasons = VLMEvaluationDataGetter::sharedInstance().reasonArray;
    // A missing list counts as no reasons. The table then moves up by (10 + 54) / 2 = 32 points,
    // and each pair of reasons, a last odd one included, adds half of kRowHeight.
    const double n = static_cast<double>(reasons ? reasons->size() : 0);
    const plat::Point centre = leftBgView->center();
    tableView->setCenter({centre.x, centre.y - (std::ceil(n / 2) * kRowHeight + 10 + 54) / 2});
    tableView->setBackgroundColor(paletteClearColor());
    // The data source and delegate are in place before initAllCells, which ends by reloading the
    // table.
    tableView->setDataSource(std::weak_ptr<plat::TableViewDataSource>(self()));
    tableView->setDelegate(std::weak_ptr<plat::TableViewDelegate>(self()));
    tableView->bounces = false;
    tableView->setSeparatorStyle(plat::TableViewCellSeparatorStyle::None);
    tableView->layer()->cornerRadius = 4;
    tableView->setClipsToBounds(true);
    leftBgView->addSubview(tableView);
    initAllCells();

    // The button is placed from the table's top-right corner. animateTableHeight changes only the
    // height, so the corner and the button stay where they are when rows come and go.
    leftCancelButton =
        makeCloseButton(tableView->frame(), &VLMSpotEvaluationViewController::leftCancelAction);
    leftBgView->addSubview(leftCancelButton);
    // Invisible until showEvaluateView fades it in, so the panel does not flash at its final
    // place.
    leftBgView->setAlpha(0);
}

// Ties each identifier to the make of its class, so a dequeued cell arrives with its subviews and
// looks. The strings must match those initAllCells asks for.
void VLMSpotEvaluationViewController::registerCell() {
    tableView->registerCell("VLMSETitleTableViewCell",
                            [](const std::string&) { return VLMSETitleTableViewCell::make(); });
    tableView->registerCell("VLMSEMessageTableViewCell",
                            [](const std::string&) { return VLMSEMessageTableViewCell::make(); });
    tableView->registerCell("VLMSEStarsTableViewCell",
                            [](const std::string&) { return VLMSEStarsTableViewCell::make(); });
    tableView->registerCell("VLMSECheckBoxTableViewCell",
                            [](const std::string&) { return VLMSECheckBoxTableViewCell::make(); });
    tableView->registerCell("VLMSECommentTableViewCell",
                            [](const std::string&) { return VLMSECommentTableViewCell::make(); });
    tableView->registerCell("VLMSEButtonTableViewCell",
                            [](const std::string&) { return VLMSEButtonTableViewCell::make(); });
}

// Makes the six cells, fills them and wires their events to this screen. The order of the pushes
// into allCellsArray is what the Cell indices rely on; showCellsArray starts with four of them.
void VLMSpotEvaluationViewController::initAllCells() {
    // Has to come first: the casts below are dereferenced at once and need a cell of the
    // registered type.
    registerCell();
    allCellsArray.clear();
    showCellsArray.clear();
    allCellsArray.reserve(6);
    showCellsArray.reserve(6);
    auto take = [&](const char* identifier) { return tableView->dequeueReusableCell(identifier); };

    auto title = std::dynamic_pointer_cast<VLMSETitleTableViewCell>(take("VLMSETitleTableViewCell"));
    title->loadData();
    allCellsArray.push_back(title);
    showCellsArray.push_back(title);

    auto message = std::dynamic_pointer_cast<VLMSEMessageTableViewCell>(take("VLMSEMessageTableViewCell"));
    message->loadData();
    // The buttons exist from make on, so their actions can be attached whether or not the button
    // is hidden.
    onTouchUp(*message->mapButton, &VLMSpotEvaluationViewController::showMapAction);
    allCellsArray.push_back(message);
    showCellsArray.push_back(message);

    auto stars = std::dynamic_pointer_cast<VLMSEStarsTableViewCell>(take("VLMSEStarsTableViewCell"));
    stars->loadData();
    // Attached after loadData, so setting the initial five stars there cannot call back into a
    // half-filled screen.
    stars->rateView->delegate = std::weak_ptr<KPXRateViewDelegate>(self());
    allCellsArray.push_back(stars);
    showCellsArray.push_back(stars);

    auto reasons = std::dynamic_pointer_cast<VLMSECheckBoxTableViewCell>(take("VLMSECheckBoxTableViewCell"));
    reasons->loadData();
    // loadData creates checkBoxView, so the delegate can be set only after it.
    reasons->checkBoxView->delegate = std::weak_ptr<VLMMutiCheckBoxViewDelegate>(self());
    // The reasons and comment cells are prepared but left out of showCellsArray until the rating
    // or a tick asks for them.
    allCellsArray.push_back(reasons);

    auto comment = std::dynamic_pointer_cast<VLMSECommentTableViewCell>(take("VLMSECommentTableViewCell"));
    comment->commentView->delegate = std::weak_ptr<plat::TextViewDelegate>(self());
    allCellsArray.push_back(comment);

    auto commit = std::dynamic_pointer_cast<VLMSEButtonTableViewCell>(take("VLMSEButtonTableViewCell"));
    commit->updateData();
    onTouchUp(*commit->commitButton, &VLMSpotEvaluationViewController::commitButtonAction);
    allCellsArray.push_back(commit);
    showCellsArray.push_back(commit);
    tableView->reloadData();
}

// This and the four getters below look in allCellsArray, so they find a cell even while its row is
// hidden, and give null before initAllCells has run.
std::shared_ptr<VLMSEStarsTableViewCell> VLMSpotEvaluationViewController::starsCell() const {
    return cellAt<VLMSEStarsTableViewCell>(allCellsArray, CellStars);
}

std::shared_ptr<VLMSECheckBoxTableViewCell> VLMSpotEvaluationViewController::reasonsCell() const {
    return cellAt<VLMSECheckBoxTableViewCell>(allCellsArray, CellReasons);
}

std::shared_ptr<VLMSECommentTableViewCell> VLMSpotEvaluationViewController::commentCell() const {
    return cellAt<VLMSECommentTableViewCell>(allCellsArray, CellComment);
}

std::shared_ptr<VLMSEButtonTableViewCell> VLMSpotEvaluationViewController::commitCell() const {
    return cellAt<VLMSEButtonTableViewCell>(allCellsArray, CellCommit);
}

std::shared_ptr<VLMSEMessageTableViewCell> VLMSpotEvaluationViewController::messageCell() const {
    return cellAt<VLMSEMessageTableViewCell>(allCellsArray, CellMessage);
}

// ---- rows

double VLMSpotEvaluationViewController::getTableViewHeight() const {
    double height = 0;
    for (const auto& cell : showCellsArray) height += cell->cellHight;
    return height;
}

// Puts the cells into showCellsArray first and tells the table afterwards, because the table's row
// count comes from that array and must already include them. Returns the new total height; the
// caller animates the table to it.
double VLMSpotEvaluationViewController::insertRows(RowKind kind) {
    using plat::IndexPath;
    using plat::TableViewRowAnimation;
    auto at = [&](std::size_t row, std::size_t cell) {
        showCellsArray.insert(showCellsArray.begin() + static_cast<std::ptrdiff_t>(row), allCellsArray[cell]);
    };
    switch (kind) {
        case RowKind::Reasons:
            // Row 3 follows title, message and stars. Inserting there requires those three to be
            // on show.
            at(3, CellReasons);
            tableView->insertRowsAtIndexPaths({IndexPath::forRow(3, 0)}, TableViewRowAnimation::Top);
            break;
        case RowKind::Comment:
            at(4, CellComment);
            tableView->insertRowsAtIndexPaths({IndexPath::forRow(4, 0)}, TableViewRowAnimation::Bottom);
            break;
        case RowKind::Both:
            // The order matters: row 4 is the place of the comment only once the reasons stand at
            // row 3. The result is title, message, stars, reasons, comment, commit.
            at(3, CellReasons);
            at(4, CellComment);
            tableView->insertRowsAtIndexPaths({IndexPath::forRow(3, 0), IndexPath::forRow(4, 0)},
                                              TableViewRowAnimation::Bottom);
            break;
        default:
            break;
    }
    return getTableViewHeight();
}

// The reverse of insertRows, with the same fixed positions. Which cell stands there is not
// examined: with four rows on show, row 3 is the commit cell. Callers therefore check style or
// showComplain first and delete only what was inserted.
double VLMSpotEvaluationViewController::deleteRows(RowKind kind) {
    using plat::IndexPath;
    using plat::TableViewRowAnimation;
    auto erase = [&](std::size_t row, std::size_t count) {
        // When the rows are too few the array stays as it is and the table is not told, so the two
        // remain in step. For example, deleting row 4 needs at least five rows.
        if (showCellsArray.size() < row + count) return false;
        showCellsArray.erase(showCellsArray.begin() + static_cast<std::ptrdiff_t>(row),
                             showCellsArray.begin() + static_cast<std::ptrdiff_t>(row + count));
        return true;
    };
    switch (kind) {
        case RowKind::Reasons:
            if (erase(3, 1))
                tableView->deleteRowsAtIndexPaths({IndexPath::forRow(3, 0)}, TableViewRowAnimation::Top);
            break;
        case RowKind::Comment:
            if (erase(4, 1))
                tableView->deleteRowsAtIndexPaths({IndexPath::forRow(4, 0)}, TableViewRowAnimation::Bottom);
            break;
        case RowKind::Both:
            if (erase(3, 2))
                tableView->deleteRowsAtIndexPaths({IndexPath::forRow(3, 0), IndexPath::forRow(4, 0)},
                                                  TableViewRowAnimation::Top);
            break;
        default:
            break;
    }
    return getTableViewHeight();
}

void VLMSpotEvaluationViewController::animateTableHeight(double height, double duration, double delay,
                                                         double damping, double velocity) {
    // The origin and width are kept, so the panel grows and shrinks at its lower edge only.
    auto table = tableView;
    const plat::Rect f = table->frame();
    plat::View::animateWithSpring(plat::Seconds(duration), plat::Seconds(delay), damping, velocity,
                                  plat::AnimationOptionCurveEaseOut, [table, f, height] {
                                      table->setFrame({f.x(), f.y(), f.width(), height});
                                  });
}

double VLMSpotEvaluationViewController::heightForRowAtIndexPath(plat::TableView&,
                                                                const plat::IndexPath& indexPath) {
    const auto row = static_cast<std::size_t>(indexPath.row);
    // A row outside the array gets height 0, and cellForRowAtIndexPath gives a blank cell for it.
    return row < showCellsArray.size() ? showCellsArray[row]->cellHight : 0;
}

int VLMSpotEvaluationViewController::numberOfRowsInSection(plat::TableView&, int) {
    return static_cast<int>(showCellsArray.size());
}

std::shared_ptr<plat::TableViewCell> VLMSpotEvaluationViewController::cellForRowAtIndexPath(
    plat::TableView&, const plat::IndexPath& indexPath) {
    const auto row = static_cast<std::size_t>(indexPath.row);
    // The same cell object is handed out each time, so ticks, stars and typed text survive a
    // reload or the removal of a row.
    if (row < showCellsArray.size()) return showCellsArray[row];
    return std::make_shared<plat::TableViewCell>();
}

// style is 1 while the reasons row is on show and 0 otherwise, so only crossing the limit changes
// the rows. From 5 to 4 nothing happens, from 4 to 2 the row comes in, from 2 to 1 nothing again,
// and from 2 back to 5 it goes.
void VLMSpotEvaluationViewController::didChangedRate(double rate) {
    if (rate <= 3.0 && style == 0) {
        style = 1;
        // showComplain outlives a good rating: if the free-text reason was ticked when the rows
        // went away, both rows come back together.
        const double height = insertRows(showComplain ? RowKind::Both : RowKind::Reasons);
        animateTableHeight(height, 0.3, 0.1, 1.0, 1.0);
    } else if (rate > 3.0 && style == 1) {
        style = 0;
        const double height = deleteRows(showComplain ? RowKind::Both : RowKind::Reasons);
        animateTableHeight(height, 0.3, 0, 0.8, 0.8);
    }
}

void VLMSpotEvaluationViewController::didChangedOtherStatus(bool checked) {
    auto comment = commentCell();
    if (!comment) return;
    if (checked) {
        // A second "其他" from the service reports too; the comment row shows once.
        if (showComplain) return;
        // The box that reports here lies in the reasons row, so that row is on show and the
        // comment can take the place after it.
        showComplain = true;
        const double height = insertRows(RowKind::Comment);
        comment->commentView->userInteractionEnabled = true;
        animateTableHeight(height, 0.6, 0, 0.8, 0.8);
    } else {
        if (!showComplain) return;
        // Editing ends before the row is removed, so the keyboard does not stay up for a text view
        // that has left the table.
        view()->endEditing(true);
        comment->commentView->userInteractionEnabled = false;
        showComplain = false;
        const double height = deleteRows(RowKind::Comment);
        animateTableHeight(height, 0.3, 0, 0.8, 0.8);
    }
}

// ---- comment

bool VLMSpotEvaluationViewController::textViewShouldChangeText(plat::TextView& textView,
                                                               plat::TextRange range,
                                                               const std::string& replacement) {
    // The return key is set as Done on this text view, so a lone line break closes the keyboard
    // and is not entered.
    if (replacement == "\n") {
        textView.resignFirstResponder();
        return false;
    }
    const std::size_t length = plat::utf8Length(textView.text());
    // The part of the range that really lies in the text. With length 10, location 8 and range
    // length 5, min(5, 10 - 8) = 2 is removed. Without the clamping, the unsigned subtraction in
    // the next check could wrap round to a huge number.
    const std::size_t removed = std::min(range.length, length - std::min(range.location, length));
    // Tests the length the text would have after the edit, so replacing a selection in a full
    // comment is allowed as long as the result fits. A longer edit is refused whole, not cut.
    if (length - removed + plat::utf8Length(replacement) > kMaxCommentLength) {
        auto alert = std::make_shared<plat::AlertView>("提示", kTooLongMessage,
                                                       std::weak_ptr<plat::AlertViewDelegate>{}, "返回",
                                                       std::vector<std::string>{});
        alert->show();
        return false;
    }
    return true;
}

void VLMSpotEvaluationViewController::keyboardWillShow(const plat::Notification& notification) {
    const auto end = notification.userInfo.find(plat::kKeyboardFrameEndUserInfoKey);
    if (end == notification.userInfo.end()) return;
    const auto frame = plat::rectFromJson(*end);
    auto comment = commentCell();
    auto window = view()->window();
    // Without a readable keyboard frame, the comment cell or a window there is nothing to measure,
    // and the view stays where it is.
    if (!frame || !comment || !window) return;
    const auto box = comment->commentView;
    const double bottom = box->convertRectToView(box->bounds(), nullptr).maxY();
    // The height left above the keyboard. In a 667-point window with a 258-point keyboard it is
    // 409; a comment box ending at 450 then gives an offset of -41 less kKeyboardClearance, and
    // negative means upwards.
    const double available = window->bounds().height() - frame->height();
    if (bottom + kKeyboardClearance > available) moveViewUp(available - bottom - kKeyboardClearance);
}

void VLMSpotEvaluationViewController::keyboardWillHide(const plat::Notification&) {
    restoreView();
}

// Shifts the root view, so the panel and its close button move together. restoreView undoes it
// through the same lift_ when the keyboard hides.
void VLMSpotEvaluationViewController::moveViewUp(double offset) {
    lift_.move(*view(), offset);
}

void VLMSpotEvaluationViewController::restoreView() {
    lift_.restore(*view());
}

void VLMSpotEvaluationViewController::hideKeyBoard() {
    view()->endEditing(true);
}

bool VLMSpotEvaluationViewController::gestureRecognizerShouldReceiveTouch(plat::GestureRecognizer&,
                                                                          const plat::Touch& touch) {
    // Only a touch on the panel's empty background counts. Touches on the table, its cells or the
    // close button are turned down, so tapping there does not end editing.
    return touch.view.lock() == leftBgView;
}

// ---- commit

void VLMSpotEvaluationViewController::commitButtonAction() {
    view()->endEditing(true);
    auto stars = starsCell();
    if (!stars) return;
    const double rate = stars->rateView->rate();
    char rank[32];
    // The rank is sent as text without decimals: 4.0 becomes "4".
    std::snprintf(rank, sizeof rank, "%0.f", rate);
    auto& getter = VLMEvaluationDataGetter::sharedInstance();
    plat::Json body = {{"siteCode", getter.siteCode.value_or("")}, {"rank", rank}};
    // From 4 stars up no reasons are sent, even if boxes were ticked under an earlier, lower
    // rating and are now hidden.
    if (rate < 4.0) {
        std::vector<std::string> reasons;
        const auto& boxes = reasonsCell()->checkBoxView->checkboxes;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            if (!boxes[i]->checked()) continue;
            // The last box is the free-text one the reasons cell appends, so with five boxes index
            // 4 sends the comment as remarks and indices 0 to 3 send their own captions. Adding a
            // box after it would break this rule.
            if (i + 1 == boxes.size())
                body["remarks"] = commentCell()->commentView->text();
            else
                reasons.push_back(boxes[i]->text());
        }
        // The field is left out when no listed reason is ticked, rather than sent as an empty
        // list.
        if (!reasons.empty()) body["reasons"] = reasons;
    }
    auto commit = commitCell();
    commitData(body, commit && commit->notBotherCheckBox && commit->notBotherCheckBox->checked());
}

void VLMSpotEvaluationViewController::commitData(const plat::Json& body, bool notBotherMe) {
    // A further tap on commit is ignored while an answer is under way. The flag is cleared at once
    // on failure, but on success only when the panel starts to close.
    if (commiting) return;
    commiting = true;
    // The replace handler matters for the log: with the default one, dump throws on text that is
    // not valid UTF-8.
    LOG_INFO("-[VLMSpotEvaluationViewController commitData:notBotherMe:] - {}",
             body.dump(-1, ' ', false, plat::Json::error_handler_t::replace));
    auto weak = plat::weakSelf(this);
    auto& getter = VLMEvaluationDataGetter::sharedInstance();
    getter.commitMyEvaluation(body, [weak](bool success) {
        LOG_INFO("-[VLMSpotEvaluationViewController commitData:notBotherMe:] - commit {}",
                 success ? "Success" : "Failure");
        // The reply may come after the user has closed the survey; then there is no screen left to
        // update.
        auto screen = weak.lock();
        if (!screen) return;
        if (success)
            screen->commitSuccess();
        else
            screen->commitFailure();
    });
    // The opt-out is requested whether or not the commit succeeds, and its result is only logged.
    if (notBotherMe) {
        getter.doNotBotherMe([](bool success) {
            LOG_INFO("-[VLMSpotEvaluationViewController commitData:notBotherMe:] - do not bother me {}",
                     success ? "Success" : "Failure");
        });
    }
}

void VLMSpotEvaluationViewController::commitSuccess() {
    plat::Toast::show("提交完成", view(), plat::Seconds(1.0));
    auto weak = plat::weakSelf(this);
    // The wait equals the time the message is shown, so the user can read it before the panel
    // leaves. commiting stays set meanwhile, which rules out a second answer.
    plat::dispatchAfter(plat::Seconds(1.0), [weak] {
        auto screen = weak.lock();
        if (!screen) return;
        screen->commiting = false;
        screen->leftCancelAction();
    });
}

void VLMSpotEvaluationViewController::commitFailure() {
    // Cleared at once and the panel left open, so the user can try again with the same answers.
    commiting = false;
    plat::Toast::show("提交失败", view(), plat::Seconds(1.0));
}

// ---- closing

void VLMSpotEvaluationViewController::leftCancelAction() {
    if (!leftBgView) return;
    auto layer = leftBgView;
    auto root = view();
    // A strong reference on purpose: it keeps the screen alive until the last completion has
    // removed it from its parent.
    auto screen = self();
    const double height = screenHeight();
    plat::View::animateWithSpring(
        plat::Seconds(0.1), plat::Seconds(0.1), 1.0, 0, plat::AnimationOptionCurveLinear,
        [layer] { layer->setAlpha(0.8); },
        [layer, root, screen, height](bool) {
            plat::View::animateWithSpring(
                plat::Seconds(0.8), plat::Seconds(0), 1.0, 0, plat::AnimationOptionNone,
                [layer, root, height] {
                    layer->setFrame(withY(layer->frame(), -height));
                    layer->setAlpha(0.4);
                    root->setBackgroundColor(paletteBlackColor().withAlpha(0));
                },
                [root, screen](bool) {
                    // The view leaves its superview before the controller leaves its parent.
                    root->removeFromSuperview();
                    screen->removeFromParentViewController();
                });
        });
}

// ---- the map of the last site

void VLMSpotEvaluationViewController::showMapAction() {
    // Built at the first tap and kept afterwards, so the site's place and name are those the
    // getter held at that time.
    if (!rightBgView) initRightBgView();
    const double width = screenWidth();
    // The start position is set on each showing: just past the right edge and invisible. The
    // panels then move together, the survey out to -width and the map in to 0.
    rightBgView->setFrame(withX(rightBgView->frame(), width));
    rightBgView->setAlpha(0);
    auto left = leftBgView, right = rightBgView;
    plat::View::animateWithSpring(plat::Seconds(0.4), plat::Seconds(0.1), 0.8, 0.2, plat::AnimationOptionNone,
                                  [left, right, width] {
                                      left->setFrame(withX(left->frame(), -width));
                                      right->setFrame(withX(right->frame(), 0));
                                      right->setAlpha(1);
                                  });
}

// Reverses the slide of showMapAction. The map panel is not removed but parked at x = width for
// the next time.
void VLMSpotEvaluationViewController::rightCancelAction() {
    if (!rightBgView) return;
    const double width = screenWidth();
    auto left = leftBgView, right = rightBgView;
    plat::View::animateWithSpring(plat::Seconds(0.4), plat::Seconds(0.1), 0.8, 0.2, plat::AnimationOptionNone,
                                  [left, right, width] {
                                      left->setFrame(withX(left->frame(), 0));
                                      right->setFrame(withX(right->frame(), width));
                                  });
}

void VLMSpotEvaluationViewController::initRightBgView() {
    const double width = screenWidth(), height = screenHeight();
    rightBgView = std::make_shared<plat::View>(plat::Rect{0, 0, width, height});
    rightBgView->setBackgroundColor(paletteClearColor());
    // The map panel must lie above the survey panel to receive touches while it is on show.
    if (leftBgView)
        view()->insertSubviewAbove(rightBgView, leftBgView);
    else
        view()->addSubview(rightBgView);

    const double mapWidth = width - kPanelInset;
    const double mapHeight = 1.25 * mapWidth;
    // Centred on the screen: at 375 by 667 the map is 311 wide and 388.75 high and starts at x =
    // 32, y = 139.125.
    const plat::Rect frame{(width - mapWidth) / 2, (height - mapHeight) / 2, mapWidth, mapHeight};
    const auto& getter = VLMEvaluationDataGetter::sharedInstance();
    const std::string name = getter.siteName.value_or("");
    mapView = makeSiteMap(frame, getter.latitude.value_or(0), getter.longitude.value_or(0), name);
    mapView->setFrame(frame);
    mapView->autoresizingMask = plat::FlexibleWidth | plat::FlexibleHeight;
    mapView->layer()->cornerRadius = 4;
    mapView->setClipsToBounds(true);
    rightBgView->addSubview(mapView);

    rightCancelButton = makeCloseButton(frame, &VLMSpotEvaluationViewController::rightCancelAction);
    rightBgView->addSubview(rightCancelButton);
    rightBgView->setAlpha(0);
}

// The screen owns the cells and panels, and they own their controls. A strong reference in the
// handler would close that circle and keep the screen from being freed, so the handler locks a
// weak one at each touch.
void VLMSpotEvaluationViewController::onTouchUp(plat::Control& control, Action action) {
    auto weak = plat::weakSelf(this);
    control.addTarget(
        [weak, action](plat::Control&) {
            if (auto screen = weak.lock()) (screen.get()->*action)();
        },
        plat::ControlEventTouchUpInside, weak);
}

// The close button on the top-right corner of a panel.
std::shared_ptr<plat::Button> VLMSpotEvaluationViewController::makeCloseButton(const plat::Rect& panel,
                                                                               Action action) {
    auto button = plat::Button::make();
    // The button sits above the panel with its right edge in line. For a panel with right edge 343
    // and top 200 its frame is 307, 164, 36, 36.
    button->setFrame({panel.maxX() - kCloseSize, panel.minY() - kCloseSize, kCloseSize, kCloseSize});
    button->setBackgroundColor(paletteClearColor());
    button->setBackgroundImage(plat::Image::named("icon_pop_close"), plat::ControlStateNormal);
    onTouchUp(*button, action);
    return button;
}

std::shared_ptr<plat::View> VLMSpotEvaluationViewController::makeSiteMap(const plat::Rect& frame,
                                                                         double latitude, double longitude,
                                                                         const std::string& name) {
    auto map = std::make_shared<plat::MapView>(frame);
    // Set before the annotation is added, so mapViewViewForAnnotation can supply its pin.
    map->delegate = std::weak_ptr<plat::MapViewDelegate>(self());
    map->setCenterCoordinate(VLMWifiMapViewController::cityMapCenter());
    map->setShowsUserLocation(true);
    map->setUserTrackingMode(plat::UserTrackingMode::Follow);
    map->showsScale = false;
    map->showsCompass = false;
    auto site = std::make_shared<plat::PointAnnotation>(plat::LocationCoordinate{latitude, longitude}, name);
    map->addAnnotation(site);
    // Replaces the city centre set above with the site itself. A span of 0.02 degrees is about 2.2
    // km from north to south.
    map->setRegion({{latitude, longitude}, {0.02, 0.02}}, true);
    map->selectAnnotation(site, true);
    return map;
}

std::shared_ptr<plat::AnnotationView> VLMSpotEvaluationViewController::mapViewViewForAnnotation(
    plat::MapView& map, const std::shared_ptr<plat::MapAnnotation>& annotation) {
    // Only the kind of annotation makeSiteMap adds gets a pin from here; others are answered with
    // null.
    if (!std::dynamic_pointer_cast<plat::PointAnnotation>(annotation)) return nullptr;
    auto pin = std::dynamic_pointer_cast<plat::PinAnnotationView>(
        map.dequeueReusableAnnotationView(kAnnotationReuseIdentifier));
    // A reused pin still carries its former annotation and must be given the new one. The settings
    // below are applied to both reused and new pins; canShowCallout lets the selected site show
    // its name.
    if (pin)
        pin->setAnnotation(annotation);
    else
        pin = std::make_shared<plat::PinAnnotationView>(annotation, kAnnotationReuseIdentifier);
    pin->canShowCallout = true;
    pin->pinColor = plat::PinAnnotationColor::Purple;
    return pin;
}
