/*
 * Turns the JSON of the portal's navigation into a main entry and a tree of menus and submenus.
 * fromJSONData checks and parses the text, and menuFrom builds each menu with its pages. Entries
 * of the wrong type are skipped, so one bad entry does not cost the whole list.
 */
#include "module/portal/VLMPortalList.h"

#include "module/common/SafeDictionary.h"
#include "platform/core/Json.h"
#include "platform/core/JsonDepth.h"

void VLMPortalSubMenu::setUrl(std::optional<std::string> url) {
    url_ = std::move(url);
    // No address counts as not local; the flag is renewed on each call, so it cannot lag behind
    // the address.
    isLocal_ = url_ && url_->starts_with(kLocalScheme);
}

std::size_t VLMPortalMenu::indexOfSubMenu(const VLMPortalSubMenu* subMenu) const {
    for (std::size_t i = 0; i < subMenus.size(); ++i)
        if (subMenus[i].get() == subMenu) return i;
    return kVLMPortalNotFound;
}

namespace {

std::shared_ptr<VLMPortalMenu> menuFrom(const plat::Json& object) {
    auto menu = std::make_shared<VLMPortalMenu>();
    menu->name = vlm_safeStringForKey(object, "name");
    if (auto images = vlm_safeArrayForKey(object, "vendorImages"))
        for (const auto& image : *images)
            if (image.is_string()) menu->vendorImages.push_back(image.get<std::string>());
    if (auto subMenus = vlm_safeArrayForKey(object, "subMenus"))
        for (const auto& entry : *subMenus) {
            if (!entry.is_object()) continue;
            auto subMenu = std::make_shared<VLMPortalSubMenu>();
            subMenu->name = vlm_safeStringForKey(entry, "name");
            subMenu->setUrl(vlm_safeStringForKey(entry, "url"));
            // Weak, because the menu already owns the submenu; a strong pointer back would keep
            // both alive forever.
            subMenu->parentMenu = menu;
            menu->subMenus.push_back(std::move(subMenu));
        }
    return menu;
}

}  // namespace

std::shared_ptr<VLMPortalList> VLMPortalList::fromJSONData(const std::optional<plat::Data>& data) {
    // The depth is checked on the raw data, so an answer nested too deeply is never parsed.
    if (!data || !plat::jsonNestingWithin(*data)) return nullptr;
    // With exceptions turned off, malformed text gives a discarded value, which the next line
    // tests.
    const plat::Json answer = plat::Json::parse(*data, nullptr, false);
    if (answer.is_discarded() || !answer.is_array()) return nullptr;
    auto list = std::make_shared<VLMPortalList>();
    for (std::size_t position = 0; position < answer.size(); ++position) {
        const plat::Json& element = answer[position];
        if (!element.is_object()) continue;
        // The position in the array decides, not the first usable entry: [null, {A}, {B}] gives
        // the menus A and B and no main entry.
        if (position == 0) {
            list->mainUrl = vlm_safeStringForKey(element, "url");
            list->mainName = vlm_safeStringForKey(element, "name");
            continue;
        }
        list->menus.push_back(menuFrom(element));
    }
    return list;
}
