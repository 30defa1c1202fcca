/*
 * Brings a page's style sheets to litehtml: a style element's collected text is admitted by the
 * page, then recorded and parsed, while a link has imports recorded only as its attributes are
 * read.
 */
#include "platform/web/WebStyling.h"

#include "platform/core/Log.h"

namespace plat {

constinit thread_local Styling* stylingNow = nullptr;

bool StyleElement::appendChild(const ptr& el) {
    if (el) text_.push_back(el);
    return litehtml::el_style::appendChild(el);
}

void StyleElement::parse_attributes() {
    std::string text;
    for (auto& child : text_) child->get_text(text);
    if (!takeStyleText(*this, text)) {
        LOG_WARN("web page style element of {} bytes left out for the page's total of style sheets",
                 text.size());
        return;
    }
    // Made before the next line moves `text` away: the page records the text unmarked, and
    // litehtml parses the marked copy.
    const std::string marked = markAttributeTests(text);
    recordStyleText(*this, std::move(text));
    if (auto doc = get_document()) doc->add_stylesheet(marked.c_str(), nullptr, get_attr("media"));
}

void LinkElement::parse_attributes() {
    // Recording spans just the base call, in which litehtml asks for the sheet.
    recordingLinkImport(*this, true);
    Styled<litehtml::el_link>::parse_attributes();
    recordingLinkImport(*this, false);
}

}  // namespace plat
