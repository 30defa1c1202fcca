#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/net/Url.h"

namespace plat {

class GraphicsContext;

// One HTML page laid out by litehtml: built from UTF-8 bytes with the browser's default style sheet
// and the style sheets the page links to (fetched by the owner), laid out at a width in points (one
// CSS pixel each) and drawn with Cairo/Pango. Scripts are never run. It fetches nothing itself: it
// tells which style sheets and images it needs and takes them when they arrive.
class WebDocument {
public:
    // Deeper markup is not laid out (litehtml walks the tree recursively); the page then shows a
    // notice instead of overflowing the stack.
    static constexpr int kMaxNestingDepth = 400;
    // What a page's style sheets may hand litehtml in all, in the page's order, each <link>, @import
    // and style element counted every time it is handed: bytes of text (framework sites send 200 to 500 KB),
    // and selectors and declarations (litehtml keeps a few hundred bytes for each, whatever its length). A
    // sheet past any is left out whole; the ones before it in the page stay.
    static constexpr std::size_t kMaxStyleSheetBytes = 2u << 20;
    static constexpr std::size_t kMaxStyleSheetPieces = 65536;
    // And the records litehtml keeps of the elements each selector matches (50 to 70 bytes each),
    // counted on the built page before litehtml matches; a sheet past it is left out whole.
    static constexpr std::size_t kMaxStyleSheetMatches = 524288;
    // What matching a selector may take, in tests of its compounds beyond the one each element gets:
    // litehtml tries every path of ancestors (or earlier siblings) the rest of a selector could take,
    // up to depth^k for k compounds. A selector past its own bound, or past what the page's selectors
    // have left of theirs, is left out and named in the log. Both grow with the page's elements (an
    // honest framework's selectors take about 150 an element in all).
    static constexpr std::uint64_t kMaxSelectorAttempts = 1u << 16;
    static constexpr std::uint64_t kSelectorAttemptsPerElement = 64;
    static constexpr std::uint64_t kMaxSelectorAttemptsPerPage = 1u << 21;
    static constexpr std::uint64_t kPageSelectorAttemptsPerElement = 256;
    // How deep @imports nest; a sheet importing itself stops here.
    static constexpr int kMaxStyleSheetNesting = 4;

    // What a page's HTML names of its style, read by the parser alone (no elements, no style): the
    // sheets its links and style elements ask for in the page's order, the base they resolve against,
    // and its title. The web view fetches a page's sheets from it before building the page.
    struct Outline {
        struct StyleSource {
            bool link = false;  // a link's absolute address, else a style element's text
            std::string text;
        };
        std::vector<StyleSource> styleSources;
        std::optional<Url> base;
        std::string title;
    };
    static Outline outline(std::string_view html, const std::optional<Url>& base);
    // The sheets a page of that outline asks for when built with `styleSheets`, in order: those it
    // names and those they import.
    static std::vector<Url> missingStyleSheetsOf(const Outline& outline,
                                                 const std::map<std::string, std::string>& styleSheets);

    // `styleSheets` maps absolute addresses to their text; `base` resolves relative addresses.
    static std::unique_ptr<WebDocument> build(std::string_view html, const std::optional<Url>& base,
                                              const std::map<std::string, std::string>& styleSheets = {});
    ~WebDocument();
    WebDocument(const WebDocument&) = delete;
    WebDocument& operator=(const WebDocument&) = delete;

    // The style sheets the page asked for that were not among those given to build, in order.
    const std::vector<Url>& missingStyleSheets() const;
    // Those it would ask for if built with `styleSheets`, found from its links and style elements and the
    // sheets they import, without building the page again: sheets that import more come in rounds, and
    // the page is built once more only when all are in.
    std::vector<Url> missingStyleSheetsWith(const std::map<std::string, std::string>& styleSheets) const;
    // What applying the sheets took: selectors tried on elements (each element tried only with those
    // whose rightmost compound it could match), the parents whose children's places were taken, and the
    // selectors whose work was counted over the page (those past the page's room are not), and those
    // left out for it.
    struct StyleWork {
        std::uint64_t tried = 0, placesTaken = 0, selectorsCounted = 0, selectorsLeftOut = 0;
    };
    StyleWork styleWork() const;
    // Pages built so far in this process.
    static std::uint64_t pagesBuilt();
    // The style sheets given to build that were left out for the page's total, each once: those past its
    // bytes or pieces first, in order, then those past its matches, in order.
    const std::vector<Url>& leftOutStyleSheets() const;
    // Every image the page refers to (img elements, backgrounds, list markers), each once, in order.
    const std::vector<Url>& imageRequests() const;
    // An arrived image; lay out again to give it its room, unless setImageSize gave it already. Null
    // marks an image that failed.
    void setImage(const Url& url, ImagePtr image);
    // The size in points an image takes before its pixels are decoded; lay out again.
    void setImageSize(const Url& url, Size size);
    // The image given for an address, null when none.
    ImagePtr image(const Url& url) const;
    // Lets an image's pixels go: it keeps the room setImageSize gave it and is drawn empty until
    // setImage gives them again.
    void releaseImage(const Url& url);
    // By address, the boxes (document coordinates, points) the last layout gave the <img> elements of
    // it; addresses only backgrounds and list markers show are not among them, nor anything before a
    // layout.
    std::map<std::string, std::vector<Rect>> laidOutImageBoxes() const;

