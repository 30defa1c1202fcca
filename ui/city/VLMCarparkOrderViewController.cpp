/*
 * Runs a booking form for a plate number, the sheet that picks the plate's first character, and a
 * plain success page. A tap on the prefix button puts a new picker over the whole window; the
 * picker reports the choice through its weak delegate to onPrefixSelected, then slides out and
 * removes itself. The form registers for keyboard notifications whenever it is about to appear,
 * lifts its view when the keyboard would cover the order button, and puts it back when the
 * keyboard hides. Its texts and figures are filled once, when the view loads.
 */
#include "ui/city/VLMCarparkOrderViewController.h"

#include <cmath>

#include "platform/core/WeakSelf.h"
#include "platform/graphics/AttributedString.h"
#include "platform/text/Date.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Window.h"
#include "ui/common/Palette.h"

namespace {

// The first characters of mainland plates by division code (11 first, 65 last), then Taiwan's.
const char* const kProvinces[] = {"京", "津", "冀", "晋", "蒙", "辽", "吉", "黑", "沪", "苏", "浙",
                                  "皖", "闽", "赣", "鲁", "豫", "鄂", "湘", "粤", "桂", "琼", "渝",
                                  "川", "贵", "云", "藏", "陕", "甘", "青", "宁", "新", "台"};

// Draws the outline on the layer; the form uses it for the time label and the plate box, with
// different radii.
void frameLayer(plat::View& view, const plat::Color& color, double width, double radius) {
    view.layer()->borderColor = color;
    view.layer()->borderWidth = width;
    view.layer()->cornerRadius = radius;
}

}  // namespace

// ---- prefix picker --------------------------------------------------------------------------------

VLMPlatePrefixSelectionView::VLMPlatePrefixSelectionView(const plat::Rect& frame) : plat::View(frame) {}

std::shared_ptr<VLMPlatePrefixSelectionView> VLMPlatePrefixSelectionView::make(const plat::Rect& frame) {
    auto picker = std::make_shared<VLMPlatePrefixSelectionView>(frame);
    // Set-up is a second step because initialize takes a weak reference to the picker, which needs
    // a shared pointer that already owns it. A picker built with the constructor alone has no
    // sheet and no buttons.
    picker->initialize();
    return picker;
}

void VLMPlatePrefixSelectionView::initialize() {
    provinces.assign(std::begin(kProvinces), std::end(kProvinces));
    setBackgroundColor(plat::Color::rgba(0, 0, 0, 0.8));
    contentView = std::make_shared<plat::View>();
    contentView->setBackgroundColor(paletteWhiteColor());
    addSubview(contentView);
    // The handlers below are kept by the picker's own buttons and recognizer. A strong reference
    // in them would make the picker own itself and never be freed.
    auto weak = plat::weakSelf(this);
    for (std::size_t i = 0; i < provinces.size(); ++i) {
        auto button = plat::Button::make(plat::ButtonType::System);
        button->setTitle(provinces[i], plat::ControlStateNormal);
        button->setTitleColor(paletteWhiteColor(), plat::ControlStateNormal);
        button->setBackgroundColor(paletteThemeRedColor());
        button->layer()->cornerRadius = 2;
        button->setClipsToBounds(true);
        // The tag is the index into `provinces`, which onButtonPressed uses to find the text
        // again, so that list must not be reordered after this.
        button->tag = static_cast<int>(i);
        button->addTarget(plat::bindWeak(weak, &VLMPlatePrefixSelectionView::onButtonPressed),
                          plat::ControlEventTouchUpInside, weak);
        buttons.push_back(button);
        contentView->addSubview(button);
    }
    layoutUI();
    userInteractionEnabled = true;
    addGestureRecognizer(plat::TapGestureRecognizer::make(
        [weak](plat::GestureRecognizer& recognizer) {
            // Acts once per tap, at its end. Locking the weak reference makes a tap that arrives
            // after the picker is gone do nothing.
            if (recognizer.state() != plat::GestureState::Ended) return;
            if (auto self = weak.lock()) self->dismiss();
        },
        weak));
}

int VLMPlatePrefixSelectionView::columnsForWidth(double width) {
    // The cast drops the fraction: a width of 320 gives 305 / 55 = 5.5, so 5 columns. Widths under
    // 70 give 0, and the max keeps a negative width from giving a negative count.
    return std::max(0, static_cast<int>((width - 15) / 55));
}

