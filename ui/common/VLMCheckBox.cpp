/*
 * Builds a title label with a check box to its right and flips the box when it is tapped. The
 * ticked state lives in the box itself, so selected() reads it there and no second copy has to be
 * kept in step. Create instances through make(), because the constructor alone adds neither child
 * view.
 */
#include "ui/common/VLMCheckBox.h"

#include <algorithm>

#include "platform/core/WeakSelf.h"
#include "ui/common/MyCheckBox.h"
#include "ui/common/Palette.h"

std::shared_ptr<VLMCheckBox> VLMCheckBox::make(const std::string& title) {
    auto box = std::make_shared<VLMCheckBox>();
    box->setUp(title);
    return box;
}

void VLMCheckBox::setUp(const std::string& title) {
    titleLabel = std::make_shared<plat::Label>();
    titleLabel->setText(title);
    titleLabel->setFont(plat::Font::systemFont(13));
    titleLabel->setTextColor(paletteBlackColor());
    titleLabel->sizeToFit();
    checkBox = std::make_shared<MyCheckBox>();
    checkBox->setFrame({0, 0, kBoxSize, kBoxSize});
    addSubview(titleLabel);
    addSubview(checkBox);

    const plat::Size label = titleLabel->frame().size;
    const double height = std::max(label.height, kBoxSize);
    setFrame({0, 0, label.width + kGap + kBoxSize, height});
    titleLabel->setFrame({0, (height - label.height) / 2, label.width, label.height});
    checkBox->setFrame({label.width + kGap, (height - kBoxSize) / 2, kBoxSize, kBoxSize});

    // The view owns the box, so the box's callback holds the view weakly; a strong pointer would
    // form a cycle.
    auto weak = plat::weakSelf(this);
    checkBox->addTarget(plat::bindWeak(weak, &VLMCheckBox::onCheckBoxPressed),
                        plat::ControlEventTouchUpInside, weak);
}

void VLMCheckBox::onCheckBoxPressed(plat::Control&) {
    checkBox->setSelected(!checkBox->isSelected());
    checkBox->setNeedsDisplay();
}

bool VLMCheckBox::selected() const {
    return checkBox && checkBox->isSelected();
}
