#include "platform/web/WebSelectors.h"

#include <litehtml/litehtml.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "platform/text/AsciiText.h"
#include "platform/web/LitehtmlReach.h"

namespace plat {

namespace {

constexpr std::uint64_t kSaturated = std::numeric_limits<std::uint64_t>::max() / 4;

std::uint64_t plus(std::uint64_t a, std::uint64_t b) {
    return a >= kSaturated || b >= kSaturated || a + b >= kSaturated ? kSaturated : a + b;
}

// What one test costs in litehtml 0.6, in units of a compound test that fails after its tag. Set by
// `velmora_web_bench --selectors`, rows "weights": rules of one kind (about four million tests of a
// compound's worth, those matching every <p> fewer) each tried on every one of 20,000 <p>, the least CPU
// time of seven builds less that of the page without them, over the tests made; a row misses where a
// weight is off by more than twice. Measured in the release build at a load of 40 to 45 on 8 cores: a
// compound 1 (50 to 70 ns a test), :hover 5.1 to 6.6 (a record of the match and a second pass), a place
// among siblings 2.6 to 4.3, :not(.c) 15 to 31.
enum class TestKind : std::uint8_t {
    // A compound that fails, or the tag and each class, id or attribute of one that matches.
    Part,
    // A pseudo-class other than those below (:hover...), tested by name on the second pass of a match.
    PseudoClass,
    // :nth-child() and its kin, :first-*, :last-*, :only-*: the argument read once a sheet (PlaceTests), the
    // place among the siblings from the parent's ChildPlaces.
    Positional,
    // :not(): its argument parsed again at every test, weighed by its length too.
    Negation,
};
// A match adds a record and the parse of the rule's declarations, bounded by the page's total of matches
// (WebDocument::kMaxStyleSheetMatches) rather than here.
struct TestWeight {
    TestKind kind;
    std::uint64_t weight;
    // Per 64 bytes of the argument (:not).
    std::uint64_t per64Bytes;
};
constexpr TestWeight kTestWeights[] = {
    {TestKind::Part, 1, 0},
    {TestKind::PseudoClass, 4, 0},
    {TestKind::Positional, 2, 0},
    {TestKind::Negation, 13, 20},
};

constexpr std::uint64_t weightOf(TestKind kind, std::size_t bytes = 0) {
    for (const auto& w : kTestWeights)
        if (w.kind == kind) return w.weight + w.per64Bytes * bytes / 64;
    return 1;
}

bool isPositional(std::string_view pseudoClass) {
    const std::string name = asciiLowercase(std::string(pseudoClass.substr(0, pseudoClass.find('('))));
    return name.starts_with("nth-") || name.starts_with("first-") || name.starts_with("last-") ||
           name.starts_with("only-");
}

struct Compound {
    const litehtml::css_element_selector* selector = nullptr;
    // How it joins the compound on its left.
    litehtml::css_combinator combinator = litehtml::combinator_descendant;
    // A test that matches: the pseudo-classes litehtml tests on a second pass (its tag, classes and
    // attributes count as the match the page's total bounds).
    std::uint64_t matchWeight = 0;
    bool pseudo = false;
    // What its attribute tests read at each element: the values they seek (compared up to their length)
    // and the attributes whose whole value they read (a word, a substring, an end).
    std::uint64_t soughtBytes = 0;
    std::vector<std::string> readWhole;
};

// Bytes of attribute values read for one test's worth, the least measured for glibc's search (its worst,
// a periodic value, about 1.2 ns a byte; a test 50 to 70 ns).
constexpr std::uint64_t kReadBytesPerTest = 64;

// Leftmost first.
std::vector<Compound> compoundsOf(const litehtml::css_selector& selector, bool rightmostOnly = false) {
    std::vector<Compound> compounds;
    for (const litehtml::css_selector* s = &selector; s; s = rightmostOnly ? nullptr : s->m_left.get()) {
        Compound c;
        c.selector = &s->m_right;
        c.combinator = s->m_combinator;
        for (const auto& attr : s->m_right.m_attrs) {
            if (AttributeTest test;
                attr.condition == litehtml::select_exists && readAttributeTest(attr.attribute, test)) {
                c.soughtBytes += test.value.size();
                if (test.op == '~' || test.op == '*' || test.op == '$') c.readWhole.push_back(test.name);
            }
            if (attr.condition != litehtml::select_pseudo_class) continue;
            c.pseudo = true;
            const bool negation = asciiLowercase(attr.val.substr(0, 4)) == "not(";
            c.matchWeight = plus(c.matchWeight, negation ? weightOf(TestKind::Negation, attr.val.size())
                                                : isPositional(attr.val) ? weightOf(TestKind::Positional)
                                                                         : weightOf(TestKind::PseudoClass));
        }
        compounds.push_back(c);
    }
    std::reverse(compounds.begin(), compounds.end());
    return compounds;
}

// The set a compound is kept in: its id, else its first class, else its tag; none for any element.
struct Bucket {
    enum Kind { Id, Class, Tag, Any } kind = Any;
    std::string key;
};

Bucket bucketOf(const litehtml::css_element_selector& compound) {
    Bucket classBucket;
    for (const auto& attr : compound.m_attrs) {
        if (attr.condition != litehtml::select_equal) continue;
        const std::string name = asciiLowercase(attr.attribute);
        if (name == "id") return {Bucket::Id, asciiLowercase(attr.val)};
        // A class selector; litehtml matches an attribute test on class as written.
        if (name == "class" && classBucket.kind == Bucket::Any && !attr.class_val.empty())
            classBucket = {Bucket::Class, asciiLowercase(attr.class_val[0])};
    }
    if (classBucket.kind == Bucket::Class) return classBucket;
    // litehtml compares tags as written; the set is a superset either way.
    if (!compound.m_tag.empty() && compound.m_tag != "*")
        return {Bucket::Tag, asciiLowercase(compound.m_tag)};
    return {};
}

template <class F>
void forEachClass(const litehtml::element& element, F&& f) {
    const char* classes = element.get_attr("class");
    if (!classes) return;
    const std::string_view list(classes);
    for (std::size_t from = 0; from < list.size();) {
        const std::size_t stop = std::min(list.find_first_of(" \t\n\r\f", from), list.size());
        if (stop > from) f(asciiLowercase(std::string(list.substr(from, stop - from))));
        from = stop + 1;
    }
}

}  // namespace

bool readNth(std::string_view argument, int& a, int& b) {
    std::string text = asciiLowercase(std::string(argument));
    const std::size_t first = text.find_first_not_of(" \t\n\r\f");
    if (first == std::string::npos) return false;
    text = text.substr(first, text.find_last_not_of(" \t\n\r\f") - first + 1);
    if (text == "odd" || text == "even") {
        a = 2;
        b = text == "odd" ? 1 : 0;
        return true;
    }
    std::size_t i = 0;
    // Digits from i, none when there are none; saturated far past any page's children.
    auto integer = [&](bool& any) {
        long long value = 0;
        any = false;
        for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
            value = std::min<long long>(value * 10 + (text[i] - '0'), 1'000'000'000);
            any = true;
        }
        return static_cast<int>(value);
    };
    int sign = 1;
    if (text[i] == '+' || text[i] == '-') sign = text[i++] == '-' ? -1 : 1;
    bool digits = false;
    const int leading = integer(digits);
    if (i < text.size() && text[i] == 'n') {
        a = sign * (digits ? leading : 1);
        b = 0;
        ++i;
        auto spaces = [&] {
            while (i < text.size() && std::string_view(" \t\n\r\f").find(text[i]) != std::string_view::npos)
                ++i;
        };
        spaces();
        if (i == text.size()) return true;
        if (text[i] != '+' && text[i] != '-') return false;
        const int bSign = text[i++] == '-' ? -1 : 1;
        spaces();
        const int offset = integer(digits);
        if (!digits || i != text.size()) return false;
        b = bSign * offset;
        return true;
    }
    if (!digits || i != text.size()) return false;
    a = 0;
    b = sign * leading;
    return true;
}

bool isElementChild(const litehtml::element& child) {
    if (child.is_comment() || child.get_display() == litehtml::display_inline_text) return false;
    // Text, comments and character data have no tag; ::before and ::after are no elements of the page.
    const char* tag = child.get_tagName();
    return tag && tag[0] && tag[0] != ':';
}

PlaceTests placeTestsOf(const litehtml::css_element_selector& compound) {
    PlaceTests found;
    auto rest = std::make_unique<litehtml::css_element_selector>();
    rest->m_tag = compound.m_tag;
    for (const auto& attr : compound.m_attrs) {
        if (attr.condition != litehtml::select_pseudo_class) {
            rest->m_attrs.push_back(attr);
            continue;
        }
        // The name and argument as litehtml's matcher cuts them.
        const std::string& value = attr.val;
        const auto open = value.find_first_of('(');
        const auto close =
            open == std::string::npos ? std::string::npos : litehtml::find_close_bracket(value, open);
        const std::string argument = open != std::string::npos && close != std::string::npos
                                         ? value.substr(open + 1, close - open - 1)
                                         : std::string();
        std::string name = asciiLowercase(value.substr(0, open));
        if (open != std::string::npos) litehtml::trim(name);
        PlaceTest test;
        bool nth = false;
        const int kind = litehtml::value_index(name, pseudo_class_strings);
        switch (kind) {
            case litehtml::pseudo_class_only_child:
            case litehtml::pseudo_class_only_of_type:
                test.kind = PlaceTest::Only;
                break;
            case litehtml::pseudo_class_first_child:
            case litehtml::pseudo_class_first_of_type:
                test.b = 1;
                break;
            case litehtml::pseudo_class_last_child:
            case litehtml::pseudo_class_last_of_type:
                test.kind = PlaceTest::FromEnd;
                test.b = 1;
                break;
            case litehtml::pseudo_class_nth_child:
            case litehtml::pseudo_class_nth_of_type:
                nth = true;
                break;
            case litehtml::pseudo_class_nth_last_child:
            case litehtml::pseudo_class_nth_last_of_type:
                test.kind = PlaceTest::FromEnd;
                nth = true;
                break;
            default:
                rest->m_attrs.push_back(attr);
                continue;
        }
        test.ofType =
            kind == litehtml::pseudo_class_only_of_type || kind == litehtml::pseudo_class_first_of_type ||
            kind == litehtml::pseudo_class_last_of_type || kind == litehtml::pseudo_class_nth_of_type ||
            kind == litehtml::pseudo_class_nth_last_of_type;
        // A malformed argument matches nothing, as CSS drops its rule.
        if (nth) test.never = !readNth(argument, test.a, test.b) || (test.a == 0 && test.b <= 0);
        found.tests.push_back(test);
    }
    if (!found.tests.empty()) found.rest = std::move(rest);
    return found;
}

bool PlaceTests::pass(const ChildPlaces& places, const litehtml::element& child) const {
    const ChildPlaces::Place* place = places.find(&child);
    for (const PlaceTest& test : tests) {
        if (test.never) return false;
        if (test.kind == PlaceTest::Only) {
            if ((test.ofType ? places.countOfTag(child) : places.count()) > 1) return false;
            continue;
        }
        if (!place) return false;
        const std::uint32_t index = test.kind == PlaceTest::FromStart
                                        ? (test.ofType ? place->ofType : place->index)
                                        : (test.ofType ? places.countOfTag(place->tag) - place->ofType + 1
                                                       : places.count() - place->index + 1);
        if (!nthMatches(index, test.a, test.b)) return false;
    }
    return true;
}

SelectorIndex::SelectorIndex(const litehtml::css& sheet) : sheet_(&sheet) {
    const auto& selectors = sheet.selectors();
    for (const auto& selector : selectors)
        for (const litehtml::css_selector* s = selector.get(); s; s = s->m_left.get()) {
            const auto& attrs = s->m_right.m_attrs;
            if (std::none_of(attrs.begin(), attrs.end(), [](const auto& attr) {
                    return attr.condition == litehtml::select_pseudo_class;
                }))
                continue;
            placeTests_.emplace(&s->m_right, placeTestsOf(s->m_right));
        }
    for (std::uint32_t i = 0; i < selectors.size(); ++i) {
        const Bucket bucket = bucketOf(selectors[i]->m_right);
        switch (bucket.kind) {
            case Bucket::Id:
                byId_[bucket.key].push_back(i);
                break;
            case Bucket::Class:
                byClass_[bucket.key].push_back(i);
                break;
            case Bucket::Tag:
                byTag_[bucket.key].push_back(i);
                break;
            case Bucket::Any:
                anyElement_.push_back(i);
                break;
        }
    }
}

SelectorIndex::~SelectorIndex() = default;

const PlaceTests* SelectorIndex::placeTests(const litehtml::css_element_selector& compound) const {
    if (placeTests_.empty()) return nullptr;
    auto it = placeTests_.find(&compound);
    return it == placeTests_.end() ? nullptr : &it->second;
}

void SelectorIndex::candidates(const litehtml::element& element, litehtml::css& into) const {
    found_.assign(anyElement_.begin(), anyElement_.end());
    auto add = [&](const std::unordered_map<std::string, std::vector<std::uint32_t>>& map,
                   const std::string& key) {
        if (map.empty()) return;
        auto it = map.find(key);
        if (it != map.end()) found_.insert(found_.end(), it->second.begin(), it->second.end());
    };
    if (const char* tag = element.get_tagName()) add(byTag_, asciiLowercase(tag));
    if (const char* id = element.get_attr("id")) add(byId_, asciiLowercase(id));
    if (!byClass_.empty()) forEachClass(element, [&](const std::string& name) { add(byClass_, name); });
    // In the sheet's order, each once (a class may be written twice).
    std::sort(found_.begin(), found_.end());
    found_.erase(std::unique(found_.begin(), found_.end()), found_.end());
    auto& selectors = selectorsOf(into);
    selectors.clear();
    selectors.reserve(found_.size());
    for (std::uint32_t i : found_) selectors.push_back(sheet_->selectors()[i]);
}

ChildPlaces::ChildPlaces(const litehtml::element& parent) : size_(parent.get_children_count()) {
    for (std::size_t i = 0; i < size_; ++i) {
        auto child = parent.get_child(static_cast<int>(i));
        if (i == 0) front_ = child.get();
        if (i + 1 == size_) back_ = child.get();
        if (!child || !isElementChild(*child)) continue;
        const char* tag = child->get_tagName();
        auto [it, added] = tags_.try_emplace(tag ? tag : "", static_cast<std::uint32_t>(tagCounts_.size()));
        if (added) tagCounts_.push_back(0);
        Place place;
        place.index = static_cast<std::uint32_t>(children_.size()) + 1;
        place.ofType = ++tagCounts_[it->second];
        place.tag = it->second;
        places_.emplace(child.get(), place);
        children_.push_back(std::move(child));
    }
}

bool ChildPlaces::current(const litehtml::element& parent) const {
    const std::size_t size = parent.get_children_count();
    return size == size_ && (size == 0 || (parent.get_child(0).get() == front_ &&
                                           parent.get_child(static_cast<int>(size - 1)).get() == back_));
}

const ChildPlaces::Place* ChildPlaces::find(const litehtml::element* child) const {
    auto it = places_.find(child);
    return it == places_.end() ? nullptr : &it->second;
}

std::uint32_t ChildPlaces::countOfTag(const litehtml::element& child) const {
    const char* tag = child.get_tagName();
    auto it = tags_.find(tag ? tag : "");
    return it == tags_.end() ? 0 : tagCounts_[it->second];
}

bool nthMatches(std::uint32_t index, int a, int b) {
    const long long step = static_cast<long long>(index) - b;
    if (a == 0) return step == 0;
    return step % a == 0 && step / a >= 0;
}

struct PageNodes::Tree {
    struct Node {
        litehtml::element* element = nullptr;
        int parent = -1, previousStyled = -1;
        bool styled = false;
    };
    std::vector<Node> nodes;
    std::vector<int> styled, tags;
    std::unordered_map<std::string, std::vector<int>> byTag, byClass, byId;