double VLMPlatePrefixSelectionView::gapForWidth(double width) {
    const int n = columnsForWidth(width);
    // Whatever the buttons leave free is shared by n + 1 gaps, the ones between columns and one at
    // each side; 5 columns have 6 gaps. With no column the divisor is 1 and the gap is the full
    // width, so there is no division by zero.
    return (width - kButtonSize * n) / (n + 1);
}

void VLMPlatePrefixSelectionView::layoutUI() {
    const double width = bounds().width();
    const int n = columnsForWidth(width);
    const double g = gapForWidth(width);
    int rows = 0;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        // Too narrow for one column: every button stays in the first row.
        const int index = static_cast<int>(i);
        // With 5 columns, button 12 goes to row 12 / 5 = 2 and column 12 - 10 = 2. The last of the
        // 32 buttons has index 31 and lands in row 6, so the sheet gets 7 rows.
        const int r = n > 0 ? index / n : 0;
        const int c = index - r * n;
        buttons[i]->setFrame(
            {g + c * (kButtonSize + g), g + r * (kButtonSize + g), kButtonSize, kButtonSize});
        rows = std::max(rows, r + 1);
    }
    const plat::Rect sheet = contentView->frame();
    // The same gap is used downwards, so the height is the rows plus one more gap than rows. The
    // position is left alone, as show() and dismiss() set it.
    contentView->setFrame({sheet.x(), sheet.y(), width, rows * kButtonSize + (rows + 1) * g});
}

void VLMPlatePrefixSelectionView::show() {
    const double height = bounds().height();
    plat::Rect sheet = contentView->frame();
    // Starts just below the bottom edge and slides up by the sheet's own height, so layoutUI must
    // have sized the sheet before this.
    contentView->setFrame({0, height, sheet.width(), sheet.height()});
    const plat::Rect shown{0, height - sheet.height(), sheet.width(), sheet.height()};
    // The animation holds the sheet itself, not the picker, so it stays valid for as long as the
    // slide runs.
    auto content = contentView;
    plat::View::animate(plat::Seconds(kSlideDuration), [content, shown] { content->setFrame(shown); });
}

void VLMPlatePrefixSelectionView::dismiss() {
    const plat::Rect sheet = contentView->frame();
    const plat::Rect hidden{0, bounds().height(), sheet.width(), sheet.height()};
    auto content = contentView;
    // The completion keeps the picker alive until the slide is over and only then takes it off the
    // window; removing it earlier would cut the animation short.
    auto self = plat::sharedSelf(this);
    plat::View::animate(
        plat::Seconds(kSlideDuration), [content, hidden] { content->setFrame(hidden); },
        [self](bool) { self->removeFromSuperview(); });
}

void VLMPlatePrefixSelectionView::onButtonPressed(plat::Control& sender) {
    const auto* button = dynamic_cast<const plat::Button*>(&sender);
    // A sender that is not a button, a tag outside the list or a delegate that is gone means no
    // choice is reported, but the sheet closes all the same.
    if (button && button->tag >= 0 && static_cast<std::size_t>(button->tag) < provinces.size())
        if (auto target = delegate.lock())
            target->onPrefixSelected(provinces[static_cast<std::size_t>(button->tag)]);
    dismiss();
}

// ---- booking page ---------------------------------------------------------------------------------

