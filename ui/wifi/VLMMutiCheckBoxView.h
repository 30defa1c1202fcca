#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/View.h"
#include "ui/wifi/CheckBoxView.h"

class VLMMutiCheckBoxViewDelegate {
public:
    virtual ~VLMMutiCheckBoxViewDelegate() = default;
    // The box whose text is "其他" changed.
    virtual void didChangedOtherStatus(bool checked) = 0;
};

// One check box per text, two to a row, rows 32 points apart. Only the "其他" box reports; the owner
// reads the others' states from `checkboxes` when it needs them. The creator sizes the view.
class VLMMutiCheckBoxView : public plat::View {
public:
    static constexpr const char* kOtherText = "其他";

    static std::shared_ptr<VLMMutiCheckBoxView> make(const plat::Rect& frame,
                                                     const std::vector<std::string>& texts);
    explicit VLMMutiCheckBoxView(const plat::Rect& frame);

    void checkBoxViewChangedState(CheckBoxView& box);

    int style = 2;
    std::vector<std::string> displaytexts;
    std::vector<std::shared_ptr<CheckBoxView>> checkboxes;
    std::weak_ptr<VLMMutiCheckBoxViewDelegate> delegate;

private:
    void build(const std::vector<std::string>& texts);
};
