/*
 * Builds an alert or action sheet in two stages. Once the view is loaded, build makes the labels
 * and a button for each action; viewDidLayoutSubviews then places them in box_ and sizes the box
 * to what it holds. An action or field added later discards the box and builds it anew. buttons_
 * pairs actions with their buttons in the order shown, and layout and lookup both read it. A press
 * ends in pressAction, which responds once and either hands over to onPress or dismisses and then
 * runs the handler.
 */
#include "platform/ui/AlertController.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/WeakSelf.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/TextField.h"

namespace plat {

namespace {
const Color kActionBlue = Color::rgb(0, 122, 255);
const Color kDestructiveRed = Color::rgb(255, 59, 48);
const Color kBoxColor = Color::white(0.97);
const Color kHairline = Color::white(0, 0.2);
constexpr double kAlertWidth = 270, kPadding = 16, kButtonHeight = 44, kSheetButtonHeight = 57,
                 kSheetMargin = 8;

std::shared_ptr<View> hairline(const Rect& frame) {
    auto v = std::make_shared<View>(frame);
    v->setBackgroundColor(kHairline);
    return v;
}
}  // namespace

std::shared_ptr<AlertAction> AlertAction::make(const std::string& title, AlertActionStyle style,
                                               Handler handler) {
    auto a = std::make_shared<AlertAction>();
    a->title_ = title;
    a->style_ = style;
    a->handler_ = std::move(handler);
    return a;
}

std::shared_ptr<AlertController> AlertController::make(std::optional<std::string> title,
                                                       std::optional<std::string> message,
                                                       AlertControllerStyle style) {
    return std::make_shared<AlertController>(std::move(title), std::move(message), style);
}

AlertController::AlertController(std::optional<std::string> title, std::optional<std::string> message,
                                 AlertControllerStyle style)
    : style_(style), alertTitle_(std::move(title)), message_(std::move(message)) {
    // The view is a translucent dimming layer, so what lies behind it has to stay visible.
    modalPresentationStyle = ModalPresentationStyle::OverFullScreen;
}

void AlertController::addAction(const std::shared_ptr<AlertAction>& action) {
    if (!action) return;
    actions_.push_back(action);
    // Before the view is loaded there is nothing to update, as loadView builds from the full list.
    if (isViewLoaded()) build();
}

// On an action sheet the call does nothing and configure is not run. Otherwise configure runs
// before the field joins textFields_; the frame set here is provisional, since layout sets it
// again.
void AlertController::addTextFieldWithConfigurationHandler(const std::function<void(TextField&)>& configure) {
    if (style_ != AlertControllerStyle::Alert) return;
    auto field = std::make_shared<TextField>(Rect{0, 0, kAlertWidth - 2 * kPadding, 28});
    field->borderStyle = TextBorderStyle::Line;
    field->font = Font::systemFont(13);
    if (configure) configure(*field);
    textFields_.push_back(field);
    if (isViewLoaded()) build();
}

// Only the first cancel action is moved; the others keep the order they were added in. An alert
// with A, Cancel, B shows A, B, Cancel, while one with OK, Cancel shows Cancel, OK.
std::vector<std::shared_ptr<AlertAction>> AlertController::orderedActions() const {
    std::vector<std::shared_ptr<AlertAction>> out;
    std::shared_ptr<AlertAction> cancel;
    for (auto& a : actions_) {
        if (a->style() == AlertActionStyle::Cancel && !cancel)
            cancel = a;
        else
            out.push_back(a);
    }
    // A cancel button goes left of a pair, at the bottom of a column and of an action sheet.
    if (cancel) {
        // This has to agree with the pair test in viewDidLayoutSubviews, or a cancel button could
        // end up on top of a column. out lacks the cancel action here, so size 1 matches two
        // buttons there. contentView is read at this point too, so it must be set before build
        // runs.
        bool pair =
            style_ == AlertControllerStyle::Alert && out.size() == 1 && textFields_.empty() && !contentView;
        if (pair)
            out.insert(out.begin(), cancel);
        else
            out.push_back(cancel);
    }
    return out;
}

void AlertController::loadView() {
    auto v = std::make_shared<View>(Screen::bounds());
    v->autoresizingMask = FlexibleWidth | FlexibleHeight;
    v->setBackgroundColor(Color::white(0, 0.4));
    // build fetches the view through view(), so it has to be set first.
    setView(v);
    build();
}

void AlertController::build() {
    auto v = view();
    // Only the box, labels and buttons are replaced. Text fields and contentView survive a
    // rebuild, with what was typed in them, and the next layout moves them into the new box.
    if (box_) box_->removeFromSuperview();
    buttons_.clear();
    box_ = std::make_shared<View>();
    v->addSubview(box_);
    titleLabel_ = std::make_shared<Label>();
    titleLabel_->setFont(Font::boldSystemFont(17));
    titleLabel_->setTextAlignment(TextAlignment::Center);
    titleLabel_->setNumberOfLines(0);
    titleLabel_->setText(alertTitle_.value_or(""));
    messageLabel_ = std::make_shared<Label>();
    messageLabel_->setFont(Font::systemFont(13));
    messageLabel_->setTextAlignment(TextAlignment::Center);
    messageLabel_->setNumberOfLines(0);
    messageLabel_->setText(message_.value_or(""));
    if (style_ == AlertControllerStyle::ActionSheet) {
        titleLabel_->setFont(Font::boldSystemFont(13));
        titleLabel_->setTextColor(Color::white(0.45));
        messageLabel_->setTextColor(Color::white(0.45));
    }
    for (auto& action : orderedActions()) {
        auto b = Button::make();
        b->setTitle(action->title(), ControlStateNormal);
        b->setTitleColor(action->style() == AlertActionStyle::Destructive ? kDestructiveRed : kActionBlue,
                         ControlStateNormal);
        b->setTitleColor(Color::white(0.6), ControlStateDisabled);
        // A null preferredAction matches nothing, because addAction refuses null actions.
        bool bold = action->style() == AlertActionStyle::Cancel || action == preferredAction;
        b->titleLabel()->setFont(bold ? Font::boldSystemFont(style_ == AlertControllerStyle::Alert ? 17 : 20)
                                      : Font::systemFont(style_ == AlertControllerStyle::Alert ? 17 : 20));
        // The button takes over the flag as it is now; pressAction reads the action's own flag
        // again at the press.
        b->setEnabled(action->enabled);
        // The controller owns the button through buttons_ and the button owns this function, so a
        // strong reference would be a cycle that keeps them all alive.
        auto weak = weakSelf(this);
        std::weak_ptr<AlertAction> weakAction = action;
        b->addTarget(
            [weak, weakAction](Control&) {
                auto self = weak.lock();
                if (auto a = weakAction.lock(); self && a) self->pressAction(a);
            },
            ControlEventTouchUpInside);
        buttons_.emplace_back(action, b);
    }
    // The new box is empty until the layout pass fills it.
    v->setNeedsLayout();
}

// Once on screen, its buttons take touches; tests driving the whole program wait for this.
void AlertController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    LOG_INFO("alert: shown");
}