void VLMCarparkOrderViewController::buildInterface() {
    auto root = view();
    root->setBackgroundColor(paletteWhiteColor());
    refreshTimeLabel = std::make_shared<plat::Label>();
    refreshTimeLabel->setFont(plat::Font::systemFont(13));
    refreshTimeLabel->setTextColor(paletteGrayTextColor());
    refreshTimeLabel->setTextAlignment(plat::TextAlignment::Center);
    const auto figureLabel = [] {
        auto label = std::make_shared<plat::Label>();
        label->setFont(plat::Font::systemFont(15));
        label->setTextColor(paletteDarkTextColor());
        label->setTextAlignment(plat::TextAlignment::Center);
        return label;
    };
    orderableLabel = figureLabel();
    parkLotLabel = figureLabel();
    plateContainer = std::make_shared<plat::View>();
    prefixButton = plat::Button::make(plat::ButtonType::Custom);
    // The first prefix of the list: the booking page says nothing of where the person lives.
    prefixButton->setTitle(kProvinces[0], plat::ControlStateNormal);
    prefixButton->setTitleColor(paletteBlueColor(), plat::ControlStateNormal);
    plateTextField = std::make_shared<plat::TextField>();
    plateTextField->setPlaceholder("请输入车牌号码");
    plateTextField->font = plat::Font::systemFont(16);
    // The button and the field are children of the plate box, so their frames in
    // viewDidLayoutSubviews count from the box's corner and not from the page's.
    plateContainer->addSubview(prefixButton);
    plateContainer->addSubview(plateTextField);
    orderButton = plat::Button::make(plat::ButtonType::Custom);
    orderButton->setTitle("立即预订", plat::ControlStateNormal);
    orderButton->setTitleColor(paletteWhiteColor(), plat::ControlStateNormal);
    orderButton->setBackgroundColor(paletteBlueColor());
    noteLabel_ = std::make_shared<plat::Label>();
    noteLabel_->setFont(plat::Font::systemFont(13));
    noteLabel_->setTextColor(paletteLightTextColor());
    noteLabel_->setNumberOfLines(0);
    noteLabel_->setText("预订成功后车位保留30分钟，请按时入场；超时未到车位将自动释放。");
    // The element type is spelled out because the list mixes labels, a button and a plain view,
    // and the compiler could not deduce one common pointer type.
    for (const auto& v : std::initializer_list<std::shared_ptr<plat::View>>{
             refreshTimeLabel, orderableLabel, parkLotLabel, plateContainer, orderButton, noteLabel_})
        root->addSubview(v);
    // The button belongs to this controller's view, so a strong reference in its handler would be
    // a cycle.
    auto weak = plat::weakSelf(this);
    prefixButton->addTarget(plat::bindWeak(weak, &VLMCarparkOrderViewController::showPrefixSelectionView),
                            plat::ControlEventTouchUpInside, weak);
}

void VLMCarparkOrderViewController::viewDidLoad() {
    plat::ViewController::viewDidLoad();
    // Has to come first: the lines below and update() dereference the views it makes.
    buildInterface();
    frameLayer(*refreshTimeLabel, paletteBackgroundGrayColor(), 1, 12);
    frameLayer(*plateContainer, paletteBackgroundGrayColor(), 1, 2);
    orderButton->layer()->cornerRadius = 2;
    orderButton->setClipsToBounds(true);
    update();
}

void VLMCarparkOrderViewController::viewDidLayoutSubviews() {
    plat::ViewController::viewDidLayoutSubviews();
    // For a width of 320 the time label starts at (320 - 230) / 2 = 45. The plate box is 280 wide;
    // in it the field starts at 58, after the 50-point prefix button, and is 214 wide, so it ends
    // 8 points before the box does.
    const double w = view()->bounds().width();
    refreshTimeLabel->setFrame({(w - 230) / 2, 24, 230, 24});
    orderableLabel->setFrame({0, 72, w / 2, 40});
    parkLotLabel->setFrame({w / 2, 72, w / 2, 40});
    plateContainer->setFrame({20, 140, w - 40, 44});
    prefixButton->setFrame({0, 0, 50, 44});
    plateTextField->setFrame({58, 0, w - 40 - 66, 44});
    orderButton->setFrame({20, 204, w - 40, 44});
    noteLabel_->setFrame({20, 260, w - 40, 40});
}

void VLMCarparkOrderViewController::viewWillAppear(bool animated) {
    plat::ViewController::viewWillAppear(animated);
    // A new registration replaces the last one, so each notification is handled once.
    keyboard_ = vlm_observeKeyboard(plat::bindWeak(this, &VLMCarparkOrderViewController::keyboardWillShow),
                                    plat::bindWeak(this, &VLMCarparkOrderViewController::keyboardWillHide));
}

void VLMCarparkOrderViewController::update() {
    // The time shown is the moment this method ran. The two figures come from constants, so
    // another call changes only the time.
    refreshTimeLabel->setText("刷新时间：" + plat::formatDate(plat::Date::now(), "yyyy-MM-dd HH:mm"));
    updateOrderLabel(kOrderableSpaces);
    updateParkLabel(kParkLotSpaces);
}

namespace {

// `caption`, the digits of `number` and "个", the digits in blue at size 20.
plat::AttributedString figureText(const std::string& caption, long number, double size) {
    const std::string digits = std::to_string(number);
    plat::AttributedString text(caption + digits + "个");
    plat::TextAttributes figure;
    figure.font = plat::Font::systemFont(size);
    figure.foregroundColor = paletteBlueColor();
    // The range is measured with utf8Length and not size(), because a Chinese character takes
    // three bytes in UTF-8. For the caption "可预订车位" and the number 12, the caption counts 5 and
    // not 15, so the attributes start at 5 and cover 2 characters. The "个" after them keeps the
    // label's own style.
    text.addAttributes(figure, plat::utf8Length(caption), plat::utf8Length(digits));
    return text;
}

}  // namespace

