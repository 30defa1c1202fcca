#pragma once

#include <memory>

#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"

// A row that is one text field, 10 points in from either side, on a clear background.
class VLMTextFieldTableViewCell : public plat::TableViewCell {
public:
    static constexpr double kInset = 10;

    static std::shared_ptr<VLMTextFieldTableViewCell> make(double width, double height = 44);
    VLMTextFieldTableViewCell();
    void layoutSubviews() override;

    std::shared_ptr<plat::TextField> textField;
};