    // Reused from one selector to the next.
    std::vector<std::uint64_t> cost, costBefore, walked;
    std::vector<char> matched, matchedBefore, found, tested, anyFound;
    std::vector<int> testedSet, foundSet;
    // Compounds' place tests and parents' places, found as first asked for.
    std::unordered_map<const litehtml::css_element_selector*, std::unique_ptr<PlaceTests>> placeTests;
    std::unordered_map<int, std::unique_ptr<ChildPlaces>> places;
    // The nodes each compound tested so far matches, by its text.
    std::unordered_map<std::string, std::vector<int>> matchedBy;
    std::size_t matchedHeld = 0;
    // By attribute name, the length of its value at each node, found once over the page.
    std::unordered_map<std::string, std::vector<std::uint32_t>> valueLengths;

    const std::vector<std::uint32_t>& lengthsOf(const std::string& name) {
        auto [it, added] = valueLengths.try_emplace(name);
        if (added) {
            it->second.resize(nodes.size());
            for (const int at : styled) {
                const char* value = nodes[std::size_t(at)].element->get_attr(name.c_str());
                it->second[std::size_t(at)] = value ? static_cast<std::uint32_t>(std::strlen(value)) : 0;
            }
        }
        return it->second;
    }

    // What the compound's attribute tests read at a node beyond the test itself, in tests.
    std::uint64_t reading(const Compound& compound, int at) {
        if (compound.readWhole.empty() && compound.soughtBytes == 0) return 0;
        std::uint64_t bytes = compound.soughtBytes;
        for (const auto& name : compound.readWhole) bytes += lengthsOf(name)[std::size_t(at)];
        return bytes / kReadBytesPerTest;
    }

