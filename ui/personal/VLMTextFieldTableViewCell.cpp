/*
 * Makes a row around one text field and keeps the field inset whenever the row is laid out. The
 * constructor sets up only the row; make() creates the field that layoutSubviews() relies on, so a
 * cell has to come from make() before it is laid out.
 */
#include "ui/personal/VLMTextFieldTableViewCell.h"

#include "ui/common/Palette.h"

VLMTextFieldTableViewCell::VLMTextFieldTableViewCell()
    : plat::TableViewCell(plat::TableViewCellStyle::Default) {
    setBackgroundColor(paletteClearColor());
    selectionStyle = plat::TableViewCellSelectionStyle::None;
}

std::shared_ptr<VLMTextFieldTableViewCell> VLMTextFieldTableViewCell::make(double width, double height) {
    auto cell = std::make_shared<VLMTextFieldTableViewCell>();
    cell->setFrame({0, 0, width, height});
    cell->textField = std::make_shared<plat::TextField>(plat::Rect{0, 0, width, height});
    cell->textField->autoresizingMask = plat::FlexibleWidth | plat::FlexibleHeight;
    cell->textField->textColor = paletteDarkTextColor();
    // The row itself stays clear; the field reads as the row.
    cell->textField->setBackgroundColor(paletteWhiteColor());
    // Blank padding inside the field, on top of the field's own inset: text starts 10 + 10 = 20
    // points from the row's edge.
    cell->textField->leftView = std::make_shared<plat::View>(plat::Rect{0, 0, 10, height});
    cell->textField->leftViewMode = plat::ViewMode::Always;
    cell->textField->clearButtonMode = plat::ViewMode::WhileEditing;
    cell->contentView()->addSubview(cell->textField);
    return cell;
}

void VLMTextFieldTableViewCell::layoutSubviews() {
    plat::TableViewCell::layoutSubviews();
    const plat::Rect content = contentView()->bounds();
    // Replaces the full-width frame set by make(): a 320-point row gives a field from 10 to 310.
    textField->setFrame({kInset, 0, content.width() - 2 * kInset, content.height()});
}
