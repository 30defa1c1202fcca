#pragma once

#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextView.h"
#include "ui/common/KPXRateView.h"
#include "ui/wifi/CheckBoxView.h"
#include "ui/wifi/VLMMutiCheckBoxView.h"

// The rows of the hotspot survey. Each row knows the height it asks for once it has filled itself.
// Rows are made through `make` (their layout, then their looks) and sized for the survey's table,
// which is the screen's width less 64 points.
class VLMSETableViewCell : public plat::TableViewCell {
public:
    explicit VLMSETableViewCell(const std::string& reuseIdentifier);
    void setSelected(bool selected, bool animated = false) override;
    double cellHight = 0;

protected:
    // The survey table's width.
    static double tableWidth();
};

// "欢迎回到<network>" and a line asking for feedback.
class VLMSETitleTableViewCell : public VLMSETableViewCell {
public:
    static std::shared_ptr<VLMSETitleTableViewCell> make();
    using VLMSETableViewCell::VLMSETableViewCell;
    void awakeFromNib();
    void loadData();
    std::shared_ptr<plat::Label> title, tip;
};

// The last used site and time, and the button that shows the site on a map.
class VLMSEMessageTableViewCell : public VLMSETableViewCell {
public:
    static std::shared_ptr<VLMSEMessageTableViewCell> make();
    using VLMSETableViewCell::VLMSETableViewCell;
    void awakeFromNib();
    void loadData();
    std::shared_ptr<plat::Button> mapButton;
    std::shared_ptr<plat::Label> address, time;
};

// Five stars, all lit at the start.
class VLMSEStarsTableViewCell : public VLMSETableViewCell {
public:
    static std::shared_ptr<VLMSEStarsTableViewCell> make();
    using VLMSETableViewCell::VLMSETableViewCell;
    void awakeFromNib();
    void loadData();
    void layoutSubviews() override;
    std::shared_ptr<KPXRateView> rateView;
};

// The complaint reasons and, last, the free-text reason "其他".
class VLMSECheckBoxTableViewCell : public VLMSETableViewCell {
public:
    static std::shared_ptr<VLMSECheckBoxTableViewCell> make();
    using VLMSETableViewCell::VLMSETableViewCell;
    // The service's reasons; the row adds its own last reason to a copy, so the service's list stays.
    void loadData();
    std::shared_ptr<plat::View> checkBoxViewContainer;
    std::shared_ptr<VLMMutiCheckBoxView> checkBoxView;
};

// The comment box, editable only while the free-text reason is ticked.
class VLMSECommentTableViewCell : public VLMSETableViewCell {
public:
    static constexpr const char* kPlaceholder = "勾选“其他”，并简述您遇到的问题";
    static std::shared_ptr<VLMSECommentTableViewCell> make();
    using VLMSETableViewCell::VLMSETableViewCell;
    void awakeFromNib();
    std::shared_ptr<plat::TextView> commentView;
};

// The commit button and the opt-out box.
class VLMSEButtonTableViewCell : public VLMSETableViewCell {
public:
    static constexpr const char* kNotBotherText = "两周之内不再评价";
    static std::shared_ptr<VLMSEButtonTableViewCell> make();
    using VLMSETableViewCell::VLMSETableViewCell;
    void awakeFromNib();
    void updateData();
    void layoutSubviews() override;
    std::shared_ptr<CheckBoxView> notBotherCheckBox;
    std::shared_ptr<plat::Button> commitButton;
    std::shared_ptr<plat::View> notBotherCheckBoxContainer;
    std::shared_ptr<plat::LayoutConstraint> lineWidth, lineHeight;

private:
    std::shared_ptr<plat::View> topLine_, midLine_;
};
