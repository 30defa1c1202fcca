/*
 * Bounds what matching a CSS selector costs on a built page without taking the paths litehtml
 * would. The PageNodes constructor flattens the element tree into numbered nodes and indexes them
 * by tag, class and id. For each selector, work() splits it into compounds, leftmost first, and
 * carries costs and matches per node from one compound to the next. One pass per compound is
 * enough because a parent or earlier sibling has a lower number than the nodes that read its
 * result. Successive calls share the scratch arrays in Tree, so calls on one PageNodes must not
 * overlap.
 */
#include "platform/ui/WebSelectors.h"

#include <litehtml/litehtml.h>

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "platform/text/AsciiText.h"

namespace plat {

namespace {

// The cap on costs: once a sum reaches it, further additions through plus() leave it there.
constexpr std::uint64_t kSaturated = std::numeric_limits<std::uint64_t>::max() / 4;

std::uint64_t plus(std::uint64_t a, std::uint64_t b) {
    // The operands are checked first, so a + b is formed only from two values below a quarter of
    // the range and cannot wrap.
    return a >= kSaturated || b >= kSaturated || a + b >= kSaturated ? kSaturated : a + b;
}

struct Compound {
    // Borrowed from the selector passed to compoundsOf(), which must outlive the compound and stay
    // unchanged meanwhile.
    const litehtml::css_element_selector* selector = nullptr;
    // How it joins the compound on its left.
    litehtml::css_combinator combinator = litehtml::combinator_descendant;
    // A test with pseudo-classes applied parses each :not()'s argument again, and each :not() inside it:
    // what that costs, in tests of a plain compound.
    std::uint64_t negationWeight = 0;
};

std::uint64_t negationWeight(const std::string& pseudoClass) {
    // Other pseudo-classes weigh nothing extra; the prefix is compared in lower case, so "NOT("
    // counts too.
    if (asciiLowercase(pseudoClass.substr(0, 4)) != "not(") return 0;
    // Each opening parenthesis counts as a level, including one that belongs to another function
    // inside the argument.
    const auto levels = std::uint64_t(std::count(pseudoClass.begin(), pseudoClass.end(), '('));
    // The product is divided last, so short arguments add nothing for length: "not(.a)" has 1
    // level and 7 characters, giving 20 + 7 / 40 = 20. With 2 levels and 100 characters it is 40 +
    // 200 / 40 = 45.
    return 20 * levels + levels * pseudoClass.size() / 40;
}

// Leftmost first.
std::vector<Compound> compoundsOf(const litehtml::css_selector& selector) {
    std::vector<Compound> compounds;
    // The chain hangs from its rightmost compound, so it is walked leftwards and reversed at the
    // end. There is at least one compound, which lets work() call back() unchecked.
    for (const litehtml::css_selector* s = &selector; s; s = s->m_left.get()) {
        Compound c;
        c.selector = &s->m_right;
        c.combinator = s->m_combinator;
        for (const auto& attr : s->m_right.m_attrs) {
            if (attr.condition != litehtml::select_pseudo_class) continue;
            c.negationWeight = plus(c.negationWeight, negationWeight(attr.val));
        }
        compounds.push_back(c);
    }
    std::reverse(compounds.begin(), compounds.end());
    return compounds;
}

}  // namespace

struct PageNodes::Tree {
    struct Node {
        litehtml::element* element = nullptr;
        int parent = -1, previousStyled = -1;
        // Its place among its parent's children, and the text nodes before it there.
        std::uint32_t index = 0, textBefore = 0;
        bool styled = false;
    };
    std::vector<Node> nodes;
    // Indices into nodes, in ascending order. Passes over styled rely on that order to meet
    // parents and earlier siblings first.
    std::vector<int> styled, tags;
    std::unordered_map<std::string, std::vector<int>> byTag, byClass, byId;

    // Reused from one selector to the next.
    std::vector<std::uint64_t> cost, costBefore, walked;
    std::vector<char> matched, matchedBefore, found, tested, anyFound;

