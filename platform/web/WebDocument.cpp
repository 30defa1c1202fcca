#include "platform/web/WebDocument.h"

#include <litehtml/litehtml.h>
// The element headers need litehtml.h before them.
#include <litehtml/el_anchor.h>
#include <litehtml/el_base.h>
#include <litehtml/el_body.h>
#include <litehtml/el_break.h>
#include <litehtml/el_div.h>
#include <litehtml/el_font.h>
#include <litehtml/el_image.h>
#include <litehtml/el_link.h>
#include <litehtml/el_para.h>
#include <litehtml/el_space.h>
#include <litehtml/el_style.h>
#include <litehtml/el_table.h>
#include <litehtml/el_td.h>
#include <litehtml/el_text.h>
#include <litehtml/el_title.h>
#include <litehtml/el_tr.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <set>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/LogExcerpt.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/CairoText.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/TextAdvances.h"
#include "platform/web/LitehtmlReach.h"
#include "platform/web/WebDefaultStyleSheet.h"
#include "platform/web/WebPageChecks.h"
#include "platform/web/WebSelectors.h"
#include "platform/web/WebStyling.h"

namespace plat {

namespace {

// Off in tests, whose frames must not depend on the machine's speed: then the bytes alone bound them.
std::atomic<bool> freshTextByTime{true};

bool freshTextBoundByTime() {
    return freshTextByTime.load(std::memory_order_relaxed);
}

Color colorOf(const litehtml::web_color& c) {
    return Color::rgb(c.red, c.green, c.blue, c.alpha / 255.0);
}

Rect rectOf(const litehtml::position& p) {
    return Rect{double(p.x), double(p.y), double(p.width), double(p.height)};
}

// The first family of a CSS font-family list that fontconfig may know, without quotes; Pango takes
// a comma list too, so the rest stays as fallbacks.
std::string pangoFamilies(const char* faceName) {
    std::string families;
    std::string list = faceName ? faceName : "";
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t comma = list.find(',', start);
        std::string one = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        one.erase(std::remove(one.begin(), one.end(), '"'), one.end());
        one.erase(std::remove(one.begin(), one.end(), '\''), one.end());
        auto first = one.find_first_not_of(" \t\r\n");
        auto last = one.find_last_not_of(" \t\r\n");
        if (first != std::string::npos) {
            one = one.substr(first, last - first + 1);
            if (!families.empty()) families += ",";
            families += one;
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return families.empty() ? "sans-serif" : families;
}

// What an element and everything in it may draw on, in the coordinates its parent draws it in.
struct Reach {
    int left = 0, top = 0, right = 0, bottom = 0;
    static Reach everywhere() {
        return {std::numeric_limits<int>::min() / 2, std::numeric_limits<int>::min() / 2,
                std::numeric_limits<int>::max() / 2, std::numeric_limits<int>::max() / 2};
    }
    void add(const Reach& other) {
        left = std::min(left, other.left), top = std::min(top, other.top);
        right = std::max(right, other.right), bottom = std::max(bottom, other.bottom);
    }
};

// Glyphs past their boxes (italics, tall accents) and list markers beside theirs.
constexpr int kReachSlack = 64;

// Elements that keep their own reach for the layout they were last drawn after.
class KeptReach {
public:
    virtual ~KeptReach() = default;
    virtual Reach keptReach() = 0;
};

Reach reachOf(litehtml::element& el);

// Relative to the element's own position.
Reach reachWithin(litehtml::element& el) {
    const litehtml::position& pos = el.get_position();
    const litehtml::margins pad = el.get_paddings(), border = el.get_borders();
    Reach reach{-pad.left - border.left - kReachSlack, -pad.top - border.top - kReachSlack,
                pos.width + pad.right + border.right + kReachSlack,
                pos.height + pad.bottom + border.bottom + kReachSlack};
    for (std::size_t i = 0; i < el.get_children_count(); ++i) {
        auto child = el.get_child(static_cast<int>(i));
        if (child) reach.add(reachOf(*child));
    }
    return reach;
}

Reach reachOf(litehtml::element& el) {
    // A positioned box is placed against another box than its parent.
    if (el.is_positioned()) return Reach::everywhere();
    Reach reach;
    if (auto* kept = dynamic_cast<KeptReach*>(&el))
        reach = kept->keptReach();
    else
        reach = reachWithin(el);
    const litehtml::position& pos = el.get_position();
    if (reach.left <= Reach::everywhere().left) return reach;
    return {reach.left + pos.x, reach.top + pos.y, reach.right + pos.x, reach.bottom + pos.y};
}

// A box of many children draws only those that reach the area drawn: litehtml walks every child of a
// box in each of its drawing passes, and a page of many words would take longer than a frame to walk.
// During the draw the box holds only those children, in their order.
template <class Base>
class DrawnNearClip final : public Base, public KeptReach {
public:
    DrawnNearClip(const std::shared_ptr<litehtml::document>& doc, const int* layouts)
        : Base(doc), layouts_(layouts) {}

    Reach keptReach() override {
        if (reachLayout_ != *layouts_) {
            reach_ = reachWithin(*this);
            reachLayout_ = *layouts_;
        }
        return reach_;
    }

    void draw_children(litehtml::uint_ptr hdc, int x, int y, const litehtml::position* clip,
                       litehtml::draw_flag flag, int zindex) override {
        if (!clip || this->m_children.size() < kManyChildren || !indexed()) {
            Base::draw_children(hdc, x, y, clip, flag, zindex);
            return;
        }
        // Words on lines draw nothing in the passes for blocks and floats: not walked for them.
        if (wordsOnly_ && (flag == litehtml::draw_block || flag == litehtml::draw_floats)) return;
        const int top = clip->top() - y - this->m_pos.y, bottom = clip->bottom() - y - this->m_pos.y;
        const int left = clip->left() - x - this->m_pos.x, right = clip->right() - x - this->m_pos.x;
        // Lines run down and words along them: a run of words on one line is searched along it.
        const auto first = std::max(
            std::upper_bound(lowestBottom_.begin(), lowestBottom_.end(), top) - lowestBottom_.begin(),
            std::upper_bound(rightmost_.begin(), rightmost_.end(), left) - rightmost_.begin());
        const auto last =
            std::min(std::lower_bound(highestTop_.begin(), highestTop_.end(), bottom) - highestTop_.begin(),
                     std::lower_bound(leftmost_.begin(), leftmost_.end(), right) - leftmost_.begin());
        // Kept from part to part: a screen of small print holds thousands of words, and a vector that large
        // is given back to the system (each time stopping every core's translations) when freed.
        litehtml::elements_vector& near = near_;
        near.clear();
        for (auto i = first; i < last; ++i) near.push_back(this->m_children[static_cast<std::size_t>(i)]);
        std::swap(this->m_children, near);
        struct Restore {
            litehtml::elements_vector& children;
            litehtml::elements_vector& all;
            ~Restore() {
                std::swap(children, all);
                all.clear();
            }
        } restore{this->m_children, near};
        Base::draw_children(hdc, x, y, clip, flag, zindex);
    }

private:
    // Children whose reach ends lowest (rightmost) so far and starts highest (leftmost) from each on,
    // for a binary search that holds when some are out of order (floats, lines). Not for tables (drawn from
    // their grid) nor lists (a marker counts its siblings).
    bool indexed() {
        if (indexLayout_ == *layouts_) return !lowestBottom_.empty();
        indexLayout_ = *layouts_;
        lowestBottom_.clear();
        highestTop_.clear();
        rightmost_.clear();
        leftmost_.clear();
        const litehtml::style_display display = this->get_display();
        if (display != litehtml::display_block && display != litehtml::display_inline &&
            display != litehtml::display_inline_block && display != litehtml::display_table_cell)
            return false;
        const std::size_t n = this->m_children.size();
        if (n == 0) return false;
        lowestBottom_.resize(n), highestTop_.resize(n), rightmost_.resize(n), leftmost_.resize(n);
        litehtml::font_metrics metrics;
        this->get_font(&metrics);
        wordsOnly_ = true;
        int lowest = std::numeric_limits<int>::min(), rightmost = lowest;
        for (std::size_t i = 0; i < n; ++i) {
            const auto& child = this->m_children[i];
            if (child->get_display() == litehtml::display_list_item) {
                lowestBottom_.clear();
                return false;
            }
            // A child that draws nothing (hidden, or white space between blocks, never placed and so
            // left at the box's top) bounds no search: its top would take in every child before it.
            if (!child->is_visible() || (child->is_white_space() && !metrics.draw_spaces)) {
                lowestBottom_[i] = lowest;
                rightmost_[i] = rightmost;
                highestTop_[i] = leftmost_[i] = std::numeric_limits<int>::max();
                continue;
            }
            wordsOnly_ = wordsOnly_ && child->get_children_count() == 0 && child->is_inline_box() &&
                         child->get_float() == litehtml::float_none && !child->is_positioned();
            const Reach reach = reachOf(*child);
            lowestBottom_[i] = lowest = std::max(lowest, reach.bottom);
            rightmost_[i] = rightmost = std::max(rightmost, reach.right);
            highestTop_[i] = reach.top;
            leftmost_[i] = reach.left;
        }
        for (std::size_t i = n - 1; i-- > 0;) {
            highestTop_[i] = std::min(highestTop_[i], highestTop_[i + 1]);
            leftmost_[i] = std::min(leftmost_[i], leftmost_[i + 1]);
        }
        return true;
    }

    static constexpr std::size_t kManyChildren = 32;
    litehtml::elements_vector near_;
    const int* layouts_;
    int reachLayout_ = -1, indexLayout_ = -1;
    // Whether every child that draws is a word on a line (no box of its own, not floated nor positioned).
    bool wordsOnly_ = false;
    Reach reach_;
    std::vector<int> lowestBottom_, highestTop_, rightmost_, leftmost_;
};

}  // namespace

class WebDocument::Container final : public litehtml::document_container {
public:
    struct FontEntry {
        Font font;
        unsigned decoration = 0;
        litehtml::font_metrics metrics;
        // Words are measured by summed advances kept per style across pages.
        std::shared_ptr<TextAdvances> advances;
        struct Width {
            int rounded = 0;
            // Whether the advances sum to whole points, so words side by side can be drawn as one.
            bool whole = false;
        };
        std::unordered_map<std::string, Width> widths;
    };