    const PlaceTests* placeTestsFor(const litehtml::css_element_selector& compound) {
        auto [it, added] = placeTests.try_emplace(&compound);
        if (added) {
            PlaceTests tests = placeTestsOf(compound);
            if (!tests.tests.empty()) it->second = std::make_unique<PlaceTests>(std::move(tests));
        }
        return it->second.get();
    }

    // As the document answers them while it applies a sheet.
    bool passes(int at, const PlaceTests& tests) {
        const int parent = nodes[std::size_t(at)].parent;
        if (parent < 0) return false;
        auto& kept = places[parent];
        if (!kept) kept = std::make_unique<ChildPlaces>(*nodes[std::size_t(parent)].element);
        return tests.pass(*kept, *nodes[std::size_t(at)].element);
    }

    // The nodes a compound is tried on: those of the set the index keeps it in.
    const std::vector<int>& candidates(const litehtml::css_element_selector& compound) const {
        static const std::vector<int> none;
        const Bucket bucket = bucketOf(compound);
        const std::unordered_map<std::string, std::vector<int>>* map = nullptr;
        switch (bucket.kind) {
            case Bucket::Id:
                map = &byId;
                break;
            case Bucket::Class:
                map = &byClass;
                break;
            case Bucket::Tag:
                map = &byTag;
                break;
            case Bucket::Any:
                return styled;
        }
        auto it = map->find(bucket.key);
        return it == map->end() ? none : it->second;
    }

