// The portal's navigation list as the fetcher parses its stored copy: any bytes give a list or none,
// and a parsed list holds together (every submenu points back at its menu, only the own scheme is
// local).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "module/portal/VLMPortalList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto list = VLMPortalList::fromJSONData(std::string(reinterpret_cast<const char*>(data), size));
    if (!list) return 0;
    for (const auto& menu : list->menus) {
        for (std::size_t s = 0; s < menu->subMenus.size(); ++s) {
            const auto& subMenu = menu->subMenus[s];
            if (subMenu->parentMenu.lock() != menu) std::abort();
            if (menu->indexOfSubMenu(subMenu.get()) != s) std::abort();
            if (subMenu->isLocal() !=
                (subMenu->url() && subMenu->url()->starts_with(VLMPortalSubMenu::kLocalScheme)))
                std::abort();
        }
    }
    return 0;
}
