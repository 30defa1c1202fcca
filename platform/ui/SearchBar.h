/*
 * Declares a bar that wraps a text field and a cancel button and reports to one weakly held
 * delegate. Typing, editing and button taps reach that delegate as calls carrying the bar itself,
 * so one object can serve several bars. Focus requests pass through to the inner field.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/View.h"

namespace plat {

class Button;
class SearchBar;
class TextField;

// Every call has a default body, so a delegate overrides just what it needs; left alone, it lets
// editing begin.
class SearchBarDelegate {
public:
    virtual ~SearchBarDelegate() = default;
    virtual bool searchBarShouldBeginEditing(SearchBar&) { return true; }
    virtual void searchBarTextDidBeginEditing(SearchBar&) {}
    virtual void searchBarTextDidEndEditing(SearchBar&) {}
    virtual void textDidChange(SearchBar&, const std::string& /*searchText*/) {}
    virtual void searchBarSearchButtonClicked(SearchBar&) {}
    virtual void searchBarCancelButtonClicked(SearchBar&) {}
};

enum class SearchBarStyle { Default, Prominent, Minimal };

// A rounded search field on a bar, with an optional cancel button at its right end.
class SearchBar : public View {
public:
    SearchBar();
    explicit SearchBar(const Rect& frame);

    std::string text() const;
    void setText(const std::string& text);
    std::string placeholder() const;
    void setPlaceholder(const std::string& placeholder);
    bool showsCancelButton() const { return showsCancelButton_; }
    void setShowsCancelButton(bool shows, bool animated = false);
    std::optional<Color> barTintColor;
    SearchBarStyle searchBarStyle = SearchBarStyle::Default;
    // Held weakly: the caller must keep the delegate alive, and once it is gone its calls are
    // skipped.
    std::weak_ptr<SearchBarDelegate> delegate;

    std::shared_ptr<TextField> textField() const { return field_; }
    std::shared_ptr<Button> cancelButton() const { return cancel_; }

    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    void layoutSubviews() override;
    void willMoveToSuperview(View* newSuperview) override;
    // Takes whatever width is offered; at 44 high, the 28-point field has 8 points above and
    // below.
    Size sizeThatFits(Size size) const override { return {size.width, 44}; }
    void draw(GraphicsContext& context, const Rect& rect) override;

private:
    class FieldDelegate;
    void setup();
    std::shared_ptr<TextField> field_;
    std::shared_ptr<Button> cancel_;
    std::shared_ptr<FieldDelegate> fieldDelegate_;
    bool showsCancelButton_ = false;
};

}  // namespace plat
