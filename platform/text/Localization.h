#pragma once

#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace plat {

// The text of a key in the localisation table (resources/strings/zh-Hans.strings); the key itself
// when the table lacks it.
std::string localized(const std::string& key);

// The localisation table, read once on first use.
class Localization {
public:
    static Localization& shared();

    std::string text(const std::string& key);
    // Reads the table file again.
    void reload();

    // Parses `"key" = "value";` lines with /* */ and // comments and the escapes \" \\ \n \t \r and
    // \Uxxxx. At the first error, `problem` (when given) says where, and the entries before it are kept.
    static std::map<std::string, std::string> parseStrings(std::string_view text,
                                                           std::string* problem = nullptr);

    Localization() = default;

private:
    void loadLocked();

    std::mutex mutex_;
    bool loaded_ = false;
    std::map<std::string, std::string> table_;
};

}  // namespace plat