    ~Container() { document.reset(); }

    std::optional<Url> resolve(const char* src, const char* baseurl) const {
        if (!src || !*src) return std::nullopt;
        std::optional<Url> base = base_;
        if (baseurl && *baseurl) {
            if (auto b = Url::parse(baseurl)) base = b;
        }
        if (auto absolute = Url::parse(src)) return absolute;
        if (!base) return std::nullopt;
        return Url::resolve(src, *base);
    }

    // ---- fonts and text
    litehtml::uint_ptr create_font(const litehtml::tchar_t* faceName, int size, int weight,
                                   litehtml::font_style italic, unsigned int decoration,
                                   litehtml::font_metrics* fm) override {
        FontEntry entry;
        entry.font = Font{pangoFamilies(faceName), double(std::clamp(size, 1, 400)), weight >= 600,
                          italic == litehtml::fontStyleItalic};
        entry.decoration = decoration;
        TextStyle style;
        style.font = entry.font;
        style.numberOfLines = 0;
        PangoLayout* measure = detail::makeLayout(nullptr, AttributedString("x"), style, 0, 0);
        PangoRectangle ink, logical;
        pango_layout_get_extents(measure, &ink, &logical);
        int baseline = pango_layout_get_baseline(measure) / PANGO_SCALE;
        g_object_unref(measure);
        entry.advances = TextAdvances::forFont(entry.font);
        entry.metrics.ascent = baseline;
        entry.metrics.height = static_cast<int>(std::ceil(logical.height / double(PANGO_SCALE)));
        entry.metrics.descent = std::max(0, entry.metrics.height - baseline);
        entry.metrics.x_height = std::max(1, static_cast<int>(std::lround(ink.height / double(PANGO_SCALE))));
        entry.metrics.draw_spaces = decoration != litehtml::font_decoration_none;
        if (fm) *fm = entry.metrics;
        litehtml::uint_ptr id = ++lastFont_;
        fonts_.emplace(id, std::move(entry));
        return id;
    }

    void delete_font(litehtml::uint_ptr hFont) override {
        auto it = fonts_.find(hFont);
        if (it == fonts_.end()) return;
        fonts_.erase(it);
    }

    int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont) override {
        auto it = fonts_.find(hFont);
        if (it == fonts_.end() || !text) return 0;
        FontEntry& f = it->second;
        if (std::strlen(text) >= kLongWordBytes)
            return static_cast<int>(std::ceil(longWord(text, hFont, f).x.back()));
        auto known = f.widths.find(text);
        if (known != f.widths.end()) return known->second.rounded;
        const double exact = f.advances->width(text);
        const FontEntry::Width width{static_cast<int>(std::ceil(exact)), exact == std::floor(exact)};
        f.widths.emplace(text, width);
        return width.rounded;
    }

    // A word far wider than any screen (a run with no break opportunity in it) is measured and drawn
    // in pieces cut between characters: its width is the pieces' widths summed (for text measured
    // by advances the same sum), and a frame draws only the pieces within the area drawn.
    static constexpr std::size_t kLongWordBytes = 4096;
    static constexpr std::size_t kPieceBytes = 256;
    // A run of characters joined into one cluster (letters or ideographs chained by joiners) is cut
    // where a piece reaches this many bytes, so that no text drawn is longer; no honest cluster comes
    // close.
    static constexpr std::size_t kMaxPieceBytes = 1024;
    struct LongWord {
        std::size_t fingerprint = 0;
        // Where the pieces start, in bytes and in points, each list ending with the word's end.
        std::vector<std::size_t> at;
        std::vector<double> x;
    };

    static std::size_t fingerprintOf(std::string_view text) {
        constexpr std::size_t kEdge = 64;
        return std::hash<std::string_view>{}(text.substr(0, kEdge)) ^
               (std::hash<std::string_view>{}(text.substr(text.size() - kEdge)) * 31) ^ text.size();
    }

    // Pieces start before a character that joins nothing to what precedes it: no mark, joiner or
    // variation selector, nor after a joiner.
    static bool startsPiece(const char* at, const char* before) {
        const gunichar c = g_utf8_get_char(at);
        const gunichar previous = g_utf8_get_char(before);
        return !g_unichar_ismark(c) && c != 0x200D && c != 0x200C && previous != 0x200D &&
               !(c >= 0xFE00 && c <= 0xFE0F) && !(c >= 0x1F3FB && c <= 0x1F3FF);
    }

    // Kept by the word's address (an element's text, alive with the page) and checked by its ends.
    const LongWord& longWord(const char* text, litehtml::uint_ptr hFont, FontEntry& f) {
        const std::string_view word(text);
        LongWord& kept = longWords_[{text, hFont}];
        const std::size_t fingerprint = fingerprintOf(word);
        if (!kept.at.empty() && kept.fingerprint == fingerprint && kept.at.back() == word.size()) return kept;
        kept = LongWord{};
        kept.fingerprint = fingerprint;
        const bool valid = g_utf8_validate(word.data(), static_cast<gssize>(word.size()), nullptr);
        std::size_t start = 0;
        double x = 0;
        while (start < word.size()) {
            std::size_t end = valid ? start + kPieceBytes : word.size();
            while (end < word.size() &&
                   ((static_cast<unsigned char>(word[end]) & 0xC0) == 0x80 ||
                    (end - start < kMaxPieceBytes &&
                     !startsPiece(word.data() + end, g_utf8_prev_char(word.data() + end)))))
                ++end;
            end = std::min(end, word.size());
            kept.at.push_back(start);
            kept.x.push_back(x);
            x += f.advances->width(word.substr(start, end - start));
            start = end;
        }
        kept.at.push_back(word.size());
        kept.x.push_back(x);
        return kept;
    }

    void drawLongWord(GraphicsContext& ctx, const char* text, litehtml::uint_ptr hFont, FontEntry& f,
                      const Color& color, double x, double top) {
        const LongWord& word = longWord(text, hFont, f);
        // One piece more on each side for glyphs past their advances.
        const double left = drawArea_.x() - x, right = drawArea_.x() + drawArea_.width() - x;
        std::size_t first =
            static_cast<std::size_t>(std::upper_bound(word.x.begin(), word.x.end(), left) - word.x.begin());
        first = first > 1 ? first - 2 : 0;
        const std::size_t pieces = word.at.size() - 1;
        std::size_t last =
            static_cast<std::size_t>(std::lower_bound(word.x.begin(), word.x.end(), right) - word.x.begin());
        last = std::min(pieces, last + 1);
        for (std::size_t i = first; i < last; ++i) {
            // Pieces that add no width lie on one another (invisible characters, or joiners and marks
            // without end): past the first of them each would draw on the same place again.
            if (i > first && word.x[i + 1] == word.x[i] && word.x[i] == word.x[i - 1]) continue;
            drawText(ctx, std::string(text + word.at[i], word.at[i + 1] - word.at[i]), x + word.x[i], top,
                     f.font, color);
        }
    }

