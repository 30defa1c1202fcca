#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/RunLoop.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"
#include "ui/common/VLMTopButton.h"

class VLMMainContentTopBarDelegate {
public:
    virtual ~VLMMainContentTopBarDelegate() = default;
    virtual void onTopButtonSelected(long index) = 0;
};

// A strip of titles on a theme-red band that scrolls sideways when the titles do not fit. A tap
// selects its title and tells the delegate, every time; selecting in code tells nobody.
class VLMMainContentTopBar : public plat::View {
public:
    static constexpr double kButtonHeight = 44;
    static constexpr double kMinimumGap = 15;
    // How long after a selection the strip scrolls the title into view.
    static constexpr double kScrollDelay = 0.2;

    static std::shared_ptr<VLMMainContentTopBar> make(const plat::Rect& frame = {});
    explicit VLMMainContentTopBar(const plat::Rect& frame = {});

    void layoutSubviews() override;
    // Rebuilds the buttons, then selects `selectedIndex` (index 0 when it is out of range).
    void setItems(const std::vector<std::string>& items, long selectedIndex);
    void setSelectedIndex(long index) { setSelectedIndex(index, false); }
    void setSelectedIndex(long index, bool animated);
    void onButtonPressed(plat::Control& sender);

    double offset() const { return offset_; }
    void setOffset(double offset);
    long selectedIndex() const { return selectedIndex_; }
    const std::vector<std::string>& items() const { return items_; }

    std::weak_ptr<VLMMainContentTopBarDelegate> delegate;
    std::shared_ptr<plat::ScrollView> scrollView;
    std::vector<std::shared_ptr<VLMTopButton>> buttons;

private:
    bool isValidIndex(long index) const { return index >= 0 && index < static_cast<long>(buttons.size()); }

    std::vector<std::string> items_;
    long selectedIndex_ = -1;
    double offset_ = 0;
};
