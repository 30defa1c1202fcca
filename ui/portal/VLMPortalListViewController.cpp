/*
 * Builds a scrolling menu and keeps its selection in step with the pager. The views are created
 * unplaced once a list is held, either at load or after a successful fetch, and a layout pass then
 * places them from top to bottom. During that pass cursorY carries the lowest used position from
 * one arrange method to the next, so their order matters. The entries of menus and builtList_
 * correspond index for index, which is how a button leads to its submenu and a submenu to its
 * button. currentButton holds the selected button between presses.
 */
#include "ui/portal/VLMPortalListViewController.h"

#include "module/portal/VLMPortalListFetcher.h"
#include "platform/core/Log.h"
#include "platform/core/WeakSelf.h"
#include "platform/graphics/Font.h"
#include "platform/net/ImageLoader.h"
#include "ui/common/Palette.h"

namespace {

plat::Color menuBackground() {
    return plat::Color::rgb(241, 241, 241);
}

}  // namespace

void VLMPortalListViewController::viewDidLoad() {
    plat::ViewController::viewDidLoad();
    auto root = view();
    root->setBackgroundColor(menuBackground());
    scrollView = std::make_shared<plat::ScrollView>(root->bounds());
    scrollView->setBackgroundColor(menuBackground());
    scrollView->autoresizingMask = plat::FlexibleWidth | plat::FlexibleHeight;
    // The bottom inset lets the last row scroll clear of the tab bar.
    scrollView->setContentInset({0, 0, 49, 0});
    scrollView->alwaysBounceVertical = true;
    contentView = std::make_shared<plat::View>(root->bounds());
    contentView->setBackgroundColor(menuBackground());
    contentView->userInteractionEnabled = true;
    scrollView->addSubview(contentView);
    root->addSubview(scrollView);

    // With a list at hand the menu is built at once and the first layout pass places it. Otherwise
    // homeButton stays null until the fetch succeeds, and the arrange methods take that null to
    // mean that nothing is built yet.
    if (VLMPortalListFetcher::sharedInstance().portalList) {
        constructMain();
        constructMenus();
    } else {
        showLoadingView();
        fetchList();
    }
}

void VLMPortalListViewController::fetchList() {
    // The answer keeps the menu alive until it has been shown.
    auto self = plat::sharedSelf(this);
    VLMPortalListFetcher::sharedInstance().checkAndUpdate([self](bool updated) {
        self->dismissLoadingView();
        if (!updated) {
            self->showError();
            return;
        }
        self->constructMain();
        self->constructMenus();
        // Frames are set in viewDidLayoutSubviews alone, and that has usually run before the
        // answer arrives. Without this request the new labels and buttons would stay unplaced.
        self->view()->setNeedsLayout();
    });
}

// ---- building

void VLMPortalListViewController::constructMain() {
    homeButton = plat::Button::make();
    homeButton->setImage(plat::Image::named("icon_live_normal"), plat::ControlStateNormal);
    // Selected and highlighted together is a state of its own, so it is listed too; a finger on
    // the selected button then keeps the red look.
    for (unsigned state : {unsigned(plat::ControlStateHighlighted), unsigned(plat::ControlStateSelected),
                           unsigned(plat::ControlStateSelected | plat::ControlStateHighlighted)}) {
        homeButton->setImage(plat::Image::named("icon_live_highlighted"), state);
        homeButton->setTitleColor(paletteThemeRedColor(), state);
    }
    homeButton->setTitle(" 门户", plat::ControlStateNormal);
    homeButton->setTitleColor(paletteGrayTextColor(), plat::ControlStateNormal);
    contentView->addSubview(homeButton);
    // The size is fixed here, after image and title are set, because arrangeMain moves the button
    // but keeps its width and height.
    homeButton->sizeToFit();
    std::weak_ptr<VLMPortalListViewController> weak = plat::weakSelf(this);
    homeButton->addTarget(plat::bindWeak(weak, &VLMPortalListViewController::onMainButtonPressed),
                          plat::ControlEventTouchUpInside, weak);
    sep = std::make_shared<plat::View>();
    sep->setBackgroundColor(plat::Color::rgb(204, 204, 204));
    contentView->addSubview(sep);
    // The menu starts with home selected. Calling the handler directly also tells the pager, if
    // delegate is already set, so both sides start from the same page.
    onMainButtonPressed(*homeButton);
}

