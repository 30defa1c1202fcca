/*
 * Builds one button with its icon above its title and takes on that button's size. The two-step
 * construction in make() gives setUp() a view that a shared pointer already owns when it adds the
 * subview.
 */
#include "ui/common/VLMFailedReloadView.h"

#include "platform/graphics/Image.h"
#include "platform/graphics/Text.h"
#include "platform/ui/Label.h"
#include "ui/common/Palette.h"

std::shared_ptr<VLMFailedReloadView> VLMFailedReloadView::make() {
    auto view = std::make_shared<VLMFailedReloadView>();
    view->setUp();
    return view;
}

void VLMFailedReloadView::setUp() {
    reloadButton = std::make_shared<plat::Button>(plat::ButtonType::Custom);
    const std::string title = "点击重新加载";
    reloadButton->setTitle(title, plat::ControlStateNormal);
    reloadButton->setTitleColor(paletteLightTextColor(), plat::ControlStateNormal);
    reloadButton->titleLabel()->setFont(plat::Font::systemFont(16.0));
    auto image = plat::Image::named("icon_failed_reload");
    reloadButton->setImage(image, plat::ControlStateNormal);

    // Stack the image above the title.
    const plat::Size text = plat::measureText(title, reloadButton->titleLabel()->font());
    // A missing image counts as zero size, so the insets below still have defined values.
    const plat::Size icon = image ? image->size() : plat::Size{};
    // Each part is pushed across by the other's size plus the gap: a 40 by 40 icon and a 96 by 20
    // title give the title -40 left and -48 bottom, the image -28 top and -96 right.
    reloadButton->setTitleEdgeInsets({0, -icon.width, -(icon.height + kImageTitleGap), 0});
    reloadButton->setImageEdgeInsets({-(text.height + kImageTitleGap), 0, 0, -text.width});

    addSubview(reloadButton);
    reloadButton->sizeToFit();
    setBounds(reloadButton->bounds());
}
