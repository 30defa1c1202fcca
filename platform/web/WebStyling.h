#pragma once

#include <litehtml/litehtml.h>
// The element headers need litehtml.h before them.
#include <litehtml/el_link.h>
#include <litehtml/el_style.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/web/LitehtmlReach.h"
#include "platform/web/WebDefaultStyleSheet.h"
#include "platform/web/WebDocument.h"
#include "platform/web/WebSelectors.h"

namespace plat {

// What styling asks of the page an element belongs to, found through its document: the check of the
// page's parsed sheets before litehtml matches them, the sheets' text taken in the page's order, and
// the styling under way.
void checkStyleSheet(litehtml::element& root, const litehtml::css& sheet);
void recordStyleText(litehtml::element& element, std::string text);
bool takeStyleText(litehtml::element& element, std::string_view text);
void recordingLinkImport(litehtml::element& element, bool recording);

// While litehtml applies a sheet to the page: the sheet's index and the places of the children of the
// parents asked about so far; none outside (litehtml's own walks answer then).
struct Styling {
    std::unique_ptr<SelectorIndex> index;
    std::unordered_map<const litehtml::element*, std::unique_ptr<ChildPlaces>> places;
    WebDocument::StyleWork* work = nullptr;
    // By the address of a rule's text, with the text and base read, checked at every use.
    struct Declarations {
        litehtml::tstring text, baseurl;
        litehtml::style style;
    };
    std::unordered_map<const litehtml::tstring*, Declarations> declarations;
    std::shared_ptr<DeclarationReader> reader;
};
// The styling under way on this thread: litehtml applies a page's sheet in one call, touching no other
// page meanwhile, and looking it up through the element's document costs two atomic operations a test.
extern constinit thread_local Styling* stylingNow;
Styling* beginStyling(litehtml::element& root, const litehtml::css& sheet);
void endStyling(litehtml::element& root);

// The places of a parent's children: kept while a sheet is applied, taken afresh outside (a state's
// change later), so that every test of a place has one answer.
template <class F>
auto withPlaces(const litehtml::element& parent, F&& f) {
    if (Styling* styling = stylingNow) {
        auto& places = styling->places[&parent];
        if (!places || !places->current(parent)) {
            places = std::make_unique<ChildPlaces>(parent);
            ++styling->work->placesTaken;
        }
        return f(*places);
    }
    const ChildPlaces places(parent);
    return f(places);
}

// The place tests of a compound with a pseudo-class: read once with the sheet being applied, else
// read for the test (a state's change later, a compound inside :not()). Null when it tests no place.
inline const PlaceTests* placeTestsFor(const litehtml::css_element_selector& compound, PlaceTests& own) {
    const auto& attrs = compound.m_attrs;
    if (std::none_of(attrs.begin(), attrs.end(),
                     [](const auto& attr) { return attr.condition == litehtml::select_pseudo_class; }))
        return nullptr;
    const PlaceTests* tests = stylingNow ? stylingNow->index->placeTests(compound) : nullptr;
    if (!tests) {
        own = placeTestsOf(compound);
        tests = &own;
    }
    return tests->tests.empty() ? nullptr : tests;
}

inline bool isGenerated(const litehtml::element::ptr& element, const char* which) {
    const char* tag = element ? element->get_tagName() : nullptr;
    return tag && std::strcmp(tag, which) == 0;
}

// Every element the page makes: a sheet is tried on it only with the selectors whose rightmost compound
// could match it (the sheet's SelectorIndex), and its children answer :nth-child() and its kin and the
// sibling combinators from their places. The root hands the page's sheets, once parsed, to the check
// before litehtml matches them; an `<html>` element within the page is no root.
template <class Base>
class Styled : public Base {
public:
    template <class... Args>
    explicit Styled(Args&&... args) : Base(std::forward<Args>(args)...) {}

