/*
 * Puts a text field into the content view of a standard alert. The base class is constructed
 * first, with the button titles already cut down, and the field is then placed by the size the
 * content view has at that moment.
 */
#include "ui/common/VLMTextFieldAlertView.h"

#include "platform/ui/Layer.h"
#include "ui/common/Palette.h"
#include "ui/common/VLMViewHelpers.h"

VLMTextFieldAlertView::VLMTextFieldAlertView(std::optional<std::string> title,
                                             std::optional<std::string> message,
                                             std::weak_ptr<plat::AlertViewDelegate> delegate,
                                             std::optional<std::string> cancelButtonTitle,
                                             const std::vector<std::string>& otherButtonTitles)
    : plat::AlertView(std::move(title), std::move(message), std::move(delegate), std::move(cancelButtonTitle),
                      vlm_firstButtonTitleOnly(otherButtonTitles)) {
    // The width of 160 is provisional; setFrame below replaces it once the content view's bounds
    // are known.
    inputTextField = std::make_shared<plat::TextField>(plat::Rect{0, 0, 160, kFieldHeight});
    inputTextField->setBackgroundColor(paletteWhiteColor());
    inputTextField->layer()->cornerRadius = 3.0;
    auto content = contentView();
    content->addSubview(inputTextField);
    // 10 points in from both sides, centred vertically; the field follows the content view's size.
    const plat::Rect b = content->bounds();
    // With content 260 wide and 50 high the field lands at x 10, y 10 and is 240 by 30.
    inputTextField->setFrame(
        {kFieldInset, (b.height() - kFieldHeight) / 2, b.width() - 2 * kFieldInset, kFieldHeight});
    inputTextField->autoresizingMask =
        plat::FlexibleWidth | plat::FlexibleTopMargin | plat::FlexibleBottomMargin;
}