    // Which nodes the compound matches as the document first applies a sheet (places among siblings
    // answered, other pseudo-classes taken as matching).
    // Only the flags set by the last test are cleared: a page of many selectors of few candidates each
    // is not walked whole for each.
    std::size_t test(const Compound& compound, std::vector<char>& into) {
        std::vector<int>& set = &into == &tested ? testedSet : foundSet;
        for (int i : set) into[std::size_t(i)] = 0;
        set.clear();
        // A bare "*" matches every tag, the one test frameworks' grids end with.
        if (compound.selector->m_tag == "*" && compound.selector->m_attrs.empty()) {
            for (int i : tags) into[std::size_t(i)] = 1;
            set = tags;
            return tags.size();
        }
        set = matchesOf(*compound.selector);
        for (int i : set) into[std::size_t(i)] = 1;
        return set.size();
    }

    // Sheets repeat compounds (`b.cN p`, a framework's `.btn`): each is tested over the page once, kept by
    // its text.
    std::vector<int> matchesOf(const litehtml::css_element_selector& compound) {
        std::string key = keyOf(compound);
        if (auto it = matchedBy.find(key); it != matchedBy.end()) return it->second;
        std::vector<int> matched;
        if (const PlaceTests* placed = placeTestsFor(compound)) {
            // Compounds that differ only in places (`span:nth-child(2n+1)`, `span:nth-child(3n+1)`)
            // share what litehtml tests.
            for (int i : matchesOf(*placed->rest))
                if (passes(i, *placed)) matched.push_back(i);
        } else {
            for (int i : candidates(compound))
                if (nodes[std::size_t(i)].element->select(compound, false) != litehtml::select_no_match)
                    matched.push_back(i);
        }
        // Kept within a few times the page's nodes.
        if (matchedHeld + matched.size() > 8 * nodes.size()) {
            matchedBy.clear();
            matchedHeld = 0;
        }
        matchedHeld += matched.size();
        matchedBy.emplace(std::move(key), matched);
        return matched;
    }