    void apply_stylesheet(const litehtml::css& sheet) override {
        Styling* styling = stylingNow;
        if (!this->have_parent() && !styling) {
            if (&sheet != &sharedContext().master_css()) checkStyleSheet(*this, sheet);
            styling = beginStyling(*this, sheet);
            if (styling) {
                struct End {
                    litehtml::element& root;
                    ~End() { endStyling(root); }
                } end{*this};
                applyFromIndex(sheet, *styling->index);
                return;
            }
        }
        if (!styling || &styling->index->sheet() != &sheet) {
            Base::apply_stylesheet(sheet);
            return;
        }
        applyFromIndex(sheet, *styling->index);
    }

    // Each rule's declarations are read once for the sheet (a rule whose values name variables, which
    // resolve on each element, excepted) and combined into the element's style as litehtml would add
    // them: where a property comes twice, the same one wins.
    void add_style(const litehtml::tstring& text, const litehtml::tstring& baseurl) override {
        Styling* styling = stylingNow;
        if (!styling || text.find("var(") != litehtml::tstring::npos) {
            Base::add_style(text, baseurl);
            return;
        }
        auto& kept = styling->declarations[&text];
        if (kept.text != text || kept.baseurl != baseurl) {
            if (!styling->reader) styling->reader = std::make_shared<DeclarationReader>(this->get_document());
            kept.style = styling->reader->read(text, baseurl);
            kept.text = text;
            kept.baseurl = baseurl;
        }
        styleOf(*this).combine(kept.style);
    }

    // The attribute tests of the page's sheets, marked as litehtml is handed them.
    const litehtml::tchar_t* get_attr(const litehtml::tchar_t* name,
                                      const litehtml::tchar_t* def = nullptr) const override {
        if (!name || !std::strchr(name, kAttributeTestMark)) return Base::get_attr(name, def);
        return attributeTestPasses(name, *this) ? "" : def;
    }

    using Base::select;
    // A compound testing places among siblings: its arguments are read once a sheet, the place comes from
    // the parent's ChildPlaces, and litehtml tests the rest; the place tests below answer the same way.
    int select(const litehtml::css_element_selector& selector, bool apply_pseudo) override {
        PlaceTests own;
        const PlaceTests* tests = placeTestsFor(selector, own);
        if (!tests) return Base::select(selector, apply_pseudo);
        // Answered on the first pass too, as no state of the page changes a place: a selector failing one
        // keeps no record of a match, and one passing them is applied without a second pass for them.
        const int result = Base::select(*tests->rest, apply_pseudo);
        if (result == litehtml::select_no_match) return result;
        const auto parent = this->parent();
        if (!parent) return litehtml::select_no_match;
        return withPlaces(*parent, [&](const ChildPlaces& places) { return tests->pass(places, *this); })
                   ? result
                   : litehtml::select_no_match;
    }

    bool is_nth_child(const litehtml::element::ptr& el, int num, int off, bool of_type) const override {
        return withPlaces(*this, [&](const ChildPlaces& places) {
            const ChildPlaces::Place* place = places.find(el.get());
            return place && nthMatches(of_type ? place->ofType : place->index, num, off);
        });
    }

    bool is_nth_last_child(const litehtml::element::ptr& el, int num, int off, bool of_type) const override {
        return withPlaces(*this, [&](const ChildPlaces& places) {
            const ChildPlaces::Place* place = places.find(el.get());
            if (!place) return false;
            const std::uint32_t fromEnd = of_type ? places.countOfTag(place->tag) - place->ofType + 1
                                                  : places.count() - place->index + 1;
            return nthMatches(fromEnd, num, off);
        });
    }

    bool is_only_child(const litehtml::element::ptr& el, bool of_type) const override {
        return withPlaces(*this, [&](const ChildPlaces& places) {
            return places.find(el.get()) && (of_type ? places.countOfTag(*el) : places.count()) <= 1;
        });
    }

