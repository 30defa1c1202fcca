#pragma once

#include <string>
#include <vector>

namespace sim {

// Pages of a kilobyte or a few whose one style element holds selectors that litehtml, left alone,
// matches in time growing with the depth (or the run of siblings) to the power of their compounds, or
// so many rules that each cost a little, beside an honest rule; each page shows kCostlyPageShown.
struct CostlySelectorPage {
    std::string name;
    std::string html;
    // The same page without its style element.
    std::string withoutSheet;
    // The costly selectors as the log names them.
    std::vector<std::string> selectors;
};
std::vector<CostlySelectorPage> costlySelectorPages();
inline constexpr const char* kCostlyPageShown = "Shown";
// The honest rule of each costly page: a box of this height.
inline constexpr int kCostlyPageBoxHeight = 123;

// A framework's sheet of our own: a reset, a grid with its row rules, utilities, tables and components.
std::string frameworkSheet();
// An honest page of about `elements` elements laid out by that sheet (linked from `sheetAddress`):
// containers of rows of cards with text, links, lists and a table, a long inline script and a
// commented-out block of markup. Its last box, of class "page-end", is 997 points high under the sheet.
std::string frameworkPage(int elements, const std::string& sheetAddress);

}  // namespace sim