    // Lays the page out `width` points wide (a new width or new images need a new layout).
    void layout(double width, double viewportHeight = 480);
    Size contentSize() const;
    // Draws the part within `clip` (document coordinates) with the document's origin at (0, 0).
    void draw(GraphicsContext& context, const Rect& clip);
    // What the last draw handed to text drawing, which shapes each text whole: the bytes of all the
    // texts and of the longest, of those shaped afresh (not kept from an earlier frame), of those left
    // for a later frame, and of the texts piling marks left out, past what the kept layouts hold while
    // the frame uses them all (print too small to read).
    struct DrawnText {
        std::size_t bytes = 0, longest = 0, shaped = 0, deferred = 0, leftOut = 0;
    };
    DrawnText drawnText() const;
    // A frame shapes text afresh until it has taken `kTextCpuPerFrame` of the thread's processor time
    // (foretold by the dearest text so far, byte for byte), or, where drawing the text it kept takes most of
    // that, until the fresh text has taken `kLeastFreshTextCpuPerFrame`; one text at least. Text of letters
    // piling marks (eight in a row or more, which no writing system puts on a letter) also stops at
    // `kMaxPiledMarksBytesPerFrame`. Past it the texts not laid out yet wait for the next frames, which the
    // owner draws while `drawnText().deferred` is not zero. A screen of plain words at 8 px takes about
    // 10 ms to shape and 8 to draw again; a word of four letters with thirty marks each from a tenth of a
    // millisecond (a font holding the marks) to several (none: each mark a box of its code) to shape, and
    // a screen of them holds about 70 KB, 285 KB at 8 px.
    static constexpr std::chrono::nanoseconds kTextCpuPerFrame = std::chrono::milliseconds(12);
    static constexpr std::chrono::nanoseconds kLeastFreshTextCpuPerFrame = std::chrono::milliseconds(4);
    static constexpr std::size_t kMaxPiledMarksBytesPerFrame = 128 * 1024;
    // Whether the processor time bounds a frame's fresh text (the default); tests turn it off, so that
    // their frames depend on the bytes alone.
    static void boundFreshTextByTime(bool byTime);

    // A frame drawn in parts (the web view's tiles), between beginFrame and endFrame: each drawPart draws
    // the page within `clip` from its step `from` on (a step is a call that paints: a text, a background,
    // borders, a marker, a line under text; a clip over one layout makes the same steps in the same order),
    // those before it drawn into the same bitmap by earlier parts. The frame's parts together take at most
    // `kDrawCpuPerFrame` of the thread's processor time, text kept from earlier frames included, its first
    // step (or first part, where that paints nothing) whatever it costs; a part that reaches the bound stops
    // there and tells the step its next part starts from and the top of the text it stopped before, nothing
    // when it drew to its end (all below that top may be drawn afresh in a part of its own, cleared first).
    // drawnText() then tells of the frame's parts, `deferred` only of the texts they stopped before.
    static constexpr std::chrono::nanoseconds kDrawCpuPerFrame = std::chrono::milliseconds(10);
    void beginFrame();
    struct Part {
        std::optional<std::size_t> stoppedAt;
        double stoppedTop = 0;
        // The addresses of the pictures the part met (drawn, or left empty for want of pixels).
        std::vector<std::string> pictures;
    };
    Part drawPart(GraphicsContext& context, const Rect& clip, std::size_t from);
    // Whether a part of the frame stopped at its bound, or its parts have drawn a step and, with `foreseen`
    // more, would spend `kDrawCpuPerFrame`: a part begun now would stop at its first step, after walking the
    // page to it.
    bool frameSpent(std::chrono::nanoseconds foreseen = {});
    void endFrame();
    // What changed what parts drawn earlier show, since the last call: a layout (all of it), or pictures
    // given or let go, by address.
    struct Changes {
        bool all = false;
        std::vector<std::string> pictures;
    };
    Changes takeChanges();

    // The <title>, empty when none.
    const std::string& title() const;
    // The address a relative reference resolves against (a <base> wins over the page's own).
    std::optional<Url> baseUrl() const;
    // The text of the laid-out document in document order (what display:none hides is left out),
    // words separated by single spaces.
    std::string laidOutText() const;
    // The words of the last layout line by line, in document order; words on one line are joined
    // with a space where the page has one between them.
    std::vector<std::string> laidOutLines() const;
    // The target of the link under a point of the document, if any: resolved against the page (an
    // absolute address as written), or as written when it is no address a Url can hold ("tel:...").
    std::optional<std::string> linkAtPoint(Point point) const;

    // The browser's default style sheet, for comparisons with litehtml on its own.
    static const char* defaultStyleSheet();

    class Container;

private:
    WebDocument();
    // For the page built and for its outline alike.
    static std::vector<Url> missingStyleSheetsOf(const std::vector<Outline::StyleSource>& sources,
                                                 const std::optional<Url>& base,
                                                 const std::map<std::string, std::string>& styleSheets);
    std::unique_ptr<Container> container_;
};

}  // namespace plat
