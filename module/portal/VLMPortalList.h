#pragma once

#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Data.h"

class VLMPortalMenu;

// The platform's not-found index, which the pager and the rear menu compare positions with.
inline constexpr std::size_t kVLMPortalNotFound = static_cast<std::size_t>(std::numeric_limits<long>::max());

// One page of a portal menu. The pages are told apart by identity: the pager and the rear menu look
// a submenu up as the very object the list holds.
class VLMPortalSubMenu {
public:
    // The application's own scheme: such an address names a native page.
    static constexpr const char* kLocalScheme = "velmora://";

    std::optional<std::string> name;
    const std::optional<std::string>& url() const { return url_; }
    // Also decides isLocal: the address begins with the own scheme exactly (case and all).
    void setUrl(std::optional<std::string> url);
    bool isLocal() const { return isLocal_; }
    // Empty once the list that held the menu is replaced and nothing else holds the menu.
    std::weak_ptr<VLMPortalMenu> parentMenu;

private:
    std::optional<std::string> url_;
    bool isLocal_ = false;
};

class VLMPortalMenu {
public:
    // The position of that very submenu, or kVLMPortalNotFound.
    std::size_t indexOfSubMenu(const VLMPortalSubMenu* subMenu) const;

    bool isMain = false;
    std::optional<std::string> name;
    std::vector<std::string> vendorImages;
    std::vector<std::shared_ptr<VLMPortalSubMenu>> subMenus;
};

// The portal's menu: a main page and the menus after it, as the web service answers them.
class VLMPortalList {
public:
    // The parse of a stored or received answer: a JSON array gives a list (element 0 the main entry,
    // every later object a menu); no data, undecodable data or any other JSON value gives none.
    static std::shared_ptr<VLMPortalList> fromJSONData(const std::optional<plat::Data>& data);

    std::optional<std::string> mainName;
    std::optional<std::string> mainUrl;
    std::vector<std::shared_ptr<VLMPortalMenu>> menus;
};