    // Every text drawn goes through here: Pango shapes each whole, and a frame shapes a bounded text
    // afresh, so that a jump to a screen of small print, or of letters piling marks, never holds the frame.
    void drawText(GraphicsContext& ctx, const std::string& text, double x, double top, const Font& font,
                  const Color& color, const TextPieces& pieces = {}) {
        const std::size_t at = step_++;
        if (parted_) {
            if (at < skipFrom_) return;
            if (stoppedAt_) {
                drawnText_.deferred += text.size();
                return;
            }
        }
        if (ctx.hasTextLaidOut(text, font, pieces)) {
            if (parted_) {
                stoppedTop_ = top;
                drawnText_.deferred += text.size();
                mayTake(at, keptPerByte_ * double(text.size()));
                drawnText_.deferred -= text.size();
            }
            drawCounted(ctx, text, x, top, font, color, pieces);
            keptSinceRead_ += text.size();
            return;
        }
        const bool piles = detail::pilesMarks(text);
        // Print too small to read piles more of such text on a screen than the kept layouts hold
        // while the frame uses them all: shaped every frame, it would hold each one up.
        if (piles && !detail::keptLayoutsHaveRoom()) {
            drawnText_.leftOut += text.size();
            return;
        }
        if (parted_) {
            drawFreshPart(ctx, text, x, top, font, color, pieces, at, piles);
            return;
        }
        // What a text costs varies by more than tenfold with its script, its size and the fonts at hand
        // (a mark no font has is drawn as a box of its code), so the frame stops by the processor time it
        // took, a text not started when the dearest so far, byte for byte, says it would pass the bound;
        // the bytes of text piling marks are a hard cap beside it. Where drawing what is kept takes most
        // of the frame (a screen of small print), fresh texts still get their share; the first always
        // goes, so the screen gets further.
        const double foreseen = dearestPerByte_ * double(text.size());
        const auto passes = [&](std::chrono::nanoseconds spent, std::chrono::nanoseconds bound) {
            return double(spent.count()) + foreseen > double(bound.count());
        };
        if (freshTexts_ > 0 &&
            ((piles && piledShaped_ >= kMaxPiledMarksBytesPerFrame) ||
             (freshTextBoundByTime() && passes(threadCpuTime() - frameCpuStart_, kTextCpuPerFrame) &&
              passes(freshCpu_, kLeastFreshTextCpuPerFrame)))) {
            drawnText_.deferred += text.size();
            return;
        }
        ++freshTexts_;
        if (piles) piledShaped_ += text.size();
        const auto started = threadCpuTime();
        drawCounted(ctx, text, x, top, font, color, pieces);
        const auto took = threadCpuTime() - started;
        freshCpu_ += took;
        dearestPerByte_ = std::max(dearestPerByte_, double(took.count()) / double(text.size()));
    }

    // In a part, fresh text is timed one by one (it costs from a microsecond to milliseconds); the frame
    // stops before a text the dearest so far, byte for byte, says would pass its bound.
    void drawFreshPart(GraphicsContext& ctx, const std::string& text, double x, double top, const Font& font,
                       const Color& color, const TextPieces& pieces, std::size_t at, bool piles) {
        if (drawnSteps_ > 0 && piles && piledShaped_ >= kMaxPiledMarksBytesPerFrame) {
            stoppedAt_ = at;
            frameStopped_ = true;
            stoppedTop_ = top;
            drawnText_.deferred += text.size();
            throw PartStopped{};
        }
        stoppedTop_ = top;
        drawnText_.deferred += text.size();
        mayTake(at, dearestPerByte_ * double(text.size()), true);
        drawnText_.deferred -= text.size();
        if (piles) piledShaped_ += text.size();
        drawCounted(ctx, text, x, top, font, color, pieces);
        const auto now = threadCpuTime();
        dearestPerByte_ = std::max(dearestPerByte_, double((now - lastRead_).count()) / double(text.size()));
        lastRead_ = now;
        sinceRead_ = 0;
        keptSinceRead_ = 0;
    }

    // Whether a part's step at `at`, foreseen to cost `foreseen` nanoseconds, is drawn in this frame; if not,
    // the part stops there. The thread's processor time costs a system call (a microsecond or two on a busy
    // machine, as much as drawing a kept word), so between fresh texts it is read every few steps, or
    // sooner where the kept text's cost so far says the bound is near.
    bool mayTake(std::size_t at, double foreseen, bool readNow = false) {
        if (drawnSteps_ == 0 || !freshTextBoundByTime()) {
            if (readNow) readClock();
            ++drawnSteps_;
            ++sinceRead_;
            return true;
        }
        const double bound = double(kDrawCpuPerFrame.count());
        const double estimated =
            double((lastRead_ - frameCpuStart_).count()) + keptPerByte_ * double(keptSinceRead_);
        if (readNow || sinceRead_ >= kStepsBetweenReads || estimated + foreseen > bound * 0.8) readClock();
        if (double((lastRead_ - frameCpuStart_).count()) + foreseen > bound) {
            stoppedAt_ = at;
            frameStopped_ = true;
            throw PartStopped{};
        }
        ++drawnSteps_;
        ++sinceRead_;
        return true;
    }

    bool frameSpent(std::chrono::nanoseconds foreseen) {
        if (frameStopped_) return true;
        if (drawnSteps_ == 0 || !freshTextBoundByTime()) return false;
        readClock();
        return lastRead_ - frameCpuStart_ + foreseen >= kDrawCpuPerFrame;
    }

    // Learns what kept text costs from the steps since the last reading (mostly kept text; what else they
    // drew makes it dearer, and the bound only sooner).
    void readClock() {
        const auto now = threadCpuTime();
        if (keptSinceRead_ > 0)
            keptPerByte_ = std::max(keptPerByte_, double((now - lastRead_).count()) / double(keptSinceRead_));
        lastRead_ = now;
        sinceRead_ = 0;
        keptSinceRead_ = 0;
    }

    // Whether a step that paints something other than text is drawn (always, outside a part).
    bool paints() {
        const std::size_t at = step_++;
        if (!parted_) return true;
        if (at < skipFrom_ || stoppedAt_) return false;
        stoppedTop_ = drawArea_.y();
        return mayTake(at, 0);
    }

    void drawCounted(GraphicsContext& ctx, const std::string& text, double x, double top, const Font& font,
                     const Color& color, const TextPieces& pieces) {
        drawnText_.bytes += text.size();
        drawnText_.longest = std::max(drawnText_.longest, text.size());
        ctx.drawText(text, Point{x, top}, font, color, pieces);
    }

    // Marks (and joiners among them) in a row past this many are left out of the text laid out and
    // drawn, as Unicode's Stream-Safe Text Format (UAX #15) bounds a run of non-starters to 30. No
    // writing system comes close; a letter carrying a million marks would otherwise be shaped and drawn
    // whole each frame, every mark piled on the same place.
    static constexpr int kMaxMarksInARow = 30;

    // A text becomes words litehtml may put on separate lines. Each word is a run between two
    // places the Unicode line-breaking rules (UAX #14) let a line break, so closing punctuation stays
    // with the character before it and opening punctuation with the one after; litehtml's own split
    // makes every Han character a word and leaves the punctuation between them free to start or end a
    // line. The rules' pairs are applied around ideographs, where lines break without spaces; other
    // scripts break at spaces as before. (Pango's full analysis costs a microsecond a character.)
    void split_text(const char* text, const std::function<void(const litehtml::tchar_t*)>& on_word,
                    const std::function<void(const litehtml::tchar_t*)>& on_space) override {
        if (!text || !*text) return;
        if (!g_utf8_validate(text, -1, nullptr)) {
            litehtml::document_container::split_text(text, on_word, on_space);
            return;
        }
        std::string word;
        GUnicodeBreakType previous = G_UNICODE_BREAK_SPACE;
        for (const char* at = text; *at; at = g_utf8_next_char(at)) {
            const char c = *at;
            const gunichar ch = g_utf8_get_char(at);
            if (!g_unichar_ismark(ch) && ch != 0x200D && ch != 0x200C)
                marksInARow_ = 0;
            else if (++marksInARow_ > kMaxMarksInARow)
                continue;
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
                if (!word.empty()) on_word(word.c_str());
                word.clear();
                const char space[2] = {c, 0};
                on_space(space);
                previous = G_UNICODE_BREAK_SPACE;
                continue;
            }
            const GUnicodeBreakType type = g_unichar_break_type(ch);
            if (!word.empty() && breaksBetween(previous, type)) {
                on_word(word.c_str());
                word.clear();
            }
            word.append(at, static_cast<std::size_t>(g_utf8_next_char(at) - at));
            previous = type;
        }
        if (!word.empty()) on_word(word.c_str());
    }

