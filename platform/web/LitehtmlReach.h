#pragma once

#include <litehtml/litehtml.h>

namespace plat {

// What styling a page takes of litehtml past its public interface: litehtml offers no way to hand an
// element a sheet of only the selectors it could match, nor to read a rule's declarations once for all
// the elements it matches, and a page of framework sheets takes seconds without them. Each reach names
// a private or protected member, so an upgrade of litehtml checks every one here against the new
// headers, and with them the boxes drawn near the clip (WebDocument.cpp), which rearrange an element's
// protected children while it draws.

// A sheet's selectors, private to litehtml::css.
litehtml::css_selector::vector& selectorsOf(litehtml::css& sheet);
// The style an element's declarations are combined into, protected in litehtml::html_tag.
litehtml::style& styleOf(litehtml::html_tag& element);

// A rule's declarations as litehtml reads them onto an element, read once on an element of its own:
// litehtml reads a rule's text again at every element it matches.
class DeclarationReader final : public litehtml::html_tag {
public:
    using litehtml::html_tag::html_tag;
    const litehtml::style& read(const litehtml::tstring& text, const litehtml::tstring& baseurl) {
        m_style.clear();
        litehtml::html_tag::add_style(text, baseurl);
        return m_style;
    }
};

}  // namespace plat
