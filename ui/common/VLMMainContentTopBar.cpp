/*
 * Shows a row of title buttons, keeps one of them selected and reports taps. setItems() rebuilds
 * the buttons and requests a layout, and layoutSubviews() then spreads them over the strip. Taps
 * and code both go through setSelectedIndex(), which changes the highlight and schedules the
 * scroll; only the tap path goes on to the delegate. The buttons' order is the index that all of
 * these share.
 */
#include "ui/common/VLMMainContentTopBar.h"

#include <algorithm>

#include "platform/core/WeakSelf.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Label.h"
#include "ui/common/Palette.h"

std::shared_ptr<VLMMainContentTopBar> VLMMainContentTopBar::make(const plat::Rect& frame) {
    auto bar = std::make_shared<VLMMainContentTopBar>(frame);
    // Added here and not in the constructor, so the bar is already owned by a shared pointer when
    // it gets its subview.
    bar->addSubview(bar->scrollView);
    return bar;
}

VLMMainContentTopBar::VLMMainContentTopBar(const plat::Rect& frame) : plat::View(frame) {
    setBackgroundColor(paletteThemeRedColor());
    scrollView = std::make_shared<plat::ScrollView>(bounds());
    scrollView->showsHorizontalScrollIndicator = false;
    scrollView->alwaysBounceHorizontal = true;
}

void VLMMainContentTopBar::setOffset(double offset) {
    // Moves only the strip's left edge; a single title stays centred on the whole bar.
    offset_ = offset;
    setNeedsLayout();
}

void VLMMainContentTopBar::setItems(const std::vector<std::string>& items, long selectedIndex) {
    for (auto& button : buttons) button->removeFromSuperview();
    buttons.clear();
    items_ = items;

    // The buttons get a weak pointer, since the bar owns them and a strong one would form a cycle.
    std::weak_ptr<VLMMainContentTopBar> weak = plat::sharedSelf(this);
    for (std::size_t i = 0; i < items.size(); ++i) {
        auto button = std::make_shared<VLMTopButton>(plat::Rect{0, 0, 0, kButtonHeight});
        button->tag = static_cast<int>(i);
        button->setTitle(items[i], plat::ControlStateNormal);
        button->titleLabel()->setFont(plat::Font::boldSystemFont(17));
        button->setTitleColor(paletteWhiteColor(), plat::ControlStateNormal);
        button->setImage(plat::Image::named("btn_bottom_selected"), plat::ControlStateSelected);
        button->addTarget(plat::bindWeak(weak, &VLMMainContentTopBar::onButtonPressed),
                          plat::ControlEventTouchUpInside, weak);
        // A lone title has nothing to switch to, so it is disabled and sits directly on the bar,
        // outside the scrolling strip.
        if (items.size() == 1) {
            button->setEnabled(false);
            addSubview(button);
        } else {
            scrollView->addSubview(button);
        }
        button->sizeToFit();
        buttons.push_back(button);
        // Marked here because setSelectedIndex() below returns early when the index equals the one
        // held from the previous buttons, and the new button would then stay unmarked.
        button->setSelected(static_cast<long>(i) == selectedIndex);
    }
    setNeedsLayout();
    // An index out of range becomes 0, for an empty list too, where no button matches it.
    setSelectedIndex(selectedIndex >= 0 && selectedIndex < static_cast<long>(items.size()) ? selectedIndex
                                                                                           : 0);
}

void VLMMainContentTopBar::layoutSubviews() {
    plat::View::layoutSubviews();
    const double width = bounds().width();
    const double height = bounds().height();
    // The strip fills the bottom 44 points from the offset to the right edge: a bar of 320 by 64
    // with offset 40 gives x 40, y 20, width 280.
    scrollView->setFrame({offset_, height - kButtonHeight, width - offset_, kButtonHeight});
    if (buttons.size() == 1) {
        auto& button = buttons.front();
        button->sizeToFit();
        // A short title still gets a width of 44 points.
        const double w = std::max(button->frame().width(), 44.0);
        button->setFrame({(width - w) / 2, 20, w, kButtonHeight});
        scrollView->setContentSize({button->frame().maxX(), kButtonHeight});
        return;
    }
    if (buttons.empty()) return;
    double total = 0;
    for (auto& button : buttons) total += button->frame().width();
    const double n = static_cast<double>(buttons.size());
    // The free space is split into n + 1 equal gaps, never under the minimum. In a 320 point
    // strip, three titles totalling 200 get gaps of 30; totalling 290 they would get 7.5, so 15 is
    // used and the content becomes 350 wide and scrolls.
    const double gap = std::max((scrollView->bounds().width() - total) / (n + 1), kMinimumGap);
    double x = gap;
    for (auto& button : buttons) {
        const double w = button->frame().width();
        button->setFrame({x, 0, w, kButtonHeight});
        x += w + gap;
    }
    scrollView->setContentSize({x, kButtonHeight});
}

void VLMMainContentTopBar::setSelectedIndex(long index, bool) {
    // Selecting the current index again does nothing, so it does not scroll the strip either.
    if (index == selectedIndex_) return;
    // The old index may match no button, at the start (-1) or after a rebuild with fewer titles;
    // then every button is cleared instead.
    if (isValidIndex(selectedIndex_)) {
        buttons[static_cast<std::size_t>(selectedIndex_)]->setSelected(false);
    } else {
        for (auto& button : buttons) button->setSelected(false);
    }
    // An invalid index is stored as well and leaves no title selected.
    selectedIndex_ = index;
    if (!isValidIndex(index)) return;
    auto button = buttons[static_cast<std::size_t>(index)];
    button->setSelected(true);
    // Weak, because the bar may go away or setItems() may replace the button before the delay
    // ends.
    std::weak_ptr<plat::ScrollView> scroll = scrollView;
    std::weak_ptr<VLMTopButton> target = button;
    // Each selection scrolls to its own title; a later selection does not cancel it.
    plat::dispatchAfter(plat::Seconds(kScrollDelay), [scroll, target] {
        auto strip = scroll.lock();
        auto chosen = target.lock();
        if (!strip || !chosen) return;
        // Read when the delay ends, so a layout done in the meantime is taken into account.
        plat::Rect frame = chosen->frame();
        // The extra 100 points on the right bring part of what follows the title into view.
        strip->scrollRectToVisible({frame.x(), frame.y(), frame.width() + 100, frame.height()}, true);
    });
}

void VLMMainContentTopBar::onButtonPressed(plat::Control& sender) {
    // Found by identity; a sender that is not among the buttons leaves -1, which clears the
    // selection and tells nobody.
    long index = -1;
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i].get() == &sender) index = static_cast<long>(i);
    setSelectedIndex(index, true);
    // Told after the selection has changed, so the delegate can already read the new
    // selectedIndex().
    if (isValidIndex(selectedIndex_))
        if (auto target = delegate.lock()) target->onTopButtonSelected(selectedIndex_);
}
