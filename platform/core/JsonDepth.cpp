#include "platform/core/JsonDepth.h"

#include <mutex>
#include <vector>

namespace plat {

bool jsonNestingWithin(std::string_view text, int maxDepth, std::size_t maxValues) {
    std::vector<bool> inObject;  // one per open array or object
    std::size_t values = 0;
    bool inString = false;
    bool inScalar = false;    // within a number or a literal
    bool expectsKey = false;  // the next string names a member
    const auto counted = [&] { return ++values <= maxValues; };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        const bool scalar = c != '[' && c != '{' && c != ']' && c != '}' && c != ',' && c != ':' &&
                            c != '"' && c != ' ' && c != '\t' && c != '\n' && c != '\r';
        if (scalar) {
            if (!inScalar && !counted()) return false;
            inScalar = true;
            continue;
        }
        inScalar = false;
        switch (c) {
            case '[':
            case '{':
                if (static_cast<int>(inObject.size()) >= maxDepth || !counted()) return false;
                inObject.push_back(c == '{');
                expectsKey = c == '{';
                break;
            case ']':
            case '}':
                if (!inObject.empty()) inObject.pop_back();
                expectsKey = false;
                break;
            case ',':
                expectsKey = !inObject.empty() && inObject.back();
                break;
            case ':':
                expectsKey = false;
                break;
            case '"':
                inString = true;
                if (expectsKey)
                    expectsKey = false;
                else if (!counted())
                    return false;
                break;
            default:
                break;
        }
    }
    return true;
}

Json parseJsonWithin(std::string_view text, bool* withinLimits) {
    const bool within = jsonNestingWithin(text);
    if (withinLimits) *withinLimits = within;
    if (!within) return Json(Json::value_t::discarded);
    if (text.size() <= kLargeJsonBytes) return Json::parse(text, nullptr, false);
    // Each large text may still grow tenfold while it is parsed: one at a time keeps the answers that
    // arrive together (the feeds of a screen, on several worker threads) from adding up.
    static std::mutex large;
    std::lock_guard lock(large);
    return Json::parse(text, nullptr, false);
}

}  // namespace plat
