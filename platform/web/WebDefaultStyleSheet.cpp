/*
 * Supplies the style rules a page starts from, and the one litehtml context that holds them. The
 * rules are a single string constant, parsed on the first call to sharedContext; WebDocument then
 * uses that context both to build pages and to parse sheets when it looks for missing imports.
 * Because the context is shared, a change to a rule here reaches all of those pages, and its em
 * sizes scale with the page's fonts: at the default 16 pixels an h1 of 2em is 32 pixels high.
 */
#include "platform/web/WebDefaultStyleSheet.h"

#include <litehtml/litehtml.h>

#include "platform/web/WebDocument.h"

namespace plat {

namespace {

// The defaults of the HTML rendering rules, as far as litehtml knows the properties.
const char* const kDefaultStyleSheet = R"CSS(
html { display: block; position: relative; }
head, meta, title, link, style, script, template, noscript, base { display: none; }
body { display: block; margin: 8px; height: 100%; }
p { display: block; margin-top: 1em; margin-bottom: 1em; }
b, strong { display: inline; font-weight: bold; }
i, em, cite, var, dfn { display: inline; font-style: italic; }
u, ins { display: inline; text-decoration: underline; }
s, strike, del { display: inline; text-decoration: line-through; }
center { display: block; text-align: center; }
address, article, aside, blockquote, details, dialog, dir, div, dl, dd, dt, fieldset, figcaption,
figure, footer, form, header, hgroup, legend, listing, main, menu, nav, ol, pre, section, summary,
ul, xmp, plaintext { display: block; }
a:link { text-decoration: underline; color: #00e; cursor: pointer; }
h1, h2, h3, h4, h5, h6 { display: block; font-weight: bold; }
h1 { font-size: 2em; margin-top: 0.67em; margin-bottom: 0.67em; }
h2 { font-size: 1.5em; margin-top: 0.83em; margin-bottom: 0.83em; }
h3 { font-size: 1.17em; margin-top: 1em; margin-bottom: 1em; }
h4 { margin-top: 1.33em; margin-bottom: 1.33em; }
h5 { font-size: 0.83em; margin-top: 1.67em; margin-bottom: 1.67em; }
h6 { font-size: 0.67em; margin-top: 2.33em; margin-bottom: 2.33em; }
br { display: inline-block; }
br[clear="all"], br[clear="both"] { clear: both; }
br[clear="left"] { clear: left; }
br[clear="right"] { clear: right; }
span, font, small, big, abbr, acronym, q, sub, sup, label, tt, code, kbd, samp, mark, time, data,
bdi, bdo, wbr, nobr { display: inline; }
small { font-size: smaller; }
big { font-size: larger; }
sub { vertical-align: sub; font-size: smaller; }
sup { vertical-align: super; font-size: smaller; }
mark { background-color: yellow; color: black; }
nobr { white-space: nowrap; }
tt, code, kbd, samp, pre, xmp, listing, plaintext { font-family: monospace; }
pre, xmp, listing, plaintext { white-space: pre; margin-top: 1em; margin-bottom: 1em; }
blockquote { margin-top: 1em; margin-bottom: 1em; margin-left: 40px; margin-right: 40px; }
figure { margin-top: 1em; margin-bottom: 1em; margin-left: 40px; margin-right: 40px; }
dl { margin-top: 1em; margin-bottom: 1em; }
dd { margin-left: 40px; }
hr { display: block; margin-top: 0.5em; margin-bottom: 0.5em; border-style: inset; border-width: 1px;
     border-color: #888; }
ul, menu, dir { display: block; list-style-type: disc; margin-top: 1em; margin-bottom: 1em;
                padding-left: 40px; }
ol { display: block; list-style-type: decimal; margin-top: 1em; margin-bottom: 1em; padding-left: 40px; }
li { display: list-item; }
ul ul, ol ul { list-style-type: circle; }
ol ol ul, ol ul ul, ul ol ul, ul ul ul { list-style-type: square; }
ul ul, ul ol, ol ol, ol ul { margin-top: 0; margin-bottom: 0; }
img { display: inline-block; }
img[align="right"] { float: right; }
img[align="left"] { float: left; }
table { display: table; border-collapse: separate; border-spacing: 2px; border-top-color: gray;
        border-left-color: gray; border-bottom-color: black; border-right-color: black; }
table[border] { border-style: solid; }
caption { display: table-caption; text-align: center; }
thead { display: table-header-group; vertical-align: middle; }
tbody { display: table-row-group; vertical-align: middle; }
tfoot { display: table-footer-group; vertical-align: middle; }
col { display: table-column; }
colgroup { display: table-column-group; }
tr { display: table-row; vertical-align: inherit; }
td, th { display: table-cell; vertical-align: inherit; padding: 1px; }
th { font-weight: bold; text-align: center; }
table[border] td, table[border] th { border-style: solid; border-width: 1px; border-color: gray; }
input, select, option, optgroup, button, textarea, keygen { display: inline-block; }
input, select, button, textarea { border: 1px solid #999; padding: 1px 2px; }
textarea { white-space: pre-wrap; }
select, option, optgroup { display: none; }
)CSS";

}  // namespace

// The static is set by the lambda on the first call, and C++ runs that once even if several
// threads arrive together. The context is never deleted, so it outlives static objects torn down
// at exit. Callers share one object: loading a page's own rules into it would leak them into other
// pages.
litehtml::context& sharedContext() {
    static litehtml::context* context = [] {
        auto* c = new litehtml::context;
        // Loaded before the pointer is handed out, so no caller gets a context without the
        // defaults. Order within the text matters, since between selectors of equal weight the
        // later rule wins: select is first given inline-block with the other form controls, then
        // none by the last rule, and so stays hidden unless a page says otherwise. A more specific
        // selector wins wherever it stands, as "ul ul" does over "ul" to drop a nested list's
        // margins.
        c->load_master_stylesheet(kDefaultStyleSheet);
        return c;
    }();
    return *context;
}

// Returns the same text sharedContext parses, without creating the context. It is a constant that
// lasts as long as the process, so the caller must not free it.
const char* WebDocument::defaultStyleSheet() {
    return kDefaultStyleSheet;
}

}  // namespace plat