    // Whether a line may break between two characters with no space between them.
    static bool breaksBetween(GUnicodeBreakType before, GUnicodeBreakType after) {
        switch (after) {
            // Closing punctuation, stops, nonstarters (small kana, the long vowel mark), quotes, glue,
            // marks and joiners never start a line.
            case G_UNICODE_BREAK_CLOSE_PUNCTUATION:
            case G_UNICODE_BREAK_CLOSE_PARENTHESIS:
            case G_UNICODE_BREAK_EXCLAMATION:
            case G_UNICODE_BREAK_INFIX_SEPARATOR:
            case G_UNICODE_BREAK_SYMBOL:
            case G_UNICODE_BREAK_NON_STARTER:
            case G_UNICODE_BREAK_CONDITIONAL_JAPANESE_STARTER:
            case G_UNICODE_BREAK_QUOTATION:
            case G_UNICODE_BREAK_NON_BREAKING_GLUE:
            case G_UNICODE_BREAK_WORD_JOINER:
            case G_UNICODE_BREAK_ZERO_WIDTH_JOINER:
            case G_UNICODE_BREAK_COMBINING_MARK:
            case G_UNICODE_BREAK_POSTFIX:
            case G_UNICODE_BREAK_EMOJI_MODIFIER:
                return false;
            default:
                break;
        }
        switch (before) {
            // Opening punctuation, quotes, glue, joiners and prefixes (currency) never end one.
            case G_UNICODE_BREAK_OPEN_PUNCTUATION:
            case G_UNICODE_BREAK_QUOTATION:
            case G_UNICODE_BREAK_NON_BREAKING_GLUE:
            case G_UNICODE_BREAK_WORD_JOINER:
            case G_UNICODE_BREAK_ZERO_WIDTH_JOINER:
            case G_UNICODE_BREAK_PREFIX:
                return false;
            default:
                break;
        }
        const auto ideographic = [](GUnicodeBreakType type) {
            return type == G_UNICODE_BREAK_IDEOGRAPHIC || type == G_UNICODE_BREAK_HANGUL_LV_SYLLABLE ||
                   type == G_UNICODE_BREAK_HANGUL_LVT_SYLLABLE || type == G_UNICODE_BREAK_EMOJI_BASE;
        };
        return ideographic(before) || ideographic(after);
    }

    // A frame starts: nothing of an earlier one waits to be drawn.
    void beginFrame(const Rect& area) {
        beginFrame();
        beginPart(area, 0, false);
    }
    void beginPart(const Rect& area, std::size_t from, bool parted) {
        run_ = Run{};
        drawArea_ = area;
        step_ = 0;
        skipFrom_ = from;
        parted_ = parted;
        stoppedAt_.reset();
        stoppedTop_ = area.y();
        picturesMet_.clear();
    }
    std::optional<std::size_t> endPart() {
        parted_ = false;
        // A part that painted nothing still walked the page to find that out (a millisecond or two on a
        // page of one long line): the frame's later parts are bound by time as after a step.
        drawnSteps_ = std::max(drawnSteps_, 1);
        return stoppedAt_;
    }
    double stoppedTop() const { return stoppedTop_; }
    void beginFrame() {
        drawnText_ = DrawnText{};
        shapedBefore_ = detail::freshlyLaidOutBytes();
        freshTexts_ = 0;
        piledShaped_ = 0;
        freshCpu_ = {};
        frameCpuStart_ = lastRead_ = threadCpuTime();
        dearestPerByte_ = 0;
        keptPerByte_ = 0;
        drawnSteps_ = sinceRead_ = 0;
        frameStopped_ = false;
        keptSinceRead_ = 0;
        // What this frame draws stays kept for the next: a frame never lets go of its own texts.
        detail::beginTextFrame();
    }

    void endFrame() {
        drawnText_.shaped = detail::freshlyLaidOutBytes() - shapedBefore_;
        detail::endTextFrame();
    }

    const DrawnText& drawnText() const { return drawnText_; }

    // Words waiting to be drawn as one text.
    struct Run {
        GraphicsContext* context = nullptr;
        litehtml::uint_ptr font = 0;
        Color color;
        std::string text;
        double x = 0, top = 0;
        int end = 0;
        // Where each word after the first begins, for words of printable ASCII.
        TextPieces pieces;
        bool plain = false;
    };

    static bool isPlainAscii(const char* text) {
        for (; *text; ++text)
            if (*text < 0x20 || *text > 0x7e) return false;
        return true;
    }

    // Before anything else is drawn, and at the end of a frame.
    void flushRun() {
        if (!run_.context) return;
        Run run = std::move(run_);
        run_ = Run{};
        auto it = fonts_.find(run.font);
        if (it == fonts_.end()) return;
        clipped(*run.context, [&] {
            drawText(*run.context, run.text, run.x, run.top, it->second.font, run.color, run.pieces);
        });
    }

