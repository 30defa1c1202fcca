#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace litehtml {
class css;
class element;
class css_selector;
class css_element_selector;
}  // namespace litehtml

namespace plat {

class ChildPlaces;

// A compound's tests of an element's place among its siblings (:nth-child() and its kin, :first-*,
// :last-*, :only-*), their arguments parsed once as litehtml parses them at every test (about a
// microsecond each), and the rest of the compound, which litehtml tests.
struct PlaceTest {
    enum Kind : std::uint8_t { FromStart, FromEnd, Only } kind = FromStart;
    bool ofType = false;
    // An argument litehtml matches nothing with (none, or one giving a = b = 0).
    bool never = false;
    int a = 0, b = 0;
};
struct PlaceTests {
    std::vector<PlaceTest> tests;
    std::unique_ptr<litehtml::css_element_selector> rest;
    // Whether the child at its place passes them all.
    bool pass(const ChildPlaces& places, const litehtml::element& child) const;
};

// The selectors of a sheet kept in sets by the id, class or tag their rightmost compound names (one of
// them, in that order), so that an element is tried only with those it could match: litehtml alone tries
// every selector of a sheet on every element.
class SelectorIndex {
public:
    explicit SelectorIndex(const litehtml::css& sheet);
    ~SelectorIndex();
    SelectorIndex(const SelectorIndex&) = delete;
    SelectorIndex& operator=(const SelectorIndex&) = delete;
    const litehtml::css& sheet() const { return *sheet_; }
    // The place tests of a compound of the sheet's selectors with a pseudo-class (none in it when it
    // tests no place), null for any other.
    const PlaceTests* placeTests(const litehtml::css_element_selector& compound) const;
    // The sheet's selectors an element could match, in the sheet's order, into `into` (a sheet of its own).
    void candidates(const litehtml::element& element, litehtml::css& into) const;

private:
    const litehtml::css* sheet_;
    std::unordered_map<std::string, std::vector<std::uint32_t>> byId_, byClass_, byTag_;
    std::vector<std::uint32_t> anyElement_;
    std::unordered_map<const litehtml::css_element_selector*, PlaceTests> placeTests_;
    mutable std::vector<std::uint32_t> found_;
};

// The places of a parent's element children (no text, comment or generated box among them), among all and
// among those of their tag, for :nth-child() and its kin and for the sibling combinators in constant time;
// litehtml walks the siblings at every test.
class ChildPlaces {
public:
    explicit ChildPlaces(const litehtml::element& parent);
    // Whether the children are still those it was made from (litehtml adds ::before and ::after at the
    // ends while it applies a sheet).
    bool current(const litehtml::element& parent) const;
    struct Place {
        // From 1, as :nth-child() counts.
        std::uint32_t index = 0, ofType = 0, tag = 0;
    };
    const Place* find(const litehtml::element* child) const;
    std::uint32_t count() const { return static_cast<std::uint32_t>(children_.size()); }
    std::uint32_t countOfTag(const litehtml::element& child) const;
    std::uint32_t countOfTag(std::uint32_t tag) const { return tagCounts_[tag]; }
    // The element child at an index from 1.
    const std::shared_ptr<litehtml::element>& at(std::uint32_t index) const { return children_[index - 1]; }

private:
    std::size_t size_ = 0;
    const litehtml::element *front_ = nullptr, *back_ = nullptr;
    std::vector<std::shared_ptr<litehtml::element>> children_;
    std::unordered_map<const litehtml::element*, Place> places_;
    std::unordered_map<std::string, std::uint32_t> tags_;
    std::vector<std::uint32_t> tagCounts_;
};

// Whether an element at `index` (from 1) is the an+b-th for some n >= 0.
bool nthMatches(std::uint32_t index, int a, int b);
// Reads an argument of :nth-child() and its kin as Selectors Level 3 writes it (odd, even, an+b with
// spaces around the sign of b and at either end); false where it is none of those.
bool readNth(std::string_view argument, int& a, int& b);
// Whether a child counts among the element siblings places are taken of: no text, comment, ::before or
// ::after does.
bool isElementChild(const litehtml::element& child);
// A compound's place tests as litehtml reads them; none when it has no pseudo-class of a place.
PlaceTests placeTestsOf(const litehtml::css_element_selector& compound);

// What litehtml's matching of one selector costs on a page, found in time linear in the page's nodes
// times the selector's compounds. litehtml matches a selector right to left and, where the rest fails
// at an ancestor (or an earlier sibling), tries it again at every one above, so a chain of k compounds
// may try depth^k paths; this counts those paths without taking them.
struct SelectorWork {
    // Compound tests beyond the one each element gets anyway, at most (no walk cut short by a match).
    std::uint64_t attempts = 0;
    // The elements litehtml keeps a record of matching (pseudo-classes other than places among siblings
    // taken as matching, as on the first pass of a sheet).
    std::size_t matches = 0;
    // Whether a compound tests a place among siblings, which what litehtml adds while it applies a
    // sheet (::before, ::after) may shift: a match found none is then no proof of none.
    bool placed = false;
};

// The element tree of a built page, flattened once for the selectors of its sheets.
class PageNodes {
public:
    explicit PageNodes(litehtml::element& root);
    ~PageNodes();
    PageNodes(const PageNodes&) = delete;
    PageNodes& operator=(const PageNodes&) = delete;

    // The elements litehtml applies sheets to (text left out).
    std::size_t elements() const;
    SelectorWork work(const litehtml::css_selector& selector);
    // At least what the selector's matching costs: its rightmost compound tested on the elements the
    // index tries it on, found without a walk of the page.
    std::uint64_t leastWork(const litehtml::css_selector& selector);
    // What counting the selector's work takes, in the same units: a walk of the page for each compound
    // but the rightmost, whose candidates alone are tested.
    std::uint64_t countCost(const litehtml::css_selector& selector) const;

private:
    struct Tree;
    std::unique_ptr<Tree> tree_;
};

// What a test of each kind weighs in the count (tests of a plain compound), with an example of a rule
// whose every test is one, for the benchmark that checks the weights against measured time.
struct SelectorTestWeight {
    const char* kind;
    std::uint64_t weight;
    const char* example;
    // Whether the example matches every <p> on a sheet's first pass (a state), a match kept on record each.
    bool matchesEach = false;
};
std::vector<SelectorTestWeight> selectorTestWeights();

// litehtml reads `~=` as `*=` and `|=` as `^=`, compares values without regard to case, matches
// [class=...] against single class words, and ends a value at a comma. A sheet's attribute tests with a
// value are therefore handed to it marked: `[name op value]` becomes `[name<mark><op><value in hex>]`,
// which litehtml reads as an attribute that must exist, and a page's element answers that attribute
// through attributeTestPasses. An element that cannot answer matches none of them.
std::string markAttributeTests(std::string_view css);
inline constexpr char kAttributeTestMark = '\x1f';
// An attribute test as marked, read back: the attribute's name, its operator (one of = ~ | ^ $ *) and
// the value sought; false for a name without the mark.
struct AttributeTest {
    std::string name;
    char op = '=';
    std::string value;
};
bool readAttributeTest(std::string_view marked, AttributeTest& test);
// Whether the element's attribute passes the marked test, as Selectors Level 3 defines its operators.
bool attributeTestPasses(std::string_view marked, const litehtml::element& element);
bool attributeValueMatches(const AttributeTest& test, const char* value);

// The selector written out again, for the log.
std::string selectorText(const litehtml::css_selector& selector);
// Makes a parsed selector match nothing, at the cost of one comparison an element.
void leaveOutSelector(litehtml::css_selector& selector);

}  // namespace plat