// Runs again whenever the bounds change, so it empties the box and places everything afresh. y is
// the running bottom edge and ends up as the height of the box.
void AlertController::viewDidLayoutSubviews() {
    if (!box_) return;
    Rect bounds = view()->bounds();
    // Loops over a copy, because removing a subview changes the list being walked.
    for (auto& sub : std::vector<std::shared_ptr<View>>(box_->subviews())) sub->removeFromSuperview();
    bool sheet = style_ == AlertControllerStyle::ActionSheet;
    double width = sheet ? bounds.width() - 2 * kSheetMargin : kAlertWidth;
    double inner = width - 2 * kPadding;
    double y = kPadding + 4;
    bool hasText = false;
    for (auto& label : {titleLabel_, messageLabel_}) {
        if (label->text().empty()) continue;
        Size s = label->sizeThatFits({inner, 0});
        label->setFrame({kPadding, y, inner, s.height});
        box_->addSubview(label);
        y += s.height + 4;
        hasText = true;
    }
    // Leaves 16 points below the text: a lone label 20 high runs from 20 to 40, y is then 44, and
    // 12 more gives 56. Without text the top padding is dropped as well.
    if (hasText)
        y += kPadding - 4;
    else
        y = 0;
    for (auto& field : textFields_) {
        field->setFrame({kPadding, y, inner, 28});
        box_->addSubview(field);
        y += 28 + 6;
    }
    // Widens the 6 point gap after the last field to the usual 16.
    if (!textFields_.empty()) y += kPadding - 6;
    if (contentView) {
        double h = contentView->frame().height() > 0 ? contentView->frame().height() : 50;
        contentView->setFrame({0, y, width, h});
        box_->addSubview(contentView);
        y += h;
    }
    // On a sheet the cancel button is kept out of the column, since it gets a box of its own.
    std::shared_ptr<Button> cancelButton;
    std::vector<std::shared_ptr<Button>> column;
    for (auto& [action, button] : buttons_) {
        if (sheet && action->style() == AlertActionStyle::Cancel)
            cancelButton = button;
        else
            column.push_back(button);
    }
    double buttonHeight = sheet ? kSheetButtonHeight : kButtonHeight;
    bool pair = !sheet && column.size() == 2 && textFields_.empty() && !contentView;
    if (pair) {
        box_->addSubview(hairline({0, y, width, 0.5}));
        box_->addSubview(hairline({width / 2, y, 0.5, buttonHeight}));
        column[0]->setFrame({0, y, width / 2, buttonHeight});
        column[1]->setFrame({width / 2, y, width / 2, buttonHeight});
        for (auto& b : column) box_->addSubview(b);
        y += buttonHeight;
    } else {
        for (auto& b : column) {
            // With nothing above the first button, y is 0 and a separator would only mark the top
            // edge of the box.
            if (y > 0) box_->addSubview(hairline({0, y, width, 0.5}));
            b->setFrame({0, y, width, buttonHeight});
            box_->addSubview(b);
            y += buttonHeight;
        }
    }
    box_->setBackgroundColor(kBoxColor);
    box_->layer()->cornerRadius = 13;
    box_->setClipsToBounds(true);
    // Centring needs the final y, so the frame comes last. In bounds of 320 by 568, a box 144 high
    // lands at (25, 212).
    if (!sheet) {
        box_->setFrame({(bounds.width() - width) / 2, (bounds.height() - y) / 2, width, y});
        return;
    }
    // A sheet stacks upward from the bottom edge. In a height of 568 the cancel box spans 503 to
    // 560, and the main box then ends at 495, leaving 8 points between them.
    double bottom = bounds.height() - kSheetMargin;
    // The cancel box lies beside box_, not in it, so emptying box_ does not remove it and each
    // layout would add another.
    if (cancelBox_) cancelBox_->removeFromSuperview();
    if (cancelButton) {
        // The cancel button stands apart, below the others.
        cancelBox_ = std::make_shared<View>(Rect{kSheetMargin, bottom - buttonHeight, width, buttonHeight});
        cancelBox_->setBackgroundColor(Color::whiteColor());
        cancelBox_->layer()->cornerRadius = 13;
        cancelBox_->setClipsToBounds(true);
        cancelButton->setFrame({0, 0, width, buttonHeight});
        cancelBox_->addSubview(cancelButton);
        view()->addSubview(cancelBox_);
        bottom -= buttonHeight + kSheetMargin;
    }
    box_->setFrame({kSheetMargin, bottom - y, width, y});
}

// Laying out first gives the button its frame before the caller uses it. Actions are matched by
// address, so an equal copy or another controller's action gives nullptr.
std::shared_ptr<Button> AlertController::buttonForAction(const AlertAction& action) {
    view()->layoutIfNeeded();
    for (auto& [a, b] : buttons_)
        if (a.get() == &action) return b;
    return nullptr;
}

void AlertController::pressAction(const std::shared_ptr<AlertAction>& action) {
    if (pressed_ || !action || !action->enabled) return;
    // Set before any outside code runs, so a second tap during the dismissal, or a press from
    // within a callback, does nothing. It is not cleared again.
    pressed_ = true;
    auto self = sharedSelf(this);
    // The owner takes the press over completely: the action's handler is not run and nothing is
    // dismissed here.
    if (onPress) {
        onPress(action);
        return;
    }
    // Holding self keeps the controller alive until the handler has run, even if dismissal drops
    // the last other reference.
    auto run = [self, action] {
        if (action->handler_) action->handler_(*action);
    };
    if (presentingViewController())
        dismissViewController(true, run);
    else
        run();
}

}  // namespace plat
