/*
 * Turns string keys into display text through one in-memory table read from a strings file. The
 * first lookup loads the table under the mutex, later lookups only search it, and a reload
 * replaces it whole. The file's text goes through a small one-pass parser that collects quoted key
 * and value pairs until the end or the first error. A key without an entry comes back as its own
 * text, so a missing file or a broken entry shows up as visible keys.
 */
#include "platform/text/Localization.h"

#include <fmt/format.h>

#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/SharedInstance.h"

namespace plat {
namespace {

// The position only moves forward, so one object serves a single parse. It keeps a view, so the
// text must outlive it.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    std::map<std::string, std::string> parse(std::string* problem) {
        std::map<std::string, std::string> table;
        for (;;) {
            if (!skipSpaceAndComments()) return fail(table, problem, "unterminated comment");
            // The only exit without an error: the text may end between entries, not inside one.
            if (pos_ >= text_.size()) return table;
            std::string key, value;
            if (!quoted(key)) return fail(table, problem, "expected a quoted key");
            if (!skipSpaceAndComments() || !take('=')) return fail(table, problem, "expected '='");
            if (!skipSpaceAndComments() || !quoted(value))
                return fail(table, problem, "expected a quoted value");
            if (!skipSpaceAndComments() || !take(';')) return fail(table, problem, "expected ';'");
            // Stored only once the ';' has been seen, so an entry cut short leaves nothing behind.
            // A repeated key keeps its last value.
            table[std::move(key)] = std::move(value);
        }
    }

private:
    // Hands back the caller's own table by reference; the return statement in parse() copies it
    // into the result before the local is destroyed.
    std::map<std::string, std::string>& fail(std::map<std::string, std::string>& table, std::string* problem,
                                             const char* what) {
        if (problem) *problem = fmt::format("line {}: {}", line(), what);
        return table;
    }

    // Counts newlines up to where reading stopped. For a missing ';' that is the next token, which
    // may be on a later line than the entry itself.
    int line() const {
        int n = 1;
        for (std::size_t i = 0; i < pos_ && i < text_.size(); ++i)
            if (text_[i] == '\n') ++n;
        return n;
    }

    bool take(char c) {
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    // False only for a /* comment that never ends.
    bool skipSpaceAndComments() {
        while (pos_ < text_.size()) {
            char c = text_[pos_];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                ++pos_;
            } else if (text_.compare(pos_, 2, "//") == 0) {
                auto end = text_.find('\n', pos_);
                pos_ = end == std::string_view::npos ? text_.size() : end + 1;
            } else if (text_.compare(pos_, 2, "/*") == 0) {
                // The search begins past both opening characters, so the star of the opening mark
                // cannot double as the start of the closing one.
                auto end = text_.find("*/", pos_ + 2);
                if (end == std::string_view::npos) return false;
                pos_ = end + 2;
            } else if (pos_ == 0 && text_.compare(0, 3, "\xEF\xBB\xBF") == 0) {
                pos_ = 3;  // byte-order mark
            } else {
                break;
            }
        }
        return true;
    }

    // Handles values up to 0xFFFF, all that four hex digits can give. U+4E2D takes the last branch
    // and becomes E4 B8 AD.
    static void appendUtf8(std::string& out, unsigned cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | cp >> 6);
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | cp >> 12);
            out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // Appends to `out`, which the caller passes in empty. On success the position is just past the
    // closing quote; raw line breaks inside the quotes are kept as text.
    bool quoted(std::string& out) {
        if (!take('"')) return false;
        while (pos_ < text_.size()) {
            char c = text_[pos_++];
            if (c == '"') return true;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (pos_ >= text_.size()) return false;
            char e = text_[pos_++];
            switch (e) {
                case 'n':
                    out += '\n';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 'U':
                case 'u': {
                    // Exactly four hex digits are read: \U00412 gives "A" followed by a plain "2".
                    // On a bad digit the position stays on it, so the reported line is right.
                    unsigned cp = 0;
                    for (int i = 0; i < 4; ++i, ++pos_) {
                        if (pos_ >= text_.size()) return false;
                        char h = text_[pos_];
                        int d = h >= '0' && h <= '9'   ? h - '0'
                                : h >= 'a' && h <= 'f' ? h - 'a' + 10
                                : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                                       : -1;
                        if (d < 0) return false;
                        cp = cp << 4 | static_cast<unsigned>(d);
                    }
                    // A lone surrogate half is no character.
                    appendUtf8(out, cp >= 0xD800 && cp <= 0xDFFF ? 0xFFFD : cp);
                    break;
                }
                default:
                    out += e;
                    break;  // \" \\ \' and any other character stand for themselves
            }
        }
        return false;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace

std::string localized(const std::string& key) {
    return Localization::shared().text(key);
}

Localization& Localization::shared() {
    return sharedInstance<Localization>();
}

std::map<std::string, std::string> Localization::parseStrings(std::string_view text, std::string* problem) {
    // Cleared first, so an empty `problem` afterwards means the whole text was parsed.
    if (problem) problem->clear();
    return Parser(text).parse(problem);
}

// The caller must hold mutex_, and nothing in here may call text() or reload(), which would lock
// it a second time.
void Localization::loadLocked() {
    // Set before reading, so a file that cannot be read is tried once and not at every lookup;
    // reload() tries again.
    loaded_ = true;
    const auto path = Paths::resourcesDir() / "strings" / "zh-Hans.strings";
    auto text = readFile(path);
    if (!text) {
        LOG_ERROR("cannot read {}; texts show their keys", path.string());
        table_.clear();
        return;
    }
    std::string problem;
    table_ = parseStrings(*text, &problem);
    if (!problem.empty()) LOG_ERROR("{} in {}; later entries are ignored", problem, path.string());
}

// Returns a copy made while the lock is held, since a reload on another thread may replace the
// table right afterwards.
std::string Localization::text(const std::string& key) {
    std::lock_guard lock(mutex_);
    if (!loaded_) loadLocked();
    auto it = table_.find(key);
    return it == table_.end() ? key : it->second;
}

void Localization::reload() {
    std::lock_guard lock(mutex_);
    loadLocked();
}

}  // namespace plat
