/*
 * Keeps a button's titles, colours and images in maps keyed by control state and shows those that
 * suit the current state. The setters for titles, title colours and images, and each state change,
 * go through updateContent, which makes the label and the image view on demand, fills them and
 * asks for layout and drawing. Layout then measures the current image and title and hands both
 * sizes to place, which alone decides where they go. Background images have no subview; draw
 * paints them.
 */
#include "platform/ui/Button.h"

#include <algorithm>

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Text.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace plat {

Button::Button(ButtonType type) : Button(Rect{}, type) {}

Button::Button(const Rect& frame, ButtonType type) : Control(frame), type_(type) {}

// Tries the exact bit combination first and the normal state last. With only a normal and a
// selected entry, selected plus disabled finds no exact match and gets the normal value, not the
// selected one. Without a normal entry the result is empty, and callers supply their own default.
template <class T>
std::optional<T> Button::lookup(const std::map<unsigned, T>& m, unsigned state) {
    if (auto it = m.find(state); it != m.end()) return it->second;
    // Selected and highlighted together fall back to selected before normal.
    if ((state & ControlStateSelected) && (state & ControlStateHighlighted)) {
        if (auto it = m.find(ControlStateSelected); it != m.end()) return it->second;
    }
    if (auto it = m.find(ControlStateNormal); it != m.end()) return it->second;
    return std::nullopt;
}

void Button::setTitle(const std::optional<std::string>& title, unsigned state) {
    // An absent title erases the entry, so the state falls back again. An empty string is stored
    // as a value and therefore blocks the fallback.
    if (title)
        titles_[state] = *title;
    else
        titles_.erase(state);
    updateContent();
}

std::optional<std::string> Button::titleForState(unsigned state) const {
    return lookup(titles_, state);
}

void Button::setAttributedTitle(const std::optional<AttributedString>& title, unsigned state) {
    if (title)
        attributedTitles_[state] = *title;
    else
        attributedTitles_.erase(state);
    updateContent();
}

std::optional<AttributedString> Button::attributedTitleForState(unsigned state) const {
    return lookup(attributedTitles_, state);
}

void Button::setTitleColor(const std::optional<Color>& color, unsigned state) {
    if (color)
        titleColors_[state] = *color;
    else
        titleColors_.erase(state);
    updateContent();
}

Color Button::titleColorForState(unsigned state) const {
    // The map, including its normal fallback, comes before the built-in colours. A normal colour
    // set on a System button thus also replaces the grey of its disabled state.
    if (auto c = lookup(titleColors_, state)) return *c;
    if (type_ == ButtonType::System)
        return (state & ControlStateDisabled) ? Color::white(0.6) : Color::rgb(0, 122, 255);
    return Color::whiteColor();
}

void Button::setImage(ImagePtr image, unsigned state) {
    if (image)
        images_[state] = std::move(image);
    else
        images_.erase(state);
    updateContent();
}

ImagePtr Button::imageForState(unsigned state) const {
    return lookup(images_, state).value_or(nullptr);
}

void Button::setBackgroundImage(ImagePtr image, unsigned state) {
    if (image)
        backgrounds_[state] = std::move(image);
    else
        backgrounds_.erase(state);
    // The background is painted in draw and has no part in the measuring, so a redraw is enough
    // and no layout is asked for.
    setNeedsDisplay();
}

ImagePtr Button::backgroundImageForState(unsigned state) const {
    return lookup(backgrounds_, state).value_or(nullptr);
}

std::string Button::currentTitle() const {
    // Attributed titles win over plain ones, as in updateContent, even through the fallback: an
    // attributed title for normal beats a plain title set for selected.
    if (auto a = attributedTitleForState(state())) return a->string();
    return titleForState(state()).value_or("");
}
ImagePtr Button::currentImage() const {
    return imageForState(state());
}
ImagePtr Button::currentBackgroundImage() const {
    return backgroundImageForState(state());
}
Color Button::currentTitleColor() const {
    return titleColorForState(state());
}

std::shared_ptr<Label> Button::titleLabel() {
    if (!titleLabel_) {
        titleLabel_ = std::make_shared<Label>();
        titleLabel_->setFont(Font::systemFont(15));
        titleLabel_->setTextAlignment(TextAlignment::Center);
        titleLabel_->setLineBreakMode(LineBreakMode::TruncatingMiddle);
        addSubview(titleLabel_);
        // The member is already set here, so updateContent fills the new label instead of asking
        // for another one.
        updateContent();
    }
    return titleLabel_;
}

std::shared_ptr<ImageView> Button::imageView() {
    if (!imageView_) {
        imageView_ = std::make_shared<ImageView>();
        imageView_->contentMode = ContentMode::Center;
        // Index 0 keeps the image beneath the title label, whichever of the two was made first.
        insertSubview(imageView_, 0);
        updateContent();
    }
    return imageView_;
}

void Button::stateDidChange() {
    updateContent();
    Control::stateDidChange();
}

void Button::updateContent() {
    unsigned s = state();
    auto attributed = attributedTitleForState(s);
    auto title = titleForState(s);
    // Making a subview runs updateContent again, and that inner call does all the work. With a
    // title and an image both new, the label is made first, the nested call makes the image view,
    // and the innermost call fills both.
    if ((attributed || title) && !titleLabel_) {
        titleLabel();
        return;  // titleLabel() calls back here
    }
    if (currentImage() && !imageView_) {
        imageView();
        return;
    }
    if (titleLabel_) {
        if (attributed)
            titleLabel_->setAttributedText(*attributed);
        else
            titleLabel_->setText(title.value_or(""));
        titleLabel_->setTextColor(titleColorForState(s));
        titleLabel_->setHidden(!attributed && !title);
    }
    if (imageView_) {
        imageView_->setImage(currentImage());
        imageView_->setHidden(!currentImage());
    }
    setNeedsLayout();
    setNeedsDisplay();
}

Size Button::titleSize() const {
    // A hidden or empty title takes no room, so an image alone is centred by itself.
    if (!titleLabel_ || titleLabel_->isHidden() || titleLabel_->text().empty()) return {0, 0};
    TextStyle style;
    style.font = titleLabel_->font();
    return measureText(titleLabel_->attributedText(), style);
}

Size Button::imageSize() const {
    auto image = currentImage();
    return image ? image->size() : Size{0, 0};
}

namespace {
struct Placed {
    Rect image, title;
};

// Sets image and title side by side and gives way only in the title's width. In a content 100 wide
// from x 0, a 20 wide image and a 50 wide title total 70, so the image starts at 15 and the title
// at 35. A 90 wide title is cut to 80, less its own left and right insets.
Placed place(const Rect& content, Size is, Size ts, const EdgeInsets& ii, const EdgeInsets& ti,
             ContentHorizontalAlignment h, ContentVerticalAlignment v) {
    double maxTitle = std::max(0.0, content.width() - is.width - (ti.left + ti.right));
    ts.width = std::min(ts.width, maxTitle);
    double total = is.width + ts.width;
    double x = content.midX() - total / 2;
    if (h == ContentHorizontalAlignment::Left || h == ContentHorizontalAlignment::Fill) x = content.minX();
    if (h == ContentHorizontalAlignment::Right) x = content.maxX() - total;
    Placed p;
    p.image = {x, 0, is.width, is.height};
    p.title = {x + is.width, 0, ts.width, ts.height};
    // Fill starts at the left edge and gives the title all the width after the image.
    if (h == ContentHorizontalAlignment::Fill)
        p.title.size.width = std::max(0.0, content.maxX() - p.title.x());
    auto vert = [&](Rect& r, double height) {
        switch (v) {
            case ContentVerticalAlignment::Top:
                r.origin.y = content.minY();
                break;
            case ContentVerticalAlignment::Bottom:
                r.origin.y = content.maxY() - height;
                break;
            case ContentVerticalAlignment::Fill:
                r.origin.y = content.minY();
                r.size.height = content.height();
                break;
            default:
                r.origin.y = content.midY() - height / 2;
                break;
        }
    };
    vert(p.image, is.height);
    vert(p.title, ts.height);
    // Insets move a rectangle after it is placed. Centred content moves by half the difference:
    // left 10 and right 0 shift it by 5. Content held to an edge moves by that edge's full inset.
    auto shift = [&](Rect& r, const EdgeInsets& e) {
        if (h == ContentHorizontalAlignment::Center)
            r.origin.x += (e.left - e.right) / 2;
        else if (h == ContentHorizontalAlignment::Right)
            r.origin.x -= e.right;
        else
            r.origin.x += e.left;
        if (v == ContentVerticalAlignment::Center)
            r.origin.y += (e.top - e.bottom) / 2;
        else if (v == ContentVerticalAlignment::Bottom)
            r.origin.y -= e.bottom;
        else
            r.origin.y += e.top;
    };
    shift(p.image, ii);
    shift(p.title, ti);
    return p;
}
}  // namespace

Rect Button::titleRectForContentRect(const Rect& content) {
    return place(content, imageSize(), titleSize(), imageInsets_, titleInsets_, contentHorizontalAlignment,
                 contentVerticalAlignment)
        .title;
}

Rect Button::imageRectForContentRect(const Rect& content) {
    return place(content, imageSize(), titleSize(), imageInsets_, titleInsets_, contentHorizontalAlignment,
                 contentVerticalAlignment)
        .image;
}

void Button::layoutSubviews() {
    Control::layoutSubviews();
    Rect content = bounds().inset(contentInsets_);
    auto p = place(content, imageSize(), titleSize(), imageInsets_, titleInsets_, contentHorizontalAlignment,
                   contentVerticalAlignment);
    if (imageView_) imageView_->setFrame(p.image);
    if (titleLabel_) titleLabel_->setFrame(p.title);
}

// Ignores the proposed size and counts only the content insets. A 20 by 20 image, a 50 by 18 title
// and insets of 2 give 74 by 24, which a System button raises to 74 by 30.
Size Button::sizeThatFits(Size) const {
    Size is = imageSize(), ts = titleSize();
    double w = is.width + ts.width + contentInsets_.left + contentInsets_.right;
    double h = std::max(is.height, ts.height) + contentInsets_.top + contentInsets_.bottom;
    if (type_ == ButtonType::System) h = std::max(h, 30.0);
    return {w, h};
}

void Button::draw(GraphicsContext& ctx, const Rect&) {
    if (auto bg = currentBackgroundImage()) ctx.drawImage(*bg, bounds());
}

// An enabled button keeps taps and swipes from its ancestors' recognizers, while other kinds, such
// as pans, may still run. A disabled button lets them all through.
bool Button::allowsAncestorGesture(const GestureRecognizer& r) const {
    if (!isEnabled()) return true;
    return !dynamic_cast<const TapGestureRecognizer*>(&r) && !dynamic_cast<const SwipeGestureRecognizer*>(&r);
}

}  // namespace plat