    void draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr hFont,
                   litehtml::web_color color, const litehtml::position& pos) override {
        auto it = fonts_.find(hFont);
        if (it == fonts_.end() || !text || !*text) return;
        auto& ctx = context(hdc);
        FontEntry& f = it->second;
        Color c = colorOf(color);
        double top = pos.bottom() - f.metrics.height;
        const bool decorated =
            f.decoration & (litehtml::font_decoration_underline | litehtml::font_decoration_linethrough |
                            litehtml::font_decoration_overline);
        const std::size_t length = std::strlen(text);
        const bool isLong = length >= kLongWordBytes;
        // Words side by side on a line are drawn as one text, shaped once instead of word by word: words
        // of printable ASCII (left to right, nothing joining across them) with each word's glyphs placed
        // where the page put it; ideographs (each a word of its own) where their advances are whole
        // points, so the glyphs land where they would one by one.
        const bool sameLine =
            run_.context == &ctx && run_.font == hFont && run_.top == top && run_.color == c;
        if (!decorated && !isLong && isPlainAscii(text)) {
            if (sameLine && run_.plain && pos.x >= run_.end && run_.text.size() + length < kLongWordBytes) {
                if (pos.x > run_.end) run_.text += ' ';
                run_.pieces.push_back({run_.text.size(), double(pos.x) - run_.x});
                run_.text += text;
                run_.end = pos.x + pos.width;
                return;
            }
            flushRun();
            run_ = Run{&ctx, hFont, c, text, double(pos.x), top, pos.x + pos.width, {}, true};
            return;
        }
        auto known = decorated || isLong ? f.widths.end() : f.widths.find(text);
        if (known != f.widths.end() && known->second.whole) {
            if (sameLine && !run_.plain && run_.end == pos.x) {
                run_.text += text;
                run_.end += known->second.rounded;
                return;
            }
            flushRun();
            run_ = Run{&ctx, hFont, c, text, double(pos.x), top, pos.x + known->second.rounded, {}, false};
            return;
        }
        flushRun();
        clipped(ctx, [&] {
            if (isLong)
                drawLongWord(ctx, text, hFont, f, c, double(pos.x), top);
            else
                drawText(ctx, text, double(pos.x), top, f.font, c);
            if (decorated && paints()) {
                double baseline = top + f.metrics.ascent;
                double thickness = std::max(1.0, f.font.pointSize / 14);
                ctx.setFillColor(c);
                double w = text_width(text, hFont);
                if (f.decoration & litehtml::font_decoration_underline)
                    ctx.fillRect({double(pos.x), baseline + thickness, w, thickness});
                if (f.decoration & litehtml::font_decoration_linethrough)
                    ctx.fillRect({double(pos.x), baseline - f.metrics.x_height / 2.0, w, thickness});
                if (f.decoration & litehtml::font_decoration_overline)
                    ctx.fillRect({double(pos.x), top, w, thickness});
            }
        });
    }

    int pt_to_px(int pt) const override { return pt * 96 / 72; }
    int get_default_font_size() const override { return 16; }
    const litehtml::tchar_t* get_default_font_name() const override { return "sans-serif"; }

    void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override {
        flushRun();
        if (!paints()) return;
        auto& ctx = context(hdc);
        Rect r = rectOf(marker.pos);
        clipped(ctx, [&] {
            if (!marker.image.empty()) {
                if (auto image = imageFor(marker.image.c_str(), marker.baseurl)) {
                    ctx.drawImage(*image, r);
                    return;
                }
            }
            ctx.setFillColor(colorOf(marker.color));
            ctx.setStrokeColor(colorOf(marker.color));
            switch (marker.marker_type) {
                case litehtml::list_style_type_circle:
                    ctx.setLineWidth(1);
                    ctx.strokeEllipse(r);
                    break;
                case litehtml::list_style_type_square:
                    ctx.fillRect(r);
                    break;
                case litehtml::list_style_type_none:
                    break;
                default:
                    ctx.fillEllipse(r);
                    break;
            }
        });
    }

    // ---- images
    void load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, bool) override {
        auto url = resolve(src, baseurl);
        if (!url) return;
        if (requestedImages_.insert(url->absoluteString()).second) imageRequests.push_back(*url);
    }

    void get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl,
                        litehtml::size& sz) override {
        sz.width = sz.height = 0;
        // A picture takes its room from the size its head declares, before and after it is decoded.
        if (auto url = resolve(src, baseurl); url && sizes.contains(url->absoluteString())) {
            const Size size = sizes.at(url->absoluteString());
            sz.width = static_cast<int>(std::lround(size.width));
            sz.height = static_cast<int>(std::lround(size.height));
        } else if (auto image = imageFor(src, baseurl)) {
            sz.width = static_cast<int>(std::lround(image->size().width));
            sz.height = static_cast<int>(std::lround(image->size().height));
        }
    }

    ImagePtr imageFor(const char* src, const char* baseurl) const {
        auto url = resolve(src, baseurl);
        if (!url) return nullptr;
        if (parted_) picturesMet_.insert(url->absoluteString());
        auto it = images.find(url->absoluteString());
        return it == images.end() ? nullptr : it->second;
    }

    // ---- boxes
    void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override {
        flushRun();
        if (!paints()) return;
        auto& ctx = context(hdc);
        clipped(ctx, [&] {
            const Saved saved(ctx);
            Rect box = rectOf(bg.clip_box);
            const auto& radius = bg.border_radius;
            if (radius.top_left_x > 0 || radius.top_right_x > 0 || radius.bottom_left_x > 0 ||
                radius.bottom_right_x > 0) {
                double r = std::min({double(std::max({radius.top_left_x, radius.top_right_x,
                                                      radius.bottom_left_x, radius.bottom_right_x})),
                                     box.width() / 2, box.height() / 2});
                ctx.clipToPath(BezierPath::roundedRect(box, r));
            } else {
                ctx.clipToRect(box);
            }
            if (bg.color.alpha > 0) {
                ctx.setFillColor(colorOf(bg.color));
                ctx.fillRect(box);
            }
            if (!bg.image.empty()) drawBackgroundImage(ctx, bg, box);
        });
    }

    void drawBackgroundImage(GraphicsContext& ctx, const litehtml::background_paint& bg, const Rect& box) {
        auto image = imageFor(bg.image.c_str(), bg.baseurl.c_str());
        if (!image) return;
        double w = bg.image_size.width > 0 ? bg.image_size.width : image->size().width;
        double h = bg.image_size.height > 0 ? bg.image_size.height : image->size().height;
        if (w < 1 || h < 1) return;
        double x0 = bg.position_x, y0 = bg.position_y;
        bool repeatX = bg.repeat == litehtml::background_repeat_repeat ||
                       bg.repeat == litehtml::background_repeat_repeat_x;
        bool repeatY = bg.repeat == litehtml::background_repeat_repeat ||
                       bg.repeat == litehtml::background_repeat_repeat_y;
        double startX = x0, startY = y0;
        if (repeatX) startX = x0 - std::ceil((x0 - box.x()) / w) * w;
        if (repeatY) startY = y0 - std::ceil((y0 - box.y()) / h) * h;
        double endX = repeatX ? box.x() + box.width() : startX + w;
        double endY = repeatY ? box.y() + box.height() : startY + h;
        // A tiny tile over a large box would mean millions of draws; such a background is stretched.
        if ((endX - startX) / w * ((endY - startY) / h) > 4096) {
            ctx.drawImage(*image, Rect{startX, startY, endX - startX, endY - startY});
            return;
        }
        for (double y = startY; y < endY; y += h)
            for (double x = startX; x < endX; x += w) ctx.drawImage(*image, Rect{x, y, w, h});
    }

    void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders,
                      const litehtml::position& drawPos, bool) override {
        flushRun();
        if (!paints()) return;
        auto& ctx = context(hdc);
        Rect r = rectOf(drawPos);
        auto visible = [](const litehtml::border& b) {
            return b.width > 0 && b.style != litehtml::border_style_none &&
                   b.style != litehtml::border_style_hidden;
        };
        clipped(ctx, [&] {
            const auto& rad = borders.radius;
            int radius = std::max({rad.top_left_x, rad.top_right_x, rad.bottom_left_x, rad.bottom_right_x});
            const auto& t = borders.top;
            bool uniform = visible(t) && t.width == borders.left.width && t.width == borders.right.width &&
                           t.width == borders.bottom.width && visible(borders.left) &&
                           visible(borders.right) && visible(borders.bottom);
            if (uniform && radius > 0) {
                double inset = t.width / 2.0;
                Rect inner{r.x() + inset, r.y() + inset, r.width() - t.width, r.height() - t.width};
                ctx.setStrokeColor(colorOf(t.color));
                ctx.setLineWidth(t.width);
                ctx.strokePath(BezierPath::roundedRect(inner, std::max(0.0, radius - inset)));
                return;
            }
            auto side = [&](const litehtml::border& b, Rect area) {
                if (!visible(b)) return;
                ctx.setFillColor(colorOf(b.color));
                ctx.fillRect(area);
            };
            side(borders.top, {r.x(), r.y(), r.width(), double(borders.top.width)});
            side(borders.bottom,
                 {r.x(), r.y() + r.height() - borders.bottom.width, r.width(), double(borders.bottom.width)});
            side(borders.left, {r.x(), r.y(), double(borders.left.width), r.height()});
            side(borders.right,
                 {r.x() + r.width() - borders.right.width, r.y(), double(borders.right.width), r.height()});
        });
    }

    // ---- the page
    void set_caption(const litehtml::tchar_t* caption) override { title = caption ? caption : ""; }
    void set_base_url(const litehtml::tchar_t* baseUrl) override {
        if (!baseUrl) return;
        std::optional<Url> resolved = base_ ? Url::resolve(baseUrl, *base_) : Url::parse(baseUrl);
        if (resolved) base_ = resolved;
    }
    void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
    void on_anchor_click(const litehtml::tchar_t*, const litehtml::element::ptr&) override {}
    void set_cursor(const litehtml::tchar_t*) override {}

    void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override {
        if (text.empty()) return;
        if (tt == litehtml::text_transform_uppercase || tt == litehtml::text_transform_lowercase) {
            gchar* changed = tt == litehtml::text_transform_uppercase
                                 ? g_utf8_strup(text.c_str(), static_cast<gssize>(text.size()))
                                 : g_utf8_strdown(text.c_str(), static_cast<gssize>(text.size()));
            if (changed) {
                text = changed;
                g_free(changed);
            }
        } else if (tt == litehtml::text_transform_capitalize) {
            if (text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
        }
    }

    void import_css(litehtml::tstring& text, const litehtml::tstring& url,
                    litehtml::tstring& baseurl) override {
        // litehtml hands an @import's string with its quotes.
        std::string_view address = url;
        if (address.size() >= 2 && (address.front() == '"' || address.front() == '\'') &&
            address.back() == address.front())
            address = address.substr(1, address.size() - 2);
        auto resolved = resolve(std::string(address).c_str(), baseurl.c_str());
        if (!resolved) return;
        if (linkImport_) styleSources.push_back({true, resolved->absoluteString()});
        // litehtml parses a sheet as soon as it is handed, its @imports first, so the sheets being
        // parsed are the importer and those it was handed by.
        const std::string importer = baseurl;
        while (!importing_.empty() && importing_.back() != importer) importing_.pop_back();
        auto it = styleSheets.find(resolved->absoluteString());
        if (it != styleSheets.end()) {
            if (importing_.size() >= std::size_t(kMaxStyleSheetNesting)) return;
            if (!takeSheetText(it->second)) {
                leaveOut(*resolved);
                return;
            }
            text = it->second;
            // Addresses inside the sheet resolve against the sheet itself.
            baseurl = resolved->absoluteString();
            importing_.push_back(baseurl);
        } else if (requestedSheets_.insert(resolved->absoluteString()).second) {
            missingStyleSheets.push_back(*resolved);
        }
    }

    // Before litehtml matches the page's parsed sheets: the selectors whose matching would take more
    // than the page allows are left out, then, in the page's order, each sheet whose records of matches
    // pass the total.
    void checkSheet(litehtml::element& root, const litehtml::css& sheet) {
        if (sheet.selectors().empty()) return;
        PageNodes page(root);
        std::vector<litehtml::css_selector*> selectors;
        for (const auto& selector : sheet.selectors()) selectors.push_back(selector.get());
        std::sort(selectors.begin(), selectors.end(),
                  [](auto* a, auto* b) { return a->m_order < b->m_order; });
        const std::uint64_t most = kMaxSelectorAttempts + kSelectorAttemptsPerElement * page.elements();
        std::uint64_t room = kMaxSelectorAttemptsPerPage + kPageSelectorAttemptsPerElement * page.elements();
        std::vector<std::string> costly;
        std::size_t costlyCount = 0;
        // Each sheet's selectors carry its address.
        struct Sheet {
            std::string address;
            std::size_t matches = 0;
            std::vector<litehtml::css_selector*> selectors;
        };
        std::vector<Sheet> sheets;
        std::unordered_map<std::string, std::size_t> sheetAt;
        // Counting a selector walks the page once a compound; the walks of those found past the room are
        // paid from a room of their own as large, so that counting never costs more than what it bounds.
        std::uint64_t countRoom = room;
        for (auto* selector : selectors) {
            // Past the room left, a selector tried on any element is left out without a count over the page.
            const std::uint64_t bound = std::min(most, room);
            const std::uint64_t countCost = page.countCost(*selector);
            const bool past = page.leastWork(*selector) > bound || countCost > countRoom;
            if (!past) ++styleWork.selectorsCounted;
            const SelectorWork work = past ? SelectorWork{bound + 1, 0} : page.work(*selector);
            if (work.attempts > bound) {
                // Left out, it takes nothing from the room of those after it.
                if (!past) countRoom -= countCost;
                ++styleWork.selectorsLeftOut;
                constexpr std::size_t kNamed = 10;
                if (costly.size() < kNamed) costly.push_back(log::excerpt(selectorText(*selector), 80));
                ++costlyCount;
                leaveOutSelector(*selector);
                continue;
            }
            room -= work.attempts;
            // One that matches no element, whatever the state, fails at one comparison instead of litehtml's
            // walk over ancestors or siblings.
            if (work.matches == 0 && !work.placed) leaveOutSelector(*selector);
            auto [at, added] = sheetAt.try_emplace(selector->m_baseurl, sheets.size());
            if (added) sheets.push_back({selector->m_baseurl, 0, {}});
            sheets[at->second].matches += work.matches;
            sheets[at->second].selectors.push_back(selector);
        }
        if (costlyCount > 0) {
            std::string names;
            for (const auto& name : costly) names += (names.empty() ? "" : ", ") + name;
            if (costlyCount > costly.size())
                names += fmt::format(" and {} more", costlyCount - costly.size());
            LOG_WARN("web page style selectors left out for the work their matching takes: {}", names);
        }
        std::size_t matches = 0;
        for (const Sheet& one : sheets) {
            if (one.matches <= kMaxStyleSheetMatches - matches) {
                matches += one.matches;
                continue;
            }
            for (auto* selector : one.selectors) leaveOutSelector(*selector);
            if (auto url = Url::parse(one.address))
                leaveOut(*url);
            else
                LOG_WARN("web page style elements left out for the elements they match");
        }
    }

    void set_clip(const litehtml::position& pos, const litehtml::border_radiuses&, bool, bool) override {
        flushRun();
        clips_.push_back(rectOf(pos));
    }
    void del_clip() override {
        flushRun();
        if (!clips_.empty()) clips_.pop_back();
    }

    void get_client_rect(litehtml::position& client) const override {
        client =
            litehtml::position(0, 0, static_cast<int>(viewport.width), static_cast<int>(viewport.height));
    }

    // Boxes litehtml makes of its own kind draw as litehtml draws them; the others draw near the clip
    // only. All take sheets through their index (style and script elements hold text alone).
    std::shared_ptr<litehtml::element> create_element(
        const litehtml::tchar_t* tag, const litehtml::string_map&,
        const std::shared_ptr<litehtml::document>& doc) override {
        const std::string_view name = tag ? tag : "";
        if (name == "html") return std::make_shared<DrawnNearClip<Styled<litehtml::html_tag>>>(doc, &layouts);
        if (name == "p") return std::make_shared<DrawnNearClip<Styled<litehtml::el_para>>>(doc, &layouts);
        if (name == "div") return std::make_shared<DrawnNearClip<Styled<litehtml::el_div>>>(doc, &layouts);
        if (name == "body") return std::make_shared<DrawnNearClip<Styled<litehtml::el_body>>>(doc, &layouts);
        if (name == "td" || name == "th")
            return std::make_shared<DrawnNearClip<Styled<litehtml::el_td>>>(doc, &layouts);
        if (name == "a") return std::make_shared<DrawnNearClip<Styled<litehtml::el_anchor>>>(doc, &layouts);
        if (name == "font") return std::make_shared<DrawnNearClip<Styled<litehtml::el_font>>>(doc, &layouts);
        if (name == "br") return std::make_shared<Styled<litehtml::el_break>>(doc);
        if (name == "img") return std::make_shared<Styled<litehtml::el_image>>(doc);
        if (name == "table") return std::make_shared<Styled<litehtml::el_table>>(doc);
        if (name == "tr") return std::make_shared<Styled<litehtml::el_tr>>(doc);
        if (name == "link") return std::make_shared<LinkElement>(doc);
        if (name == "style") return std::make_shared<StyleElement>(doc);
        if (name == "title") return std::make_shared<Styled<litehtml::el_title>>(doc);
        if (name == "base") return std::make_shared<Styled<litehtml::el_base>>(doc);
        if (name == "li") return std::make_shared<Styled<litehtml::html_tag>>(doc);
        if (name.empty() || name == "script") return nullptr;
        return std::make_shared<DrawnNearClip<Styled<litehtml::html_tag>>>(doc, &layouts);
    }

    void get_media_features(litehtml::media_features& media) const override {
        media.type = litehtml::media_type_screen;
        media.width = media.device_width = static_cast<int>(viewport.width);
        media.height = media.device_height = static_cast<int>(viewport.height);
        media.color = 8;
        media.color_index = 256;
        media.monochrome = 0;
        media.resolution = 96;
    }

    void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override {
        language = "zh";
        culture = "CN";
    }

    GraphicsContext& context(litehtml::uint_ptr hdc) { return *reinterpret_cast<GraphicsContext*>(hdc); }

    // A part that stops unwinds out of litehtml's walk: the rest of it would cost as much as drawing it.
    struct Saved {
        explicit Saved(GraphicsContext& c) : context(c) { context.save(); }
        ~Saved() { context.restore(); }
        Saved(const Saved&) = delete;
        Saved& operator=(const Saved&) = delete;
        GraphicsContext& context;
    };
    struct PartStopped {};

    template <class F>
    void clipped(GraphicsContext& ctx, F&& draw) {
        if (clips_.empty()) {
            draw();
            return;
        }
        const Saved saved(ctx);
        for (const auto& clip : clips_) ctx.clipToRect(clip);
        draw();
    }

    // The page's sheets in its order as litehtml takes them.
    std::vector<Outline::StyleSource> styleSources;
    StyleWork styleWork;
    void recordingLinkImport(bool recording) { linkImport_ = recording; }

    Styling* beginStyling(const litehtml::css& sheet) {
        styling_ = std::make_unique<Styling>();
        styling_->index = std::make_unique<SelectorIndex>(sheet);
        styling_->work = &styleWork;
        stylingNow = styling_.get();
        return styling_.get();
    }
    void endStyling() {
        stylingNow = nullptr;
        styling_.reset();
    }

    // Whether a sheet's text, linked, imported or in a style element, fits in what the page's sheets may
    // hand litehtml, in the page's order; taken when it does.
    bool takeSheetText(std::string_view text) {
        const std::size_t pieces = styleSheetPieces(text);
        if (text.size() > kMaxStyleSheetBytes - sheetBytes_ || pieces > kMaxStyleSheetPieces - sheetPieces_)
            return false;
        sheetBytes_ += text.size();
        sheetPieces_ += pieces;
        return true;
    }

    void leaveOut(const Url& sheet) {
        if (leftOutSheets_.insert(sheet.absoluteString()).second) leftOutStyleSheets.push_back(sheet);
    }

    void setBase(std::optional<Url> base) { base_ = std::move(base); }
    const std::optional<Url>& base() const { return base_; }

    std::shared_ptr<litehtml::document> document;
    std::map<std::string, std::string> styleSheets;
    std::vector<Url> missingStyleSheets;
    std::vector<Url> leftOutStyleSheets;
    std::vector<Url> imageRequests;
    std::map<std::string, ImagePtr> images;
    std::map<std::string, Size> sizes;
    std::string title;
    Size viewport{320, 480};
    int laidOutWidth = -1;
    // Counts layouts: what boxes keep of one is stale after the next.
    int layouts = 0;

private:
    std::optional<Url> base_;
    std::unordered_map<litehtml::uint_ptr, FontEntry> fonts_;
    litehtml::uint_ptr lastFont_ = 0;
    std::set<std::string> requestedImages_, requestedSheets_;
    // What the sheets handed so far hold, and the sheets being parsed, outermost first.
    std::size_t sheetBytes_ = 0, sheetPieces_ = 0;
    std::set<std::string> leftOutSheets_;
    std::vector<std::string> importing_;
    std::unique_ptr<Styling> styling_;
    bool linkImport_ = false;
    std::vector<Rect> clips_;
    Run run_;
    std::map<std::pair<const char*, litehtml::uint_ptr>, LongWord> longWords_;

    // The area of the frame being drawn, in the document's coordinates.
    Rect drawArea_;
    DrawnText drawnText_;
    std::size_t shapedBefore_ = 0;
    // Texts shaped afresh in this frame, the bytes of those piling marks, and this thread's processor
    // time drawing them.
    int freshTexts_ = 0;
    std::size_t piledShaped_ = 0;
    std::chrono::nanoseconds freshCpu_{};
    // The thread's processor time when the frame began.
    std::chrono::nanoseconds frameCpuStart_{};
    // The most processor time one of them took per byte, in nanoseconds.
    double dearestPerByte_ = 0;
    // Marks in a row so far, across the page's texts in order (a run may go on in the next element).
    int marksInARow_ = 0;

    // The part being drawn: its steps so far, the first it draws, where it stopped; and the frame's steps
    // drawn, the reading of the clock and the steps and bytes of kept text since, and what kept text cost.
    static constexpr int kStepsBetweenReads = 32;
    std::size_t step_ = 0, skipFrom_ = 0;
    bool parted_ = false;
    std::optional<std::size_t> stoppedAt_;
    double stoppedTop_ = 0;
    int drawnSteps_ = 0, sinceRead_ = 0;
    // Whether a part of this frame stopped at its bound.
    bool frameStopped_ = false;
    std::size_t keptSinceRead_ = 0;
    std::chrono::nanoseconds lastRead_{};
    double keptPerByte_ = 0;

public:
    // The pictures the part met, and those given or let go since the owner last asked.
    mutable std::set<std::string> picturesMet_;
    WebDocument::Changes changes;
};