void VLMCarparkOrderViewController::updateOrderLabel(long number) {
    orderableLabel->setAttributedText(figureText("可预订车位", number, kFigureFontSize));
}

void VLMCarparkOrderViewController::updateParkLabel(long number) {
    parkLotLabel->setAttributedText(figureText("剩余车位", number, kFigureFontSize));
}

void VLMCarparkOrderViewController::keyboardWillShow(const plat::Notification& notification) {
    auto window = view()->window();
    const auto end = vlm_keyboardEndFrame(notification);
    // Without a window, an end frame in the notification or a parent for the button there is
    // nothing to measure against, and the page stays where it is.
    if (!window || !end || !orderButton->superview()) return;
    const double keyboard = end->height();
    // The button's frame is in its parent's coordinates, while the keyboard's top edge is worked
    // out in the window's, so it is converted before the two are compared.
    const plat::Rect button = orderButton->superview()->convertRectToView(orderButton->frame(), window.get());
    const double bottom = button.y() + button.height();
    const double visible = window->bounds().height() - keyboard;
    // The distance is negative, which means up. In a window 568 high with a keyboard of 216, 352
    // points stay visible; a button ending at 358 gives -6, less the clearance. A button that
    // already clears the keyboard causes no move.
    if (bottom + kKeyboardClearance > visible) moveViewUp(visible - bottom - kKeyboardClearance);
}

void VLMCarparkOrderViewController::keyboardWillHide(const plat::Notification&) {
    restoreView();
}

void VLMCarparkOrderViewController::moveViewUp(double distance) {
    // `lift_` is shared with restoreView, so a move made here is the one undone there; moving the
    // view by other means would bypass it.
    lift_.move(*view(), distance);
}

void VLMCarparkOrderViewController::restoreView() {
    lift_.restore(*view());
}

void VLMCarparkOrderViewController::showPrefixSelectionView() {
    // The picker goes on the window and not on this page, so that its dark background also covers
    // the bars and tabs around the page. When the page is not in a window the tap does nothing.
    auto window = view()->window();
    if (!window) return;
    auto picker = VLMPlatePrefixSelectionView::make(window->bounds());
    // Set before the picker can be tapped. It is weak, so an open picker does not keep the page
    // alive.
    picker->delegate = plat::weakSelf(this);
    window->addSubview(picker);
    // Comes after addSubview, which makes the window hold the picker; the local pointer ends with
    // this method.
    picker->show();
}

void VLMCarparkOrderViewController::onPrefixSelected(const std::string& prefix) {
    // The button's title is the only place where this page puts the choice, so it has to be read
    // from there.
    prefixButton->setTitle(prefix, plat::ControlStateNormal);
}

// ---- success page ---------------------------------------------------------------------------------

void VLMCarparkOrderSuccessViewController::loadView() {
    plat::ViewController::loadView();
    auto root = view();
    root->setBackgroundColor(paletteWhiteColor());
    // The frames are drawn up for a width of 320: the title spans all of it and the note, 20 +
    // 280, leaves 20 points on each side. The flexible width lets both labels take up a change in
    // the page's width while their left edges stay, so the centred texts stay in the middle.
    auto title = std::make_shared<plat::Label>(plat::Rect{0, 120, 320, 30});
    title->autoresizingMask = plat::FlexibleWidth;
    title->setFont(plat::Font::boldSystemFont(20));
    title->setTextColor(paletteBlueColor());
    title->setTextAlignment(plat::TextAlignment::Center);
    title->setText("预订成功");
    auto note = std::make_shared<plat::Label>(plat::Rect{20, 160, 280, 40});
    note->autoresizingMask = plat::FlexibleWidth;
    note->setFont(plat::Font::systemFont(14));
    note->setTextColor(paletteGrayTextColor());
    note->setTextAlignment(plat::TextAlignment::Center);
    note->setNumberOfLines(0);
    note->setText("车位将为您保留30分钟，请按时到达");
    root->addSubview(title);
    root->addSubview(note);
}

void VLMCarparkOrderSuccessViewController::viewDidLoad() {
    plat::ViewController::viewDidLoad();
}