    litehtml::element::ptr find_adjacent_sibling(const litehtml::element::ptr& el,
                                                 const litehtml::css_selector& selector, bool apply_pseudo,
                                                 bool* is_pseudo) override {
        return withPlaces(*this, [&](const ChildPlaces& places) -> litehtml::element::ptr {
            const ChildPlaces::Place* place = places.find(el.get());
            if (!place || place->index == 1) return nullptr;
            return matching(places.at(place->index - 1), selector, apply_pseudo, is_pseudo);
        });
    }

    // litehtml takes the last match before the element: the first found walking back from it.
    litehtml::element::ptr find_sibling(const litehtml::element::ptr& el,
                                        const litehtml::css_selector& selector, bool apply_pseudo,
                                        bool* is_pseudo) override {
        return withPlaces(*this, [&](const ChildPlaces& places) -> litehtml::element::ptr {
            const ChildPlaces::Place* place = places.find(el.get());
            if (!place) return nullptr;
            for (std::uint32_t i = place->index - 1; i > 0; --i)
                if (auto found = matching(places.at(i), selector, apply_pseudo, is_pseudo)) return found;
            return nullptr;
        });
    }

private:
    static litehtml::element::ptr matching(const litehtml::element::ptr& element,
                                           const litehtml::css_selector& selector, bool apply_pseudo,
                                           bool* is_pseudo) {
        const int result = element->select(selector, apply_pseudo);
        if (result == litehtml::select_no_match) return nullptr;
        if (is_pseudo) *is_pseudo = (result & litehtml::select_match_pseudo_class) != 0;
        return element;
    }

    // litehtml's own pass over a sheet of the element's candidates, with its children held aside so that
    // they take the whole sheet, each its own candidates; what litehtml makes of ::before and ::after
    // goes around them as it would.
    void applyFromIndex(const litehtml::css& sheet, const SelectorIndex& index) {
        litehtml::css own;
        index.candidates(*this, own);
        if (Styling* styling = stylingNow) styling->work->tried += own.selectors().size();
        litehtml::elements_vector& all = this->children();
        litehtml::elements_vector children;
        std::swap(children, all);
        if (!children.empty() && isGenerated(children.front(), "::before")) children.erase(children.begin());
        if (!children.empty() && isGenerated(children.back(), "::after")) children.pop_back();
        Base::apply_stylesheet(own);
        litehtml::elements_vector generated;
        std::swap(generated, all);
        // A ::before or ::after whose rules name no content makes no box (litehtml makes one for any
        // rule: a framework's `*,::after,::before` reset would add two elements to each).
        auto named = [](const litehtml::element::ptr& el) {
            return el->get_style_property("content", false, nullptr) != nullptr;
        };
        if (!generated.empty() && isGenerated(generated.front(), "::before") && named(generated.front()))
            children.insert(children.begin(), generated.front());
        if (!generated.empty() && isGenerated(generated.back(), "::after") && named(generated.back()))
            children.push_back(generated.back());
        all = std::move(children);
        for (std::size_t i = 0; i < all.size(); ++i) {
            auto child = all[i];
            if (child->get_display() == litehtml::display_inline_text) continue;
            if (std::find(generated.begin(), generated.end(), child) != generated.end()) continue;
            child->apply_stylesheet(sheet);
        }
    }
};

// The text of a style element, as litehtml reads it, noted in the page's order of sheets.
class StyleElement final : public litehtml::el_style {
public:
    using litehtml::el_style::el_style;
    // litehtml keeps the text in children of its own.
    bool appendChild(const ptr& el) override;
    void parse_attributes() override;

private:
    litehtml::elements_vector text_;
};

// A link hands the address of its sheet while it reads its attributes, noted in the same order.
class LinkElement final : public Styled<litehtml::el_link> {
public:
    using Styled<litehtml::el_link>::Styled;
    void parse_attributes() override;
};

}  // namespace plat