    // The nodes a compound can match, a superset of those it does.
    const std::vector<int>& candidates(const litehtml::css_element_selector& compound) const {
        // Lets a key the page lacks return an empty list by reference, so the compound is tested
        // on no node.
        static const std::vector<int> none;
        auto listed = [&](const std::unordered_map<std::string, std::vector<int>>& map,
                          const std::string& key) {
            auto it = map.find(asciiLowercase(key));
            return it == map.end() ? &none : &it->second;
        };
        const std::vector<int>* fewest = nullptr;
        auto consider = [&](const std::vector<int>* list) {
            // A match must be in the list of every id and class the compound names, so the
            // shortest is enough: for ".a.b" with 40 and 3 nodes, only 3 are tested.
            if (!fewest || list->size() < fewest->size()) fewest = list;
        };
        for (const auto& attr : compound.m_attrs) {
            if (attr.condition != litehtml::select_equal) continue;
            const std::string name = asciiLowercase(attr.attribute);
            if (name == "id") consider(listed(byId, attr.val));
            if (name != "class") continue;
            if (attr.class_val.empty()) consider(listed(byClass, attr.val));
            for (const auto& one : attr.class_val) consider(listed(byClass, one));
        }
        if (!fewest && !compound.m_tag.empty() && compound.m_tag != "*")
            consider(listed(byTag, compound.m_tag));
        return fewest ? *fewest : styled;
    }

    // Which nodes the compound matches as litehtml first applies a sheet.
    std::size_t test(const Compound& compound, std::vector<char>& into) {
        // The array still holds the marks of an earlier compound or selector.
        std::fill(into.begin(), into.end(), 0);
        std::size_t count = 0;
        // A bare "*" matches every tag, the one test frameworks' grids end with.
        if (compound.selector->m_tag == "*" && compound.selector->m_attrs.empty()) {
            for (int i : tags) into[std::size_t(i)] = 1;
            return tags.size();
        }
        for (int i : candidates(*compound.selector)) {
            // Passing false leaves pseudo-classes out of the test, so a compound with :not() may
            // count as matching here although its argument would rule the element out.
            if (nodes[std::size_t(i)].element->select(*compound.selector, false) == litehtml::select_no_match)
                continue;
            into[std::size_t(i)] = 1;
            ++count;
        }
        return count;
    }