void VLMPortalListViewController::constructMenus() {
    menus.clear();
    // Holding the list here keeps its entries alive and their indexes valid even if the fetcher
    // replaces its own list later.
    builtList_ = VLMPortalListFetcher::sharedInstance().portalList;
    if (!builtList_) return;
    for (std::size_t m = 0; m < builtList_->menus.size(); ++m) constructMenu(builtList_->menus[m], m);
    LOG_INFO("portal menu: built with {} menus", menus.size());
}

void VLMPortalListViewController::constructMenu(const std::shared_ptr<VLMPortalMenu>& menu,
                                                std::size_t index) {
    auto menuView = std::make_shared<VLMPortalMenuView>();
    // Pushed for a menu without submenus or logos as well; skipping one would shift the later
    // views against builtList_.
    menus.push_back(menuView);
    menuView->menuLabel = createMenuLabelWithName(menu->name);
    contentView->addSubview(menuView->menuLabel);

    std::weak_ptr<VLMPortalListViewController> weak = plat::weakSelf(this);
    std::weak_ptr<VLMPortalMenuView> weakMenuView = menuView;
    for (const auto& address : menu->vendorImages) {
        auto imageView = std::make_shared<plat::ImageView>();
        // The view takes its place before the picture is requested, so the logos keep the order of
        // vendorImages whichever answer comes first.
        menuView->imageViews.push_back(imageView);
        contentView->addSubview(imageView);
        std::weak_ptr<plat::ImageView> weakImageView = imageView;
        plat::ImageLoader::shared().loadImage(
            plat::Url::parse(address), plat::ImageLoader::kNone,
            [weak, weakMenuView, weakImageView](plat::ImagePtr image, const auto&, plat::ImageSource) {
                auto imageView = weakImageView.lock();
                if (imageView && image) imageView->setImage(image);
                auto self = weak.lock();
                auto shown = weakMenuView.lock();
                // A logo's width depends on its picture, so each answer places the whole logo row
                // again. This leaves cursorY alone, which is why it can run outside a layout pass.
                if (self && shown) self->arrangeVendorImageViews(*shown);
            });
    }

    for (std::size_t s = 0; s < menu->subMenus.size(); ++s) {
        auto button = createSubMenuButtonWithTitle(menu->subMenus[s]->name);
        // Only positions a tag can tell apart get one; presses are decoded by the button itself.
        button->tag = s < static_cast<std::size_t>(kSubmenusPerMenuTag)
                          ? static_cast<int>(index) * kSubmenusPerMenuTag + static_cast<int>(s)
                          : -1;
        menuView->subMenuButtons.push_back(button);
        contentView->addSubview(button);
        button->addTarget(plat::bindWeak(weak, &VLMPortalListViewController::onSubmenuButtonPressed),
                          plat::ControlEventTouchUpInside, weak);
    }
}

std::shared_ptr<plat::Label> VLMPortalListViewController::createMenuLabelWithName(
    const std::optional<std::string>& name) {
    auto label = std::make_shared<plat::Label>();
    label->setFont(plat::Font::systemFont(17));
    label->setTextColor(paletteGrayTextColor());
    // A menu without a name still gets a label, since the logos and the button rows are placed
    // from its frame.
    label->setText(name.value_or(""));
    label->sizeToFit();
    return label;
}

std::shared_ptr<plat::Button> VLMPortalListViewController::createSubMenuButtonWithTitle(
    const std::optional<std::string>& title) {
    auto button = plat::Button::make();
    button->setBackgroundColor(paletteClearColor());
    button->setBackgroundImage(plat::Image::named("bg_portal_button"), plat::ControlStateNormal);
    for (unsigned state : {unsigned(plat::ControlStateHighlighted), unsigned(plat::ControlStateSelected),
                           unsigned(plat::ControlStateSelected | plat::ControlStateHighlighted)}) {
        button->setBackgroundImage(plat::Image::named("bg_portal_button_hl"), state);
        button->setTitleColor(paletteWhiteColor(), state);
    }
    button->setTitleColor(paletteGrayTextColor(), plat::ControlStateNormal);
    button->setTitle(title, plat::ControlStateNormal);
    button->titleLabel()->setFont(plat::Font::systemFont(16));
    // A long title shrinks to fit the fixed button width, down to half of 16 points, which is 8.
    button->titleLabel()->adjustsFontSizeToFitWidth = true;
    button->titleLabel()->minimumScaleFactor = 0.5;
    button->setClipsToBounds(true);
    return button;
}

// ---- layout

void VLMPortalListViewController::viewDidLayoutSubviews() {
    // Three buttons, two gaps of 10 (together one kMargin), a margin on either side and a free
    // strip of 50 at the right fill the width. For 320 this gives (320 - 20 - 50 - 20 - 20) / 3 =
    // 70.
    const double width = view()->bounds().width();
    calculatedButtonWidth = (width - kMargin - 50 - kMargin - kMargin) / 3;
    arrangeMain();
    arrangeMenus();
    arrangeContentSize();
}

