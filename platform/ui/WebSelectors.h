#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace litehtml {
class element;
class css_selector;
}  // namespace litehtml

namespace plat {

// What litehtml's matching of one selector costs on a page, found in time linear in the page's nodes
// times the selector's compounds. litehtml matches a selector right to left and, where the rest fails
// at an ancestor (or an earlier sibling), tries it again at every one above, so a chain of k compounds
// may try depth^k paths; this counts those paths without taking them.
struct SelectorWork {
    // Compound tests beyond the one each element gets anyway, at most (no walk cut short by a match).
    std::uint64_t attempts = 0;
    // The elements litehtml keeps a record of matching (pseudo-classes taken as matching, as it
    // does while first applying a sheet).
    std::size_t matches = 0;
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

private:
    struct Tree;
    std::unique_ptr<Tree> tree_;
};

// The selector written out again, for the log.
std::string selectorText(const litehtml::css_selector& selector);
// Makes a parsed selector match nothing, at the cost of one comparison an element.
void leaveOutSelector(litehtml::css_selector& selector);

}  // namespace plat
