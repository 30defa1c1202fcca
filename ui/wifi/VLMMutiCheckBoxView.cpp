/*
 * Lays out a two-column grid of check boxes and passes on the changes of one of them. Construction
 * has two steps, the bare view and then its boxes, and each box calls back through a weak
 * reference to the view.
 */
#include "ui/wifi/VLMMutiCheckBoxView.h"

#include "platform/core/WeakSelf.h"
#include "ui/common/Palette.h"

std::shared_ptr<VLMMutiCheckBoxView> VLMMutiCheckBoxView::make(const plat::Rect& frame,
                                                               const std::vector<std::string>& texts) {
    auto view = std::make_shared<VLMMutiCheckBoxView>(frame);
    // Runs after the constructor because sharedSelf in build needs the view to be owned by a
    // shared_ptr already.
    view->build(texts);
    return view;
}

VLMMutiCheckBoxView::VLMMutiCheckBoxView(const plat::Rect& frame) : plat::View(frame) {
    setBackgroundColor(paletteClearColor());
}

void VLMMutiCheckBoxView::build(const std::vector<std::string>& texts) {
    displaytexts = texts;
    checkboxes.reserve(texts.size());
    const double half = frame().width() / 2;
    std::weak_ptr<VLMMutiCheckBoxView> weak = plat::sharedSelf(this);
    double x = 0, y = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        auto box = CheckBoxView::make({x, y, half, CheckBoxView::kHeight}, style, false);
        box->setText(texts[i]);
        box->setTextColor(paletteDarkTextColor());
        addSubview(box);
        checkboxes.push_back(box);
        box->addStateChangedTarget(weak,
                                   plat::bindWeak(weak, &VLMMutiCheckBoxView::checkBoxViewChangedState));
        // With a width of 300, three boxes land at (0, 0), (150, 0) and (0, kHeight): odd indexes
        // end a row.
        if (i % 2 == 0) {
            x = half;
        } else {
            x = 0;
            y += CheckBoxView::kHeight;
        }
    }
}

void VLMMutiCheckBoxView::checkBoxViewChangedState(CheckBoxView& box) {
    if (box.text() != kOtherText) return;
    if (auto listener = delegate.lock()) listener->didChangedOtherStatus(box.checked());
}