void VLMPortalListViewController::arrangeMain() {
    // Starting from zero on every pass keeps repeated layouts from pushing the menu further down.
    cursorY = 0;
    if (!homeButton) return;
    const plat::Rect home = homeButton->frame();
    homeButton->setFrame({kMargin, kHomeTop, home.width(), home.height()});
    // The 90 is both margins plus the free strip of 50, so the line ends level with the third
    // button: for 320 it runs from 20 to 250, and the buttons end at 20 + 3 * 70 + 2 * 10 = 250.
    sep->setFrame({kMargin, homeButton->frame().maxY() + 12, view()->bounds().width() - 90, 1});
    cursorY = sep->frame().maxY();
}

void VLMPortalListViewController::arrangeMenus() {
    if (!homeButton) return;
    cursorY += 13;
    for (const auto& menuView : menus) {
        arrangeMenuView(*menuView);
        cursorY += 25;
    }
}

void VLMPortalListViewController::arrangeMenuView(VLMPortalMenuView& menuView) {
    auto& label = *menuView.menuLabel;
    label.sizeToFit();
    // The title must be placed before the logos, which take their left edge and vertical centre
    // from its frame.
    label.setFrame({kMargin, cursorY, label.frame().width(), label.frame().height()});
    arrangeVendorImageViews(menuView);
    cursorY = label.frame().maxY() + 17;
    const double rowsTop = cursorY;
    for (std::size_t i = 0; i < menuView.subMenuButtons.size(); ++i) {
        // Button 4 falls in column 1, row 1. With a button width of 70 its x is 20 + 1 * 80 = 100,
        // and its y is 45 below the first row.
        const double column = static_cast<double>(i % 3), row = static_cast<double>(i / 3);
        menuView.subMenuButtons[i]->setFrame({kMargin + column * (calculatedButtonWidth + kButtonGap),
                                              rowsTop + row * kRowStep, calculatedButtonWidth,
                                              kButtonHeight});
    }
    // The last button is in the lowest row, so its bottom edge ends the menu. A menu without
    // buttons ends 17 below its title.
    if (!menuView.subMenuButtons.empty()) cursorY = menuView.subMenuButtons.back()->frame().maxY();
}

void VLMPortalListViewController::arrangeVendorImageViews(VLMPortalMenuView& menuView) {
    const plat::Rect title = menuView.menuLabel->frame();
    double x = title.maxX() + 20;
    const double y = title.midY() - kLogoHeight / 2;
    for (const auto& imageView : menuView.imageViews) {
        const auto image = imageView->image();
        // A picture that has not arrived takes no room, so no hole shows in the row. The height
        // check also keeps the next line from dividing by zero.
        if (!image || image->size().height <= 0) continue;
        // Logos share one height and keep their proportions: a 120 by 40 picture becomes 84 by 28,
        // and the next starts 84 + 8 = 92 further right.
        const double width = image->size().width / image->size().height * kLogoHeight;
        imageView->setFrame({x, y, width, kLogoHeight});
        x += width + kLogoGap;
    }
}

void VLMPortalListViewController::arrangeContentSize() {
    const plat::Rect frame = contentView->frame();
    // Runs last, when cursorY is final. Before the menu is built cursorY is 0, so the present
    // height is kept instead of collapsing the content.
    const double height = homeButton ? cursorY + 10 : frame.height();
    contentView->setFrame({frame.x(), frame.y(), frame.width(), height});
    scrollView->setContentSize({frame.width(), height});
}

// ---- selection

void VLMPortalListViewController::refreshButtonStateWithSelectedButton(
    const std::shared_ptr<plat::Button>& selected, const std::shared_ptr<plat::Button>& previous) {
    // The old button is cleared before the new one is set, so passing the same button twice still
    // leaves it selected. Pressing home while it is selected relies on this.
    if (previous) previous->setSelected(false);
    if (selected) selected->setSelected(true);
}

void VLMPortalListViewController::onMainButtonPressed(plat::Control&) {
    refreshButtonStateWithSelectedButton(homeButton, currentButton);
    currentButton = homeButton;
    if (auto pager = delegate.lock()) pager->selectMainMenu();
}

void VLMPortalListViewController::resetToMainMenu() {
    // Goes through the press handler, so the pager is switched as well; before the menu is built
    // it does nothing.
    if (homeButton) onMainButtonPressed(*homeButton);
}

