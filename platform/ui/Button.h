/*
 * Declares a control whose title, title colour, image and background vary with the control state.
 * Values are stored per state and resolved when asked for, and the label and image view exist only
 * once something needs them. Changes to foreground content refresh the subviews, while changes to
 * the insets only ask for a new layout.
 */
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/AttributedString.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Control.h"

namespace plat {

class Label;
class ImageView;

// System buttons have default title colours of their own and a minimum fitting height of 30;
// Custom ones default to white titles and have no minimum.
enum class ButtonType { Custom, System };

// A control with a title, an image and a background image per state. A state without its own value
// uses the normal state's. Title and image sit side by side, centred, and move by their edge insets.
class Button : public Control {
public:
    explicit Button(ButtonType type = ButtonType::Custom);
    explicit Button(const Rect& frame, ButtonType type = ButtonType::Custom);
    // Setting a title or an image can add a subview, which needs a shared_ptr owner, so content is
    // set after construction and not in a constructor.
    static std::shared_ptr<Button> make(ButtonType type = ButtonType::Custom) {
        return std::make_shared<Button>(type);
    }

    ButtonType buttonType() const { return type_; }

    // The state is a bit set of ControlState values. In the setters an empty optional or a null
    // image removes that state's entry.
    void setTitle(const std::optional<std::string>& title, unsigned state);
    std::optional<std::string> titleForState(unsigned state) const;
    void setAttributedTitle(const std::optional<AttributedString>& title, unsigned state);
    std::optional<AttributedString> attributedTitleForState(unsigned state) const;
    void setTitleColor(const std::optional<Color>& color, unsigned state);
    Color titleColorForState(unsigned state) const;
    void setImage(ImagePtr image, unsigned state);
    ImagePtr imageForState(unsigned state) const;
    void setBackgroundImage(ImagePtr image, unsigned state);
    ImagePtr backgroundImageForState(unsigned state) const;

    std::string currentTitle() const;
    ImagePtr currentImage() const;
    ImagePtr currentBackgroundImage() const;
    Color currentTitleColor() const;

    // Created on first use; the title font is set on the label.
    std::shared_ptr<Label> titleLabel();
    std::shared_ptr<ImageView> imageView();

    EdgeInsets contentEdgeInsets() const { return contentInsets_; }
    // These insets shrink the area that holds title and image, and they also add to the fitting
    // size, unlike the title and image insets below.
    void setContentEdgeInsets(const EdgeInsets& e) {
        contentInsets_ = e;
        setNeedsLayout();
    }
    EdgeInsets titleEdgeInsets() const { return titleInsets_; }
    void setTitleEdgeInsets(const EdgeInsets& e) {
        titleInsets_ = e;
        setNeedsLayout();
    }
    EdgeInsets imageEdgeInsets() const { return imageInsets_; }
    void setImageEdgeInsets(const EdgeInsets& e) {
        imageInsets_ = e;
        setNeedsLayout();
    }
    bool adjustsImageWhenHighlighted = true;
    bool adjustsImageWhenDisabled = true;

    // Where the title and the image go for the current state (bounds coordinates).
    Rect titleRectForContentRect(const Rect& contentRect);
    Rect imageRectForContentRect(const Rect& contentRect);

    void layoutSubviews() override;
    Size sizeThatFits(Size size) const override;
    // The proposed size plays no part in the result, so zero serves here.
    Size intrinsicContentSize() const override { return sizeThatFits({0, 0}); }
    void draw(GraphicsContext& context, const Rect& rect) override;
    bool allowsAncestorGesture(const GestureRecognizer& recognizer) const override;

protected:
    void stateDidChange() override;

private:
    template <class T>
    static std::optional<T> lookup(const std::map<unsigned, T>& m, unsigned state);
    // Brings the subviews in line with the current state; to be called after any change to the
    // foreground maps.
    void updateContent();
    Size titleSize() const;
    Size imageSize() const;

    ButtonType type_;
    // Keys are whole bit combinations, so selected plus highlighted is an entry separate from
    // either state alone.
    std::map<unsigned, std::string> titles_;
    std::map<unsigned, AttributedString> attributedTitles_;
    std::map<unsigned, Color> titleColors_;
    std::map<unsigned, ImagePtr> images_;
    std::map<unsigned, ImagePtr> backgrounds_;
    // Both stay null until first needed. After that they are hidden, not removed, when the state
    // has nothing to show.
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<ImageView> imageView_;
    EdgeInsets contentInsets_, titleInsets_, imageInsets_;
};

}  // namespace plat