namespace {

WebDocument::Container* containerOf(const litehtml::element& element) {
    auto doc = element.get_document();
    return doc ? static_cast<WebDocument::Container*>(doc->container()) : nullptr;
}

}  // namespace

void checkStyleSheet(litehtml::element& root, const litehtml::css& sheet) {
    if (auto* container = containerOf(root)) container->checkSheet(root, sheet);
}

void recordStyleText(litehtml::element& element, std::string text) {
    if (auto* container = containerOf(element)) container->styleSources.push_back({false, std::move(text)});
}

bool takeStyleText(litehtml::element& element, std::string_view text) {
    auto* container = containerOf(element);
    return container && container->takeSheetText(text);
}

void recordingLinkImport(litehtml::element& element, bool recording) {
    if (auto* container = containerOf(element)) container->recordingLinkImport(recording);
}

Styling* beginStyling(litehtml::element& root, const litehtml::css& sheet) {
    auto* container = containerOf(root);
    return container ? container->beginStyling(sheet) : nullptr;
}

void endStyling(litehtml::element& root) {
    if (auto* container = containerOf(root)) container->endStyling();
}

namespace {

std::uint64_t builtPages = 0;

void takeStyleSheets(WebDocument::Container& c, const std::map<std::string, std::string>& styleSheets) {
    for (const auto& [url, css] : styleSheets) {
        if (styleSheetIsSafe(css)) {
            c.styleSheets[url] = markAttributeTests(css);
        } else {
            LOG_WARN("style sheet has a selector longer than {} characters; ignored", kMaxSelectorLength);
            c.styleSheets[url] = std::string();
        }
    }
}

}  // namespace

