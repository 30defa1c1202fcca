/*
 * Builds a search bar out of a text field and a cancel button, and turns their events into calls
 * on the bar's own delegate. Editing and return-key events come through a private adapter set as
 * the field's delegate, while text changes and cancel taps come through control targets. Both
 * children are made during construction but join the view tree later, when the bar moves to a
 * superview or is first laid out. The text lives only in the field, so reads and writes go
 * straight to it.
 */
#include "platform/ui/SearchBar.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Button.h"
#include "platform/ui/Layer.h"
#include "platform/ui/TextField.h"

namespace plat {

// The bar owns this adapter, so the pointer back is a plain one: a shared_ptr here would form a
// cycle and keep the bar alive.
class SearchBar::FieldDelegate : public TextFieldDelegate {
public:
    explicit FieldDelegate(SearchBar* owner) : owner_(owner) {}
    // With no delegate set, or one that has gone, editing is allowed.
    bool textFieldShouldBeginEditing(TextField&) override {
        auto d = owner_->delegate.lock();
        return !d || d->searchBarShouldBeginEditing(*owner_);
    }
    void textFieldDidBeginEditing(TextField&) override {
        if (auto d = owner_->delegate.lock()) d->searchBarTextDidBeginEditing(*owner_);
    }
    void textFieldDidEndEditing(TextField&) override {
        if (auto d = owner_->delegate.lock()) d->searchBarTextDidEndEditing(*owner_);
    }
    bool textFieldShouldReturn(TextField&) override {
        if (auto d = owner_->delegate.lock()) d->searchBarSearchButtonClicked(*owner_);
        return true;
    }

private:
    SearchBar* owner_;
};

SearchBar::SearchBar() : SearchBar(Rect{0, 0, 320, 44}) {}

SearchBar::SearchBar(const Rect& frame) : View(frame) {
    setup();
}

void SearchBar::setup() {
    fieldDelegate_ = std::make_shared<FieldDelegate>(this);
    field_ = std::make_shared<TextField>();
    field_->setBackgroundColor(Color::whiteColor());
    field_->layer()->cornerRadius = 5;
    field_->font = Font::systemFont(14);
    field_->returnKeyType = ReturnKeyType::Search;
    field_->clearButtonMode = ViewMode::WhileEditing;
    // The text keeps clear of the field's rounded edge.
    field_->leftView = std::make_shared<View>(Rect{0, 0, 8, 28});
    field_->leftViewMode = ViewMode::Always;
    field_->delegate = fieldDelegate_;
    field_->addTarget(
        [this](Control&) {
            if (auto d = delegate.lock()) d->textDidChange(*this, field_->text());
        },
        ControlEventEditingChanged);
    cancel_ = Button::make(ButtonType::System);
    cancel_->setTitle("Cancel", ControlStateNormal);
    cancel_->setTitleColor(Color::rgb(0, 122, 255), ControlStateNormal);
    cancel_->setHidden(true);
    cancel_->addTarget(
        [this](Control&) {
            if (auto d = delegate.lock()) d->searchBarCancelButtonClicked(*this);
        },
        ControlEventTouchUpInside);
}

// Views cannot take subviews before a shared_ptr owns them: the field and button join here.
void SearchBar::willMoveToSuperview(View*) {
    if (!field_->superview()) addSubview(field_);
    if (!cancel_->superview()) addSubview(cancel_);
}

std::string SearchBar::text() const {
    return field_->text();
}

// Text set by code is reported to the delegate just as typed text is, even when it equals the old
// text.
void SearchBar::setText(const std::string& text) {
    field_->setText(text);
    if (auto d = delegate.lock()) d->textDidChange(*this, text);
}

std::string SearchBar::placeholder() const {
    return field_->placeholder();
}
void SearchBar::setPlaceholder(const std::string& placeholder) {
    field_->setPlaceholder(placeholder);
}

// The button stays a subview and is only hidden; the layout asked for here gives its room to the
// field or takes it back.
void SearchBar::setShowsCancelButton(bool shows, bool) {
    showsCancelButton_ = shows;
    cancel_->setHidden(!shows);
    setNeedsLayout();
}

bool SearchBar::becomeFirstResponder() {
    return field_->becomeFirstResponder();
}
bool SearchBar::resignFirstResponder() {
    return field_->resignFirstResponder();
}

void SearchBar::layoutSubviews() {
    // Adds the children if they have not joined yet; the superview checks make repeated calls
    // harmless.
    willMoveToSuperview(nullptr);
    Rect b = bounds();
    // At 320 x 44 the field spans x 8 to 312 without the button. A button 50 wide sits at x 262,
    // and the field then ends at 254, leaving 8 points between them.
    double right = b.width() - 8;
    if (showsCancelButton_) {
        Size s = cancel_->sizeThatFits({0, 0});
        cancel_->setFrame({right - s.width, 0, s.width, b.height()});
        right -= s.width + 8;
    }
    // A bar too narrow for both gives the field zero width, never a negative one.
    field_->setFrame({8, (b.height() - 28) / 2, std::max(0.0, right - 8), 28});
}

void SearchBar::draw(GraphicsContext& ctx, const Rect&) {
    // Minimal paints no bar, leaving only the view's own background behind the field.
    if (searchBarStyle == SearchBarStyle::Minimal) return;
    ctx.setFillColor(barTintColor.value_or(Color::rgb(201, 201, 206)));
    ctx.fillRect(bounds());
}

}  // namespace plat
