/*
 * Builds test pages as plain strings: small ones whose few selectors are expensive to match, and a
 * large one styled like a site on a CSS framework. For the first kind, two helpers repeat selector
 * pieces and nest markup, and page() joins rules and body into one document with the sheet inline,
 * next to a twin without it. For the second, the sheet and the page are separate results tied by
 * class names and by the address the caller passes in, so a class renamed in one must be renamed
 * in the other. Nothing is random or kept between calls, so equal arguments give equal text.
 */
#include "tools/sim/StylePages.h"

namespace sim {

namespace {

// The separator goes only between pieces, so the result can follow a prefix directly. With the
// default space it is the descendant combinator: "p " + repeated(".n", 3) gives "p .n .n .n". Zero
// or negative times gives an empty string.
std::string repeated(const std::string& piece, int times, const std::string& between = " ") {
    std::string text;
    for (int i = 0; i < times; ++i) text += (i ? between : "") + piece;
    return text;
}

// Writes all openings, then the inside, then as many closings, so each level is the parent of the
// next. `open` may carry a complete element after its tag, which then becomes an earlier sibling
// of the next level; `close` must close only what `open` leaves open.
std::string nested(const std::string& open, const std::string& close, int depth, const std::string& inside) {
    std::string html;
    for (int i = 0; i < depth; ++i) html += open;
    html += inside;
    for (int i = 0; i < depth; ++i) html += close;
    return html;
}

// Both documents share one body, so they differ only in the style element. The costly rules set
// nothing but a colour, which leaves the layout to the .box rule.
CostlySelectorPage page(std::string name, std::vector<std::string> selectors, const std::string& body) {
    std::string rules;
    for (const auto& selector : selectors) rules += selector + "{color:red}\n";
    // Comes after the costly rules in the same sheet, so the box gets this height only if the
    // sheet is applied, not when it is dropped or cut short before its end.
    rules += ".box{height:" + std::to_string(kCostlyPageBoxHeight) + "px}";
    const std::string shown = std::string("<div class=\"box\">") + kCostlyPageShown + "</div>";
    CostlySelectorPage p;
    p.name = std::move(name);
    p.html = "<html><head><style>" + rules + "</style></head><body>" + shown + body + "</body></html>";
    p.withoutSheet = "<html><head></head><body>" + shown + body + "</body></html>";
    // Moved only now, because the loop above still had to read the selectors to write the rules.
    p.selectors = std::move(selectors);
    return p;
}

}  // namespace

std::vector<CostlySelectorPage> costlySelectorPages() {
    const std::string divs100 = nested("<div>", "</div>", 100, "deep");
    // Every level carries the class and the attribute, so each compound of the .n, [data-k] and
    // :not(p) chains matches at every level, and a matcher finds no early reason to give up.
    const std::string marked100 = nested("<div class=\"n\" data-k=\"v\">", "</div>", 100, "deep");
    std::string spans;
    // All the spans are siblings under body, so the last one has 999 earlier siblings for "~" to
    // try.
    for (int i = 0; i < 1000; ++i) spans += "<span>s</span> ";
    std::vector<std::string> nestedNegations;
    for (int rule = 0; rule < 10; ++rule) {
        std::string selector = "span";
        // Each pass wraps the whole selector again: span, span:not(span), span:not(span:not(span))
        // and so on. Each wrap inverts which spans match, and 100 is even, so the finished
        // selector matches every span.
        for (int i = 0; i < 100; ++i) selector = "span:not(" + selector + ")";
        // Rule 0 gets no trailing space and rule 9 gets nine. The ten selectors mean the same but
        // differ as text, so comparing the raw strings does not fold them into one.
        nestedNegations.push_back(selector + std::string(std::size_t(rule), ' '));
    }
    // Ten rules, one of each kind, over 390 nested elements of every kind they name.
    const std::string mixed390 =
        "<p>" + nested("<div class=\"n\" data-k=\"v\"><em>e</em>", "</div>", 388, "deep") + "</p>";
    // Except in mixed390, the bodies built here hold no p, so selectors starting with p fail only
    // after their other compounds have matched. A matcher that tries every choice of ancestors
    // meets 3,921,225 ways to pick four of 100 nested divs and 75,287,520 ways to pick five; three
    // of 1,000 sibling spans give 166,167,000. In the last page each rule is cheap, about 75,855
    // steps up through div ancestors, but a thousand rules make that some 76 million.
    return {
        page("four descendant divs over 100 nested divs", {"p div div div div"}, divs100),
        page("five descendant divs over 100 nested divs", {"p div div div div div"}, divs100),
        page("general siblings over 1,000 spans", {"p ~ span ~ span ~ span"}, spans),
        page("a chain of :not() over 100 nested divs", {"p " + repeated(":not(p)", 5)}, marked100),
        page("ten nested :not() over 1,000 spans", nestedNegations, spans),
        page("a chain of attributes over 100 nested divs", {"p " + repeated("[data-k]", 5)}, marked100),
        page("a chain of classes over 100 nested divs", {"p " + repeated(".n", 5)}, marked100),
        page("ten rules of each kind over 390 nested elements",
             {"p div div div div div", "b div div div div div div", "p " + repeated(":not(p)", 5),
              "p " + repeated("[data-k]", 5), "p " + repeated(".n", 5), "p " + repeated("*", 5),
              "b > div div div div div", "p div:first-child div div div", "em ~ div div div div div",
              "p div em ~ div div div"},
             mixed390),
        // Each within its own bound; together past the page's.
        page("a thousand rules of two compounds over 390 nested divs",
             std::vector<std::string>(1000, "p div"), nested("<div>", "</div>", 390, "deep")),
    };
}

// Fixed element rules come first, then the grid and utility classes generated per breakpoint, then
// the components. The loop writes 135 rules for each of six breakpoints, 810 in all, which gives
// the sheet most of its bulk.
std::string frameworkSheet() {
    std::string css =
        "*,::after,::before{box-sizing:border-box}\n"
        "html{font-size:16px}body{margin:0;line-height:1.5;color:#212529}\n"
        "h1,h2,h3,h4,h5,h6{margin-top:0;margin-bottom:.5rem;font-weight:500}\n"
        "p{margin-top:0;margin-bottom:1rem}ol,ul{padding-left:2rem}ol ol,ol ul,ul ol,ul ul{margin-bottom:0}\n"
        "a{color:#0d6efd;text-decoration:underline}a:hover{color:#0a58ca}a:not([href]):not([class]){color:"
        "inherit}\n"
        "b,strong{font-weight:bolder}small{font-size:.875em}img,svg{vertical-align:middle}\n"
        "table{border-collapse:collapse}th{text-align:inherit}button{border-radius:0}\n"
        "button,input,select,textarea{margin:0;font-family:inherit}[hidden]{display:none}\n"
        "[type=button],[type=reset],[type=submit],button{cursor:pointer}::-moz-focus-inner{padding:0}\n";
    // The grid: containers, rows whose children are columns, columns of twelfths, rows of n columns.
    css +=
        ".container,.container-fluid{width:100%;padding-right:.75rem;padding-left:.75rem;margin:0 auto}\n"
        ".row{display:flex;flex-wrap:wrap;margin-top:0;margin-right:-.75rem;margin-left:-.75rem}\n"
        ".row>*{flex-shrink:0;width:100%;max-width:100%;padding-right:.75rem;padding-left:.75rem}\n"
        ".col{flex:1 0 0%}.row-cols-auto>*{flex:0 0 auto;width:auto}\n";
    const char* const breakpoints[] = {"", "sm-", "md-", "lg-", "xl-", "xxl-"};
    // Runs parallel to `breakpoints`: the same index gives the name part and its minimum width.
    // The widths must rise, since these rules have equal specificity and the later one wins: at
    // 800px, .col-md-6 overrides .col-12 because its block comes later.
    const int widths[] = {0, 576, 768, 992, 1200, 1400};
    for (int b = 0; b < 6; ++b) {
        const std::string bp = breakpoints[b];
        std::string rules;
        for (int n = 1; n <= 6; ++n)
            rules += ".row-cols-" + bp + std::to_string(n) +
                     ">*{flex:0 0 auto;width:" + std::to_string(100.0 / n) + "%}\n";
        // 100.0 keeps the division in floating point, and std::to_string writes six decimals: n =
        // 6 gives 50.000000% and n = 8 gives 66.666667%.
        for (int n = 1; n <= 12; ++n) {
            rules += ".col-" + bp + std::to_string(n) +
                     "{flex:0 0 auto;width:" + std::to_string(100.0 * n / 12) + "%}\n";
            rules += ".offset-" + bp + std::to_string(n) + "{margin-left:" + std::to_string(100.0 * n / 12) +
                     "%}\n";
        }
        for (int g = 0; g <= 5; ++g) {
            const std::string size = std::to_string(g * 0.25) + "rem";
            rules += ".g-" + bp + std::to_string(g) + ",.gx-" + bp + std::to_string(g) +
                     "{--gutter-x:" + size + "}\n";
        }
        // Utilities: display, spacing, flex, text.
        for (const char* d : {"none", "inline", "inline-block", "block", "flex", "table", "table-cell"})
            rules += ".d-" + bp + d + "{display:" + d + "}\n";
        for (int s = 0; s <= 5; ++s) {
            const std::string n = std::to_string(s), size = std::to_string(s * 0.25) + "rem";
            // The empty side gives the plain class. With s = 3 and the "md-" breakpoint it yields
            // .m-md-3 with 0.750000rem. Seven sides, six sizes and two properties make 84 rules
            // per breakpoint.
            for (const char* side : {"", "t", "b", "s", "e", "x", "y"}) {
                rules += ".m" + std::string(side) + "-" + bp + n + "{margin:" + size + "}\n";
                rules += ".p" + std::string(side) + "-" + bp + n + "{padding:" + size + "}\n";
            }
        }
        for (const char* j : {"start", "end", "center", "between", "around"})
            rules += ".justify-content-" + bp + j + "{justify-content:" + j + "}\n";
        for (const char* t : {"start", "end", "center"})
            rules += ".text-" + bp + t + "{text-align:" + t + "}\n";
        // The first set has no media query, so it applies at every width and the others build on
        // it.
        css += b == 0 ? rules : "@media (min-width:" + std::to_string(widths[b]) + "px){\n" + rules + "}\n";
    }
    // Tables and components, with the combinators and states frameworks use.
    css +=
        ".table{width:100%;margin-bottom:1rem}.table>:not(caption)>*>*{padding:.5rem .5rem}\n"
        ".table>tbody{vertical-align:inherit}.table>thead{vertical-align:bottom}\n"
        ".table-striped>tbody>tr:nth-of-type(odd)>*{background-color:#f2f2f2}\n"
        ".table-hover>tbody>tr:hover>*{background-color:#ececec}.table-sm>:not(caption)>*>*{padding:.25rem}\n"
        ".card{display:flex;flex-direction:column;border:1px solid #ddd;border-radius:.375rem}\n"
        ".card-body{flex:1 1 "
        "auto;padding:1rem}.card-title{margin-bottom:.5rem}.card-text:last-child{margin-bottom:0}\n"
        ".card>.list-group{border-top:inherit}.card>.list-group:last-child{border-bottom:inherit}\n"
        ".list-group{display:flex;flex-direction:column;padding-left:0;margin-bottom:0}\n"
        ".list-group-item{display:block;padding:.5rem 1rem;border:1px solid #ddd}\n"
        ".list-group-item+.list-group-item{border-top-width:0}.list-group-item.active{color:#fff}\n"
        ".btn{display:inline-block;padding:.375rem .75rem;border:1px solid transparent}\n"
        ".btn-primary{color:#fff;background-color:#0d6efd}.btn-check:focus+.btn,.btn:focus{outline:0}\n"
        ".btn-group>.btn:not(:first-child){margin-left:-1px}.btn-group>.btn:not(:last-child){border-radius:0}"
        "\n"
        ".badge{display:inline-block;padding:.35em .65em;font-size:.75em}.badge:empty{display:none}\n"
        ".nav{display:flex;flex-wrap:wrap}.nav-link{display:block;padding:.5rem 1rem}\n"
        ".navbar .nav-link{padding-right:.5rem}.navbar-nav .dropdown-menu{position:static}\n"
        ".dropdown-toggle::after{display:inline-block;content:\"\"}.clearfix::after{display:block;content:"
        "\"\"}\n"
        ".was-validated "
        ".form-control:valid{border-color:#198754}.form-check-input:checked~.form-check-label{color:#000}\n"
        ".input-group>:not(:first-child){margin-left:-1px}.btn-toolbar>*{margin:0}.ratio>*{position:absolute}"
        "\n"
        ".ratio::before{display:block;content:\"\"}.stretched-link::after{position:absolute}\n"
        ".g-0>*,.gx-0>*{padding-right:0;padding-left:0}.vstack>*,.hstack>*{flex:0 0 auto}\n"
        ".modal-footer>*{margin:.25rem}.toast-container>:not(:last-child){margin-bottom:.75rem}\n"
        ".card-group>*{flex:1 0 0%}.nav-fill>*{flex:1 1 auto}.nav-justified>*{flex-basis:0}\n"
        ".form-floating>*{padding:1rem "
        ".75rem}.btn-group>*{position:relative}.list-inline>*{display:inline-block}\n"
        ".text-muted{color:#6c757d}.link-primary{color:#0d6efd}.visually-hidden{position:absolute}\n"
        ".page-end{height:997px}\n";
    return css;
}

// `elements` is a target that the page meets by whole units, so it may run a little over. It must
// be above 20, so that the loop runs and opens the container closed at the end. `sheetAddress`
// goes into a quoted attribute as it is, so it must already be escaped for one.
std::string frameworkPage(int elements, const std::string& sheetAddress) {
    std::string html = "<!DOCTYPE html><html><head><title>Framework</title><link rel=\"stylesheet\" href=\"" +
                       sheetAddress + "\"><script>";
    // A bundled script: loops and comparisons, each "<" before a letter.
    for (int i = 0; i < 3000; ++i)
        html += "for(var i=0;i<e.length;i++)if(e[i]>0)f(e[i]);var g" + std::to_string(i) +
                "=(t)=>t<n?'<div class=\"row\">'+t+'</div>':k<t.length&&t.length>2;";
    // The div tags inside the script's strings and inside this HTML comment are text to a parser,
    // not elements, so they are left out of `count`. The repeated piece must not contain the end
    // mark of a comment, or the old rows would become part of the page.
    html +=
        "</script></head><body><nav class=\"navbar\"><ul class=\"nav navbar-nav\"><li><a class=\"nav-link\" "
        "href=\"/\">Home</a></li><li><a class=\"nav-link\" href=\"/map\">Map</a></li></ul></nav>"
        "<!-- the old layout, kept for reference: " +
        repeated("<div class=\"row\"><div class=\"col-4\"><p>old</p></div></div>", 200) + " -->";
    int count = 20;  // html, head, body and the navigation
    // The check comes before each unit: for 1,000 elements, 64 units bring the count to 988, so a
    // 65th is added and it ends at 1,002.
    for (int unit = 0; count < elements; ++unit) {
        // A container holds 20 units. Unit 0 only opens one; units 20, 40 and so on close the
        // previous one first, so exactly one is open when the loop ends.
        if (unit % 20 == 0) {
            html += unit ? "</div><div class=\"container\">" : "<div class=\"container\">";
            ++count;
        }
        const std::string n = std::to_string(unit);
        html +=
            "<div class=\"row row-cols-md-3 g-3\"><div class=\"col-6\"><div class=\"card\"><div "
            "class=\"card-body\"><h5 class=\"card-title\">Card " +
            n + "</h5><p class=\"card-text mb-2\">Text of card " + n + " <a href=\"/c/" + n +
            "\" class=\"link-primary\">more</a> <span class=\"badge\">new</span></p><ul "
            "class=\"list-group\"><li class=\"list-group-item\">one</li><li "
            "class=\"list-group-item\">two</li></ul><button class=\"btn btn-primary\">Go</button></div></div>"
            "</div><div class=\"col-6 d-flex\"><div class=\"p-2 text-muted\">Aside " +
            n + "</div></div></div>";
        // The elements of the markup above: the row, eleven in the card column and two in the
        // aside column. It must change together with that markup.
        count += 14;
        // Adds a table after units 24, 49, 74 and so on, inside the current container. Its 34
        // elements are table, tbody and eight rows of one tr and three td.
        if (unit % 25 == 24) {
            html += "<table class=\"table table-striped\"><tbody>";
            for (int r = 0; r < 8; ++r)
                html += "<tr><td>" + std::to_string(r) + "</td><td>cell</td><td>cell</td></tr>";
            html += "</tbody></table>";
            count += 34;
        }
    }
    // Closes the last container, then adds a block whose height comes from the final rule of
    // frameworkSheet(), so its 997px show that the sheet was read to its end.
    html += "</div><div class=\"page-end\">End</div></body></html>";
    return html;
}

}  // namespace sim
