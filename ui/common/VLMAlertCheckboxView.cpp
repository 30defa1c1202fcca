/*
 * Extends the platform alert with a check box placed in its content view. The base class gets the
 * texts and the delegate, with the other button titles cut down first; the box is then made and
 * added. Nothing here reads the box's state: whoever shows the alert asks for it through
 * checkBox().
 */
#include "ui/common/VLMAlertCheckboxView.h"

#include "platform/text/Localization.h"
#include "ui/common/VLMViewHelpers.h"

VLMAlertCheckboxView::VLMAlertCheckboxView(std::weak_ptr<plat::AlertViewDelegate> delegate,
                                           std::optional<std::string> title,
                                           std::optional<std::string> message,
                                           std::optional<std::string> cancelButtonTitle,
                                           const std::vector<std::string>& otherButtonTitles)
    : plat::AlertView(std::move(title), std::move(message), std::move(delegate), std::move(cancelButtonTitle),
                      vlm_firstButtonTitleOnly(otherButtonTitles)) {
    checkBox_ = VLMCheckBox::make(plat::localized("no_show"));
    checkBox_->translatesAutoresizingMaskIntoConstraints = false;
    // Centred in the content view both ways, whatever room the alert gives it.
    checkBox_->autoresizingMask = plat::FlexibleLeftMargin | plat::FlexibleRightMargin |
                                  plat::FlexibleTopMargin | plat::FlexibleBottomMargin;
    auto content = contentView();
    // The centre comes from the content's bounds, since a subview is placed in its parent's own
    // coordinates.
    checkBox_->setCenter(content->bounds().center());
    content->addSubview(checkBox_);
}
