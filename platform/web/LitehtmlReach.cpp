#include "platform/web/LitehtmlReach.h"

namespace plat {

namespace {

// An explicit instantiation may name a private or protected member; the friend it defines hands it out.
template <auto Member>
struct SheetSelectors {
    friend litehtml::css_selector::vector& sheetSelectors(litehtml::css& sheet) { return sheet.*Member; }
};
template struct SheetSelectors<&litehtml::css::m_selectors>;
litehtml::css_selector::vector& sheetSelectors(litehtml::css& sheet);

template <auto Member>
struct ElementStyle {
    friend litehtml::style& elementStyle(litehtml::html_tag& element) { return element.*Member; }
};
template struct ElementStyle<&litehtml::html_tag::m_style>;
litehtml::style& elementStyle(litehtml::html_tag& element);

}  // namespace

litehtml::css_selector::vector& selectorsOf(litehtml::css& sheet) {
    return sheetSelectors(sheet);
}

litehtml::style& styleOf(litehtml::html_tag& element) {
    return elementStyle(element);
}

}  // namespace plat