bool VLMPortalListViewController::positionOf(const plat::Control& button, std::size_t& menu,
                                             std::size_t& submenu) const {
    if (!builtList_) return false;
    // Both sizes bound the search, so a hit is a valid index into the views and the list alike.
    // Without a hit the two outputs are left untouched.
    for (std::size_t m = 0; m < menus.size() && m < builtList_->menus.size(); ++m) {
        const auto& buttons = menus[m]->subMenuButtons;
        for (std::size_t s = 0; s < buttons.size() && s < builtList_->menus[m]->subMenus.size(); ++s)
            if (buttons[s].get() == &button) {
                menu = m;
                submenu = s;
                return true;
            }
    }
    return false;
}

void VLMPortalListViewController::onSubmenuButtonPressed(plat::Control& sender) {
    std::size_t m = 0, s = 0;
    if (!positionOf(sender, m, s)) return;
    const auto& menu = builtList_->menus[m];
    const auto& button = menus[m]->subMenuButtons[s];
    refreshButtonStateWithSelectedButton(button, currentButton == button ? nullptr : currentButton);
    currentButton = button;
    if (auto pager = delegate.lock()) pager->selectSubmenu(menu->subMenus[s], menu);
}

// The way back from the pager: it moves the selection but does not call delegate, so the two
// cannot keep calling each other.
void VLMPortalListViewController::navigatedToSubmenu(const std::shared_ptr<VLMPortalSubMenu>& submenu) {
    if (!submenu || !builtList_) return;
    const auto parent = submenu->parentMenu.lock();
    std::size_t m = 0;
    while (m < builtList_->menus.size() && builtList_->menus[m] != parent) ++m;
    // Menus are compared by identity. A submenu that belongs to another list, or whose parent is
    // gone, finds no match and the selection stays as it was.
    if (!parent || m >= builtList_->menus.size() || m >= menus.size()) return;
    const std::size_t s = parent->indexOfSubMenu(submenu.get());
    if (s == kVLMPortalNotFound || s >= menus[m]->subMenuButtons.size()) return;
    const auto& button = menus[m]->subMenuButtons[s];
    refreshButtonStateWithSelectedButton(button, currentButton == button ? nullptr : currentButton);
    currentButton = button;
}

// ---- loading and failure

void VLMPortalListViewController::showLoadingView() {
    if (activityView) activityView->removeFromSuperview();
    if (coverView) coverView->removeFromSuperview();
    const plat::Rect bounds = view()->bounds();
    // The spinner and the error view share coverView, so one replaces the other. Lying above
    // scrollView, it hides the menu area.
    coverView = std::make_shared<plat::View>(bounds);
    coverView->setBackgroundColor(plat::Color::whiteColor());
    view()->insertSubviewAbove(coverView, scrollView);
    activityView = std::make_shared<plat::ActivityIndicatorView>(plat::ActivityIndicatorView::Style::Gray);
    activityView->sizeToFit();
    // Half the free strip of 50 is taken off, which centres the spinner in the part the menu uses:
    // 135 for a width of 320.
    activityView->setCenter({bounds.width() / 2 - 25, bounds.height() / 2});
    coverView->addSubview(activityView);
    activityView->startAnimating();
}

void VLMPortalListViewController::dismissLoadingView() {
    if (activityView) activityView->removeFromSuperview();
    if (coverView) coverView->removeFromSuperview();
    activityView.reset();
    coverView.reset();
}

void VLMPortalListViewController::showError() {
    if (coverView) coverView->removeFromSuperview();
    const plat::Rect bounds = view()->bounds();
    coverView = std::make_shared<plat::View>(bounds);
    coverView->setBackgroundColor(plat::Color::whiteColor());
    view()->insertSubviewAbove(coverView, scrollView);
    reloadView = VLMFailedReloadView::make();
    coverView->addSubview(reloadView);
    reloadView->setCenter({bounds.width() / 2 - 25, bounds.height() / 2});
    std::weak_ptr<VLMPortalListViewController> weak = plat::weakSelf(this);
    reloadView->reloadButton->addTarget(
        plat::bindWeak(weak, &VLMPortalListViewController::onRefreshButtonPressed),
        plat::ControlEventTouchUpInside, weak);
}

void VLMPortalListViewController::dismissErrorView() {
    if (coverView) coverView->removeFromSuperview();
    coverView.reset();
    reloadView.reset();
}

// A retry repeats the first load: the error goes, the spinner returns, and the answer again ends
// in either the menu or the error view.
void VLMPortalListViewController::onRefreshButtonPressed() {
    dismissErrorView();
    showLoadingView();
    fetchList();
}