WebDocument::WebDocument() : container_(std::make_unique<Container>()) {}

WebDocument::StyleWork WebDocument::styleWork() const {
    return container_->styleWork;
}

std::uint64_t WebDocument::pagesBuilt() {
    return builtPages;
}

std::vector<Url> WebDocument::missingStyleSheetsWith(
    const std::map<std::string, std::string>& styleSheets) const {
    return missingStyleSheetsOf(container_->styleSources, container_->base(), styleSheets);
}

std::vector<Url> WebDocument::missingStyleSheetsOf(const Outline& outline,
                                                   const std::map<std::string, std::string>& styleSheets) {
    return missingStyleSheetsOf(outline.styleSources, outline.base, styleSheets);
}

std::vector<Url> WebDocument::missingStyleSheetsOf(const std::vector<Outline::StyleSource>& sources,
                                                   const std::optional<Url>& base,
                                                   const std::map<std::string, std::string>& styleSheets) {
    Container c;
    c.setBase(base);
    takeStyleSheets(c, styleSheets);
    std::vector<std::pair<std::string, std::string>> texts;
    for (const auto& source : sources) {
        if (!source.link) {
            if (c.takeSheetText(source.text)) texts.emplace_back(source.text, std::string());
            continue;
        }
        std::string text, baseurl;
        c.import_css(text, source.text, baseurl);
        if (!text.empty()) texts.emplace_back(std::move(text), std::move(baseurl));
    }
    try {
        auto scratch = litehtml::document::createFromUTF8("", &c, &sharedContext());
        litehtml::css sheets;
        for (const auto& [text, baseurl] : texts)
            sheets.parse_stylesheet(text.c_str(), baseurl.c_str(), scratch, nullptr);
    } catch (const std::exception& e) {
        LOG_WARN("web page style sheets could not be read: {}", e.what());
    }
    return c.missingStyleSheets;
}

WebDocument::Outline WebDocument::outline(std::string_view html, const std::optional<Url>& base) {
    Container c;
    c.setBase(base);
    Outline outline;
    for (HeadElement& element : headElementsOf(html)) {
        switch (element.kind) {
            case HeadElement::Base:
                c.set_base_url(element.text.c_str());
                break;
            case HeadElement::StyleLink: {
                std::string ignored, baseurl;
                c.recordingLinkImport(true);
                c.import_css(ignored, element.text, baseurl);
                c.recordingLinkImport(false);
                break;
            }
            case HeadElement::StyleText:
                c.styleSources.push_back({false, std::move(element.text)});
                break;
            case HeadElement::Title:
                outline.title = std::move(element.text);
                break;
        }
    }
    outline.styleSources = std::move(c.styleSources);
    outline.base = c.base();
    return outline;
}

WebDocument::~WebDocument() {
    // The masks of text piling marks that its frames kept.
    detail::releaseKeptInk();
}

std::unique_ptr<WebDocument> WebDocument::build(std::string_view html, const std::optional<Url>& base,
                                                const std::map<std::string, std::string>& styleSheets) {
    std::unique_ptr<WebDocument> doc(new WebDocument());
    Container& c = *doc->container_;
    c.setBase(base);
    takeStyleSheets(c, styleSheets);
    ++builtPages;
    const std::string text = pageAsParsed(html, true);
    // Library exceptions stop here: a page litehtml cannot take shows nothing.
    try {
        c.document = litehtml::document::createFromUTF8(text.c_str(), &c, &sharedContext());
    } catch (const std::exception& e) {
        LOG_WARN("web page could not be built: {}", e.what());
        c.document.reset();
    }
    return doc;
}

const std::vector<Url>& WebDocument::missingStyleSheets() const {
    return container_->missingStyleSheets;
}

