#pragma once

#include <memory>

#include "module/portal/VLMPortalList.h"

// The rear menu tells the pager what to show; both close the rear menu.
class VLMPortalControlDelegate {
public:
    virtual ~VLMPortalControlDelegate() = default;
    virtual void selectSubmenu(const std::shared_ptr<VLMPortalSubMenu>& submenu,
                               const std::shared_ptr<VLMPortalMenu>& menu) = 0;
    virtual void selectMainMenu() = 0;
};

// The pager tells the rear menu which submenu a swipe, a title or a link brought up.
class VLMPortalControlReverseDelegate {
public:
    virtual ~VLMPortalControlReverseDelegate() = default;
    virtual void navigatedToSubmenu(const std::shared_ptr<VLMPortalSubMenu>& submenu) = 0;
};
