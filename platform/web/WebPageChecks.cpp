#include "platform/web/WebPageChecks.h"

#include <gumbo.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <set>

#include "platform/core/Log.h"
#include "platform/text/AsciiText.h"
#include "platform/web/WebDocument.h"

namespace plat {

namespace {

// Void elements and those whose end tag may be left out never deepen the tree by themselves.
bool countsForDepth(std::string_view name) {
    static const std::set<std::string, std::less<>> ignored{
        "area",   "base",  "br",    "col",      "embed",    "hr", "img", "input", "link", "meta", "param",
        "source", "track", "wbr",   "p",        "li",       "dt", "dd",  "tr",    "td",   "th",   "option",
        "thead",  "tbody", "tfoot", "colgroup", "optgroup", "rb", "rt",  "rp",    "html", "head", "body"};
    return !ignored.contains(name);
}

// How deep the markup nests, as its start and end tags tell (comments and raw text skipped).
int estimatedNestingDepth(std::string_view html) {
    int depth = 0, deepest = 0;
    std::size_t i = 0;
    while ((i = html.find('<', i)) != std::string_view::npos) {
        if (html.compare(i, 4, "<!--") == 0) {
            std::size_t end = html.find("-->", i + 4);
            if (end == std::string_view::npos) break;
            i = end + 3;
            continue;
        }
        bool closing = i + 1 < html.size() && html[i + 1] == '/';
        std::size_t nameStart = i + (closing ? 2 : 1);
        std::size_t nameEnd = nameStart;
        while (nameEnd < html.size() && std::isalnum(static_cast<unsigned char>(html[nameEnd]))) ++nameEnd;
        if (nameEnd == nameStart) {
            ++i;
            continue;
        }
        std::string name = asciiLowercase(std::string(html.substr(nameStart, nameEnd - nameStart)));
        std::size_t close = html.find('>', nameEnd);
        if (close == std::string_view::npos) break;
        bool selfClosing = html[close - 1] == '/';
        i = close + 1;
        if (!countsForDepth(name)) continue;
        if (closing) {
            depth = std::max(0, depth - 1);
        } else if (!selfClosing) {
            deepest = std::max(deepest, ++depth);
            if (name == "script" || name == "style" || name == "textarea" || name == "title") {
                std::size_t end = html.find("</", i);
                while (end != std::string_view::npos &&
                       asciiLowercase(std::string(html.substr(end + 2, name.size()))) != name)
                    end = html.find("</", end + 2);
                if (end == std::string_view::npos) break;
                i = end;
            }
        }
    }
    return deepest;
}

// The page with the text of every <style> element that is no safe style sheet taken out. The text
// runs to the next "</style" or to the end, as the parser reads it.
std::string withSafeStyleElements(std::string html, bool logged) {
    std::string lower = asciiLowercase(html);
    std::size_t at = 0;
    while ((at = lower.find("<style", at)) != std::string::npos) {
        std::size_t open = lower.find('>', at);
        if (open == std::string::npos) break;
        std::size_t close = lower.find("</style", open + 1);
        std::size_t end = close == std::string::npos ? html.size() : close;
        const std::string_view text = std::string_view(html).substr(open + 1, end - open - 1);
        // One past the page's total of sheets by itself is left out before the parser reads it.
        const bool past = text.size() > WebDocument::kMaxStyleSheetBytes ||
                          styleSheetPieces(text) > WebDocument::kMaxStyleSheetPieces;
        if (past || !styleSheetIsSafe(text)) {
            if (logged && past)
                LOG_WARN("web page style element of {} bytes left out for the page's total of style sheets",
                         text.size());
            else if (logged)
                LOG_WARN("web page style element has a selector longer than {} characters; ignored",
                         kMaxSelectorLength);
            html.erase(open + 1, end - open - 1);
            lower.erase(open + 1, end - open - 1);
            end = open + 1;
        }
        at = end;
    }
    return html;
}

// The text litehtml gives an element from its children (a style or title element's).
std::string textOf(const GumboNode& node) {
    std::string text;
    for (unsigned i = 0; i < node.v.element.children.length; ++i) {
        const auto& child = *static_cast<const GumboNode*>(node.v.element.children.data[i]);
        if (child.type == GUMBO_NODE_ELEMENT)
            text += textOf(child);
        else if (child.type == GUMBO_NODE_TEXT || child.type == GUMBO_NODE_WHITESPACE ||
                 child.type == GUMBO_NODE_CDATA)
            text += child.v.text.text;
    }
    return text;
}

const char* attributeOf(const GumboNode& node, const char* name) {
    const GumboAttribute* attribute = gumbo_get_attribute(&node.v.element.attributes, name);
    return attribute ? attribute->value : nullptr;
}

}  // namespace

bool styleSheetIsSafe(std::string_view css) {
    auto selectorsFit = [](std::string_view selectors) {
        std::size_t from = 0;
        while (true) {
            std::size_t comma = selectors.find(',', from);
            std::size_t end = comma == std::string_view::npos ? selectors.size() : comma;
            if (end - from > kMaxSelectorLength) return false;
            if (comma == std::string_view::npos) return true;
            from = comma + 1;
        }
    };
    // Text before an opening brace is a selector, and so is text before a stray closing one.
    std::size_t start = 0;
    int depth = 0;
    for (std::size_t i = 0; i < css.size(); ++i) {
        if (css[i] != '{' && css[i] != '}') continue;
        bool selector = css[i] == '{' || depth == 0;
        if (selector && !selectorsFit(css.substr(start, i - start))) return false;
        depth = css[i] == '{' ? depth + 1 : std::max(0, depth - 1);
        start = i + 1;
    }
    // What follows the last brace is read as a selector too.
    return selectorsFit(css.substr(std::min(start, css.size())));
}

std::size_t styleSheetPieces(std::string_view css) {
    return static_cast<std::size_t>(std::count_if(
        css.begin(), css.end(), [](char c) { return c == '{' || c == '}' || c == ',' || c == ';'; }));
}

std::string pageAsParsed(std::string_view html, bool logged) {
    std::string text = withSafeStyleElements(std::string(html), logged);
    // The parser stops at the first NUL byte; the rest would be lost silently anyway.
    text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
    if (estimatedNestingDepth(text) > WebDocument::kMaxNestingDepth) {
        if (logged)
            LOG_WARN("web page nests deeper than {} elements; not laid out", WebDocument::kMaxNestingDepth);
        text = "<html><body><p>This page is nested too deeply to be shown.</p></body></html>";
    }
    return text;
}

std::vector<HeadElement> headElementsOf(std::string_view html) {
    std::vector<HeadElement> elements;
    const std::string text = pageAsParsed(html, false);
    GumboOutput* parsed = gumbo_parse_with_options(&kGumboDefaultOptions, text.data(), text.size());
    // The elements in the order litehtml reads their attributes, as it makes them from the parse.
    std::vector<const GumboNode*> toRead{parsed->root};
    while (!toRead.empty()) {
        const GumboNode& node = *toRead.back();
        toRead.pop_back();
        if (node.type != GUMBO_NODE_ELEMENT) continue;
        const char* href = attributeOf(node, "href");
        switch (node.v.element.tag) {
            case GUMBO_TAG_BASE:
                if (href) elements.push_back({HeadElement::Base, href});
                break;
            case GUMBO_TAG_LINK:
                if (const char* rel = attributeOf(node, "rel");
                    rel && std::strcmp(rel, "stylesheet") == 0 && href && href[0])
                    elements.push_back({HeadElement::StyleLink, href});
                break;
            case GUMBO_TAG_STYLE:
                elements.push_back({HeadElement::StyleText, textOf(node)});
                break;
            case GUMBO_TAG_TITLE:
                elements.push_back({HeadElement::Title, textOf(node)});
                break;
            default:
                break;
        }
        for (unsigned i = node.v.element.children.length; i-- > 0;)
            toRead.push_back(static_cast<const GumboNode*>(node.v.element.children.data[i]));
    }
    gumbo_destroy_output(&kGumboDefaultOptions, parsed);
    return elements;
}

}  // namespace plat