const std::vector<Url>& WebDocument::leftOutStyleSheets() const {
    return container_->leftOutStyleSheets;
}

const std::vector<Url>& WebDocument::imageRequests() const {
    return container_->imageRequests;
}

void WebDocument::setImage(const Url& url, ImagePtr image) {
    const std::string key = url.absoluteString();
    // A picture in the room its declared size took needs no new layout.
    if (!image || !container_->sizes.contains(key)) {
        container_->sizes.erase(key);
        container_->laidOutWidth = -1;
    }
    container_->images[key] = std::move(image);
    container_->changes.pictures.push_back(key);
}

void WebDocument::setImageSize(const Url& url, Size size) {
    container_->sizes[url.absoluteString()] = size;
    container_->laidOutWidth = -1;
}

ImagePtr WebDocument::image(const Url& url) const {
    auto it = container_->images.find(url.absoluteString());
    return it == container_->images.end() ? nullptr : it->second;
}

void WebDocument::releaseImage(const Url& url) {
    if (container_->images.erase(url.absoluteString()) > 0)
        container_->changes.pictures.push_back(url.absoluteString());
}

std::map<std::string, std::vector<Rect>> WebDocument::laidOutImageBoxes() const {
    const Container& c = *container_;
    std::map<std::string, std::vector<Rect>> boxes;
    if (!c.document || !c.document->root() || c.laidOutWidth < 0) return boxes;
    auto walk = [&](auto&& self, const litehtml::element::ptr& el) -> void {
        if (!el || el->get_display() == litehtml::display_none) return;
        const char* tag = el->get_tagName();
        if (tag && std::strcmp(tag, "img") == 0) {
            if (auto src = c.resolve(el->get_attr("src"), nullptr)) {
                const litehtml::position box = el->get_placement();
                boxes[src->absoluteString()].push_back(Rect{double(box.x), double(box.y),
                                                            double(std::max(box.width, 0)),
                                                            double(std::max(box.height, 0))});
            }
        }
        for (std::size_t i = 0; i < el->get_children_count(); ++i)
            self(self, el->get_child(static_cast<int>(i)));
    };
    walk(walk, c.document->root());
    return boxes;
}

void WebDocument::layout(double width, double viewportHeight) {
    Container& c = *container_;
    if (!c.document) return;
    int w = std::max(1, static_cast<int>(std::floor(width)));
    c.viewport = {double(w), std::max(1.0, viewportHeight)};
    if (c.laidOutWidth == w) return;
    try {
        c.document->render(w);
        c.laidOutWidth = w;
        ++c.layouts;
        c.changes.all = true;
    } catch (const std::exception& e) {
        LOG_WARN("web page could not be laid out: {}", e.what());
        c.document.reset();
    }
}

Size WebDocument::contentSize() const {
    const Container& c = *container_;
    if (!c.document) return {0, 0};
    return {double(std::max(c.document->width(), 0)), double(std::max(c.document->height(), 0))};
}

void WebDocument::draw(GraphicsContext& context, const Rect& clip) {
    Container& c = *container_;
    if (!c.document || c.laidOutWidth < 0) return;
    litehtml::position area(static_cast<int>(std::floor(clip.x())), static_cast<int>(std::floor(clip.y())),
                            static_cast<int>(std::ceil(clip.width())) + 1,
                            static_cast<int>(std::ceil(clip.height())) + 1);
    c.beginFrame(clip);
    try {
        c.document->draw(reinterpret_cast<litehtml::uint_ptr>(&context), 0, 0, &area);
        c.flushRun();
        c.endFrame();
    } catch (const std::exception& e) {
        c.endFrame();
        LOG_WARN("web page could not be drawn: {}", e.what());
    }
}

void WebDocument::beginFrame() {
    container_->beginFrame();
}

WebDocument::Part WebDocument::drawPart(GraphicsContext& context, const Rect& clip, std::size_t from) {
    Container& c = *container_;
    Part part;
    if (!c.document || c.laidOutWidth < 0) return part;
    litehtml::position area(static_cast<int>(std::floor(clip.x())), static_cast<int>(std::floor(clip.y())),
                            static_cast<int>(std::ceil(clip.width())) + 1,
                            static_cast<int>(std::ceil(clip.height())) + 1);
    c.beginPart(clip, from, true);
    try {
        c.document->draw(reinterpret_cast<litehtml::uint_ptr>(&context), 0, 0, &area);
        c.flushRun();
    } catch (const Container::PartStopped&) {
    } catch (const std::exception& e) {
        LOG_WARN("web page could not be drawn: {}", e.what());
    }
    part.stoppedAt = c.endPart();
    part.stoppedTop = c.stoppedTop();
    part.pictures.assign(c.picturesMet_.begin(), c.picturesMet_.end());
    return part;
}

bool WebDocument::frameSpent(std::chrono::nanoseconds foreseen) {
    return container_->frameSpent(foreseen);
}

void WebDocument::endFrame() {
    container_->endFrame();
}

WebDocument::Changes WebDocument::takeChanges() {
    return std::exchange(container_->changes, Changes{});
}

void WebDocument::boundFreshTextByTime(bool byTime) {
    freshTextByTime.store(byTime, std::memory_order_relaxed);
}

WebDocument::DrawnText WebDocument::drawnText() const {
    return container_->drawnText();
}

const std::string& WebDocument::title() const {
    return container_->title;
}

std::optional<Url> WebDocument::baseUrl() const {
    return container_->base();
}

std::string WebDocument::laidOutText() const {
    const Container& c = *container_;
    std::string out;
    bool pendingSpace = false;
    auto walk = [&](auto&& self, const litehtml::element::ptr& el) -> void {
        if (!el || el->get_display() == litehtml::display_none) return;
        if (dynamic_cast<litehtml::el_space*>(el.get())) {
            pendingSpace = true;
            return;
        }
        if (dynamic_cast<litehtml::el_text*>(el.get())) {
            litehtml::tstring text;
            el->get_text(text);
            for (char ch : text) {
                if (ch == ' ' || ch == '\n' || ch == '\t' || ch == '\r') {
                    pendingSpace = true;
                } else {
                    if (pendingSpace && !out.empty()) out += ' ';
                    pendingSpace = false;
                    out += ch;
                }
            }
            return;
        }
        bool block = el->get_display() != litehtml::display_inline;
        if (block) pendingSpace = true;
        for (std::size_t i = 0; i < el->get_children_count(); ++i)
            self(self, el->get_child(static_cast<int>(i)));
        if (block) pendingSpace = true;
    };
    if (c.document) walk(walk, c.document->root());
    return out;
}

std::vector<std::string> WebDocument::laidOutLines() const {
    const Container& c = *container_;
    std::vector<std::string> lines;
    if (!c.document || !c.document->root() || c.laidOutWidth < 0) return lines;
    litehtml::position last;
    bool pendingSpace = false;
    auto walk = [&](auto&& self, const litehtml::element::ptr& el) -> void {
        if (!el || el->get_display() == litehtml::display_none) return;
        if (dynamic_cast<litehtml::el_space*>(el.get())) {
            pendingSpace = true;
            return;
        }
        if (dynamic_cast<litehtml::el_text*>(el.get())) {
            const litehtml::position box = el->get_placement();
            litehtml::tstring text;
            el->get_text(text);
            // A word wholly below the last one, or left of it, is on a line of its own.
            if (lines.empty() || box.y >= last.bottom() || box.x < last.x) {
                lines.emplace_back();
            } else if (pendingSpace) {
                lines.back() += ' ';
            }
            lines.back() += text;
            last = box;
            pendingSpace = false;
            return;
        }
        for (std::size_t i = 0; i < el->get_children_count(); ++i)
            self(self, el->get_child(static_cast<int>(i)));
    };
    walk(walk, c.document->root());
    return lines;
}

std::optional<std::string> WebDocument::linkAtPoint(Point point) const {
    const Container& c = *container_;
    if (!c.document || !c.document->root() || c.laidOutWidth < 0) return std::nullopt;
    int x = static_cast<int>(std::floor(point.x)), y = static_cast<int>(std::floor(point.y));
    for (auto el = c.document->root()->get_element_by_point(x, y, x, y); el; el = el->parent()) {
        const char* tag = el->get_tagName();
        if (tag && std::strcmp(tag, "a") == 0) {
            const char* href = el->get_attr("href");
            if (!href) return std::nullopt;
            if (auto url = c.resolve(href, nullptr)) return url->writtenString();
            return std::string(href);
        }
    }
    return std::nullopt;
}

}  // namespace plat