    static std::uint64_t weight(const Compound& compound, bool matches) {
        // The negation is charged only where the rest of the compound matches; elsewhere the plain
        // test is the whole cost.
        return matches ? plus(1, compound.negationWeight) : 1;
    }
};

// Nodes keep raw pointers to the elements, so the tree under root must outlive this object and
// keep its shape.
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
        // Pushed last to first, so the first child is popped next and its whole subtree is
        // numbered before its sibling.
        for (int i = static_cast<int>(element->get_children_count()) - 1; i >= 0; --i)
            if (auto child = element->get_child(i)) stack.emplace_back(child.get(), at);
        if (!node.styled) continue;
        t.styled.push_back(at);
        if (dynamic_cast<litehtml::html_tag*>(element)) t.tags.push_back(at);
        if (const char* tag = element->get_tagName()) t.byTag[asciiLowercase(tag)].push_back(at);
        if (const char* id = element->get_attr("id")) t.byId[asciiLowercase(id)].push_back(at);
        if (const char* classes = element->get_attr("class")) {
            const std::string_view list(classes);
            for (std::size_t from = 0; from < list.size();) {
                // Without a further separator the search gives npos; min() turns that into the end
                // of the list, and the loop stops after this name.
                const std::size_t stop = std::min(list.find_first_of(" \t\n\r\f", from), list.size());
                if (stop > from) {
                    auto& nodes = t.byClass[asciiLowercase(std::string(list.substr(from, stop - from)))];
                    // A class named twice on one element is listed once. Checking the last entry
                    // is enough, since nodes are added in ascending order.
                    if (nodes.empty() || nodes.back() != at) nodes.push_back(at);
                }
                from = stop + 1;
            }
        }
    }
    // A second pass, because siblings are linked by number and those are complete only now. For
    // the children text, p, text, em, the em gets index 3, textBefore 2 and p as previousStyled.
    for (auto& node : t.nodes) {
        const int count = static_cast<int>(node.element->get_children_count());
        int previousStyled = -1;
        std::uint32_t index = 0, text = 0;
        for (int i = 0; i < count; ++i) {
            auto child = node.element->get_child(i);
            if (!child) continue;
            const int at = numbers.at(child.get());
            Tree::Node& c = t.nodes[std::size_t(at)];
            c.previousStyled = previousStyled;
            c.textBefore = text;
            c.index = index++;
            if (c.styled)
                previousStyled = at;
            else
                ++text;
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

SelectorWork PageNodes::work(const litehtml::css_selector& selector) {
    Tree& t = *tree_;
    const std::vector<Compound> compounds = compoundsOf(selector);
    SelectorWork work;
    const Compound& last = compounds.back();
    // The rightmost compound is tested first: where it matches nothing, litehtml does not try the
    // rest, and the passes below are skipped.
    const std::size_t lastMatches = t.test(last, t.tested);
    if (compounds.size() == 1 || lastMatches == 0) {
        // A match costs more than the test each element gets anyway only by a negation's argument.
        if (last.negationWeight > 0)
            for (int i : t.styled)
                if (t.tested[std::size_t(i)]) work.attempts = plus(work.attempts, last.negationWeight);
        work.matches = compounds.size() == 1 ? lastMatches : 0;
        return work;
    }
    // For each node: costBefore, what testing the compounds up to the one before takes there, and
    // matchedBefore, whether they match; a match of the next compound adds the walk its combinator
    // makes over ancestors or earlier siblings, each of them taken to the end (an upper bound). Text
    // takes one test and matches nothing, so only elements are visited; their parents are elements.
    for (std::size_t j = 0; j < compounds.size(); ++j) {
        const Compound& c = compounds[j];
        const bool isLast = j + 1 == compounds.size();
        // The last compound's marks were made above and are reused; the others go to a separate
        // array so as not to overwrite them.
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
                // Meaningless when earlier is -1, so it may be used only behind the checks for
                // earlier >= 0.
                const auto s = std::size_t(earlier);
                switch (c.combinator) {
                    case litehtml::combinator_descendant:
                        // costBefore[p] belongs to the previous compound, but walked[p] was
                        // already rewritten in this pass and sums the ancestors above p. Together
                        // they cover all ancestors in one step. For "div div div" on a page of
                        // four nested divs, the last pass gives walks of 0, 1, 3 and 6, so
                        // attempts is 10.
                        walk = plus(t.costBefore[p], t.walked[p]);
                        any = t.matchedBefore[p] || t.anyFound[p];
                        break;
                    case litehtml::combinator_child:
                        walk = t.costBefore[p];
                        any = t.matchedBefore[p];
                        break;
                    case litehtml::combinator_adjacent_sibling:
                        // Finding the sibling before steps through those before it, a few instructions each.
                        walk = node.index / 32;
                        if (earlier >= 0) {
                            walk = plus(walk, t.costBefore[s]);
                            any = t.matchedBefore[s];
                        }
                        break;
                    case litehtml::combinator_general_sibling:
                        walk = node.textBefore;
                        if (earlier >= 0) {
                            // walked[s] already includes the text before s, so only the text
                            // between s and this node is added. For text, p, text, em, the walk at
                            // em is 2 - 1 + costBefore[p] + 1.
                            walk = plus(walk - t.nodes[s].textBefore, plus(t.costBefore[s], t.walked[s]));
                            any = t.matchedBefore[s] || t.anyFound[s];
                        }
                        break;
                }
            }
            t.walked[i] = walk;
            t.anyFound[i] = any;
            const bool matches = tested[i];
            // The walk is paid wherever this compound matches, even if nothing on its left does.
            t.cost[i] = plus(Tree::weight(c, matches), matches && j > 0 ? walk : 0);
            t.matched[i] = matches && (j == 0 || any);
        }
        // This pass's results become the next one's input. walked and anyFound are not swapped, as
        // they are read within the same pass that writes them.
        std::swap(t.cost, t.costBefore);
        std::swap(t.matched, t.matchedBefore);
    }
    for (int i : t.styled) {
        // The 1 taken off is the test each element gets anyway; a cost is at least 1, so this does
        // not wrap.
        work.attempts = plus(work.attempts, t.costBefore[std::size_t(i)] - 1);
        if (t.matchedBefore[std::size_t(i)]) ++work.matches;
    }
    return work;
}

std::string selectorText(const litehtml::css_selector& selector) {
    std::string text;
    const std::vector<Compound> compounds = compoundsOf(selector);
    for (std::size_t j = 0; j < compounds.size(); ++j) {
        if (j > 0) {
            // Indexed by the combinator's value, so the order must follow litehtml's enum:
            // descendant, child, adjacent sibling, general sibling.
            static const char* const kJoins[] = {" ", " > ", " + ", " ~ "};
            text += kJoins[compounds[j].combinator];
        }
        const auto& compound = *compounds[j].selector;
        // The "*" is dropped where attributes follow, so "*.a" is written ".a", while a bare "*"
        // stays.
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
    // Frees the compounds on the left, so any text wanted for the log must be taken with
    // selectorText() before this call.
    selector.m_left.reset();
    // No element's tag holds a space.
    selector.m_right.m_tag = " ";
    selector.m_right.m_attrs.clear();
}

}  // namespace plat