    static std::string keyOf(const litehtml::css_element_selector& compound) {
        std::string key = compound.m_tag;
        for (const auto& attr : compound.m_attrs) {
            key += '\x1f';
            key += static_cast<char>('0' + attr.condition);
            key += attr.attribute;
            key += '\x1e';
            key += attr.val;
            for (const auto& one : attr.class_val) key += '\x1d' + one;
        }
        return key;
    }

    static std::uint64_t weight(const Compound& compound, bool matches) {
        return matches ? plus(weightOf(TestKind::Part), compound.matchWeight) : weightOf(TestKind::Part);
    }
};

PageNodes::PageNodes(litehtml::element& root) : tree_(std::make_unique<Tree>()) {
    Tree& t = *tree_;
    // Numbered depth first in document order, so that a node's parent and earlier siblings come first.
    std::unordered_map<const litehtml::element*, int> numbers;
    std::vector<std::pair<litehtml::element*, int>> stack{{&root, -1}};
    while (!stack.empty()) {
        const auto [element, parent] = stack.back();
        stack.pop_back();
        const int at = static_cast<int>(t.nodes.size());
        numbers[element] = at;
        Tree::Node node;
        node.element = element;
        node.parent = parent;
        node.styled = element->get_display() != litehtml::display_inline_text;
        t.nodes.push_back(node);
        for (int i = static_cast<int>(element->get_children_count()) - 1; i >= 0; --i)
            if (auto child = element->get_child(i)) stack.emplace_back(child.get(), at);
        if (!node.styled) continue;
        t.styled.push_back(at);
        if (dynamic_cast<litehtml::html_tag*>(element)) t.tags.push_back(at);
        if (const char* tag = element->get_tagName()) t.byTag[asciiLowercase(tag)].push_back(at);
        if (const char* id = element->get_attr("id")) t.byId[asciiLowercase(id)].push_back(at);
        forEachClass(*element, [&](const std::string& name) {
            auto& nodes = t.byClass[name];
            if (nodes.empty() || nodes.back() != at) nodes.push_back(at);
        });
    }
    for (auto& node : t.nodes) {
        const int count = static_cast<int>(node.element->get_children_count());
        int previousStyled = -1;
        for (int i = 0; i < count; ++i) {
            auto child = node.element->get_child(i);
            if (!child) continue;
            const int at = numbers.at(child.get());
            Tree::Node& c = t.nodes[std::size_t(at)];
            c.previousStyled = previousStyled;
            if (isElementChild(*child)) previousStyled = at;
        }
    }
    const std::size_t n = t.nodes.size();
    for (auto* costs : {&t.cost, &t.costBefore, &t.walked}) costs->resize(n);
    for (auto* flags : {&t.matched, &t.matchedBefore, &t.found, &t.tested, &t.anyFound}) flags->resize(n);
}

PageNodes::~PageNodes() = default;

std::size_t PageNodes::elements() const {
    return tree_->styled.size();
}

std::uint64_t PageNodes::leastWork(const litehtml::css_selector& selector) {
    const std::vector<int>& tried = tree_->candidates(selector.m_right);
    std::uint64_t least = tried.size() * weightOf(TestKind::Part);
    const std::vector<Compound> last = compoundsOf(selector, true);
    for (int at : tried) least = plus(least, tree_->reading(last.back(), at));
    return least;
}

std::uint64_t PageNodes::countCost(const litehtml::css_selector& selector) const {
    std::uint64_t compounds = 0;
    for (const litehtml::css_selector* s = selector.m_left.get(); s; s = s->m_left.get()) ++compounds;
    // A step of the walk (a few additions) costs about a sixteenth of a compound test.
    return compounds * tree_->styled.size() / 16;
}

SelectorWork PageNodes::work(const litehtml::css_selector& selector) {
    Tree& t = *tree_;
    const std::vector<Compound> compounds = compoundsOf(selector);
    SelectorWork work;
    for (const Compound& c : compounds) work.placed = work.placed || t.placeTestsFor(*c.selector);
    const Compound& last = compounds.back();
    const std::vector<int>& tried = t.candidates(*last.selector);
    if (tried.empty()) return work;
    const std::size_t lastMatches = t.test(last, t.tested);
    if (compounds.size() == 1 || lastMatches == 0) {
        // A match of a lone compound counts among the page's matches, beyond its pseudo-classes.
        for (int i : tried)
            work.attempts = plus(work.attempts, plus(t.tested[std::size_t(i)] && compounds.size() == 1
                                                         ? last.matchWeight
                                                         : weightOf(TestKind::Part),
                                                     t.reading(last, i)));
        work.matches = compounds.size() == 1 ? lastMatches : 0;
        return work;
    }
    // For each node: costBefore, what testing the compounds up to the one before takes there, and
    // matchedBefore, whether they match; a match of the next compound adds the walk its combinator
    // makes over ancestors or earlier siblings, each of them taken to the end (an upper bound). The
    // siblings before come from the parent's ChildPlaces, so text between them costs nothing.
    for (std::size_t j = 0; j < compounds.size(); ++j) {
        const Compound& c = compounds[j];
        const bool isLast = j + 1 == compounds.size();
        std::vector<char>& tested = isLast ? t.tested : t.found;
        if (!isLast) t.test(c, tested);
        for (const int at : t.styled) {
            const auto i = std::size_t(at);
            const Tree::Node& node = t.nodes[i];
            std::uint64_t walk = 0;
            bool any = false;
            if (j > 0 && node.parent >= 0) {
                const auto p = std::size_t(node.parent);
                const int earlier = node.previousStyled;
                const auto s = std::size_t(earlier);
                switch (c.combinator) {
                    case litehtml::combinator_descendant:
                        walk = plus(t.costBefore[p], t.walked[p]);
                        any = t.matchedBefore[p] || t.anyFound[p];
                        break;
                    case litehtml::combinator_child:
                        walk = t.costBefore[p];
                        any = t.matchedBefore[p];
                        break;
                    case litehtml::combinator_adjacent_sibling:
                        if (earlier >= 0) {
                            walk = t.costBefore[s];
                            any = t.matchedBefore[s];
                        }
                        break;
                    case litehtml::combinator_general_sibling:
                        if (earlier >= 0) {
                            walk = plus(t.costBefore[s], t.walked[s]);
                            any = t.matchedBefore[s] || t.anyFound[s];
                        }
                        break;
                }
            }
            t.walked[i] = walk;
            t.anyFound[i] = any;
            const bool matches = tested[i];
            t.cost[i] = plus(plus(Tree::weight(c, matches), t.reading(c, at)), matches && j > 0 ? walk : 0);
            t.matched[i] = matches && (j == 0 || any);
        }
        std::swap(t.cost, t.costBefore);
        std::swap(t.matched, t.matchedBefore);
    }
    for (int i : tried) {
        const auto at = std::size_t(i);
        // Beyond the test a match counts as one of the page's matches.
        work.attempts = plus(work.attempts, t.costBefore[at] - (t.matchedBefore[at] ? 1 : 0));
        if (t.matchedBefore[at]) ++work.matches;
    }
    return work;
}

namespace {

constexpr char kOperators[] = "=~|^$*";
constexpr char kOperatorLetters[] = "ewdpsc";

bool isCssSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool isNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// Reads `[name op value]` from `at` (the bracket) to the closing bracket; false where it is anything else
// (a test of existence, a malformed one), which is left to litehtml as written.
bool readBracket(std::string_view css, std::size_t at, AttributeTest& test, std::size_t& end) {
    std::size_t i = at + 1;
    auto skipSpaces = [&] {
        while (i < css.size() && isCssSpace(css[i])) ++i;
    };
    skipSpaces();
    const std::size_t nameStart = i;
    while (i < css.size() && isNameChar(css[i])) ++i;
    if (i == nameStart) return false;
    test.name = asciiLowercase(std::string(css.substr(nameStart, i - nameStart)));
    skipSpaces();
    if (i >= css.size()) return false;
    if (css[i] == '=') {
        test.op = '=';
        ++i;
    } else if (std::string_view("~|^$*").find(css[i]) != std::string_view::npos && i + 1 < css.size() &&
               css[i + 1] == '=') {
        test.op = css[i];
        i += 2;
    } else {
        return false;
    }
    skipSpaces();
    if (i >= css.size()) return false;
    test.value.clear();
    if (css[i] == '"' || css[i] == '\'') {
        const char quote = css[i++];
        for (;; ++i) {
            if (i >= css.size() || css[i] == '\n') return false;
            if (css[i] == quote) break;
            if (css[i] == '\0') return false;
            if (css[i] == '\\' && i + 1 < css.size()) ++i;
            test.value += css[i];
        }
        ++i;
    } else {
        const std::size_t start = i;
        while (i < css.size() && isNameChar(css[i])) ++i;
        if (i == start || std::isdigit(static_cast<unsigned char>(css[start]))) return false;
        test.value.assign(css.substr(start, i - start));
    }
    skipSpaces();
    if (i >= css.size() || css[i] != ']') return false;
    end = i + 1;
    return true;
}

}  // namespace

std::string markAttributeTests(std::string_view css) {
    std::string out;
    out.reserve(css.size());
    static constexpr char kHex[] = "0123456789abcdef";
    AttributeTest test;
    for (std::size_t i = 0; i < css.size();) {
        const char c = css[i];
        if (c == '/' && i + 1 < css.size() && css[i + 1] == '*') {
            const std::size_t close = css.find("*/", i + 2);
            const std::size_t end = close == std::string_view::npos ? css.size() : close + 2;
            out.append(css.substr(i, end - i));
            i = end;
            continue;
        }
        if (c == '"' || c == '\'') {
            std::size_t end = i + 1;
            while (end < css.size() && css[end] != c && css[end] != '\n') end += css[end] == '\\' ? 2 : 1;
            end = std::min(end + 1, css.size());
            out.append(css.substr(i, end - i));
            i = end;
            continue;
        }
        std::size_t end = 0;
        if (c == '[' && readBracket(css, i, test, end)) {
            out += '[';
            out += test.name;
            out += kAttributeTestMark;
            // By a letter: litehtml reads the operators' own characters as its own.
            out += kOperatorLetters[std::string_view(kOperators).find(test.op)];
            for (const unsigned char byte : test.value) {
                out += kHex[byte >> 4];
                out += kHex[byte & 15];
            }
            out += ']';
            i = end;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

bool readAttributeTest(std::string_view marked, AttributeTest& test) {
    const std::size_t mark = marked.find(kAttributeTestMark);
    if (mark == std::string_view::npos || mark + 1 >= marked.size()) return false;
    test.name.assign(marked.substr(0, mark));
    const std::size_t op = std::string_view(kOperatorLetters).find(marked[mark + 1]);
    if (op == std::string_view::npos) return false;
    test.op = kOperators[op];
    test.value.clear();
    auto digit = [](char h) { return h <= '9' ? h - '0' : h - 'a' + 10; };
    for (std::size_t i = mark + 2; i + 1 < marked.size(); i += 2)
        test.value += static_cast<char>(digit(marked[i]) << 4 | digit(marked[i + 1]));
    return true;
}

bool attributeValueMatches(const AttributeTest& test, const char* value) {
    if (!value) return false;
    const std::string_view v(value), sought(test.value);
    switch (test.op) {
        case '=':
            return v == sought;
        case '~': {
            // One of the value's words, which no word with a space in it is.
            if (sought.empty() || std::any_of(sought.begin(), sought.end(), isCssSpace)) return false;
            for (std::size_t from = 0; from < v.size();) {
                std::size_t stop = from;
                while (stop < v.size() && !isCssSpace(v[stop])) ++stop;
                if (v.substr(from, stop - from) == sought) return true;
                from = stop + 1;
            }
            return false;
        }
        case '|':
            return v == sought ||
                   (v.starts_with(sought) && v.size() > sought.size() && v[sought.size()] == '-');
        case '^':
            return !sought.empty() && v.starts_with(sought);
        case '$':
            return !sought.empty() && v.ends_with(sought);
        case '*':
            // glibc's search takes time linear in the value, whatever is sought.
            return !sought.empty() && std::strstr(value, test.value.c_str()) != nullptr;
    }
    return false;
}

bool attributeTestPasses(std::string_view marked, const litehtml::element& element) {
    thread_local AttributeTest test;
    return readAttributeTest(marked, test) &&
           attributeValueMatches(test, element.get_attr(test.name.c_str()));
}

std::vector<SelectorTestWeight> selectorTestWeights() {
    // Each tried on every <p> of a page and failing: the tag matches, then the named test fails.
    return {
        {"a compound", weightOf(TestKind::Part), "p[data-none]"},
        {"a pseudo-class", weightOf(TestKind::Part) + weightOf(TestKind::PseudoClass), "p:hover", true},
        {"a place among siblings", weightOf(TestKind::Part) + weightOf(TestKind::Positional),
         "p:nth-child(100000n+99999)"},
        {"a negation", weightOf(TestKind::Part) + weightOf(TestKind::Negation, std::string("not(.c)").size()),
         "p:not(.c)", true}};
}

std::string selectorText(const litehtml::css_selector& selector) {
    std::string text;
    const std::vector<Compound> compounds = compoundsOf(selector);
    for (std::size_t j = 0; j < compounds.size(); ++j) {
        if (j > 0) {
            static const char* const kJoins[] = {" ", " > ", " + ", " ~ "};
            text += kJoins[compounds[j].combinator];
        }
        const auto& compound = *compounds[j].selector;
        if (compound.m_tag != "*" || compound.m_attrs.empty()) text += compound.m_tag;
        for (const auto& attr : compound.m_attrs) {
            switch (attr.condition) {
                case litehtml::select_pseudo_class:
                    text += ":" + attr.val;
                    break;
                case litehtml::select_pseudo_element:
                    text += "::" + attr.val;
                    break;
                case litehtml::select_equal:
                    if (attr.attribute == "class") {
                        for (const auto& one : attr.class_val) text += "." + one;
                        if (attr.class_val.empty()) text += "." + attr.val;
                    } else if (attr.attribute == "id") {
                        text += "#" + attr.val;
                    } else {
                        text += "[" + attr.attribute + "=\"" + attr.val + "\"]";
                    }
                    break;
                case litehtml::select_exists:
                    if (AttributeTest test; readAttributeTest(attr.attribute, test))
                        text += "[" + test.name + (test.op == '=' ? "" : std::string(1, test.op)) + "=\"" +
                                test.value + "\"]";
                    else
                        text += "[" + attr.attribute + "]";
                    break;
                case litehtml::select_contain_str:
                    text += "[" + attr.attribute + "*=\"" + attr.val + "\"]";
                    break;
                case litehtml::select_start_str:
                    text += "[" + attr.attribute + "^=\"" + attr.val + "\"]";
                    break;
                case litehtml::select_end_str:
                    text += "[" + attr.attribute + "$=\"" + attr.val + "\"]";
                    break;
            }
        }
    }
    return text;
}

void leaveOutSelector(litehtml::css_selector& selector) {
    selector.m_left.reset();
    // No element's tag holds a space.
    selector.m_right.m_tag = " ";
    selector.m_right.m_attrs.clear();
}

}  // namespace plat
