/*
 * Before set() changes a variable it records the earlier value, and restore(), which the
 * destructor also runs, writes the recorded values back.
 */
#pragma once

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace vtest {

// Restores the environment variables it was told about when it goes.
class EnvGuard {
public:
    void set(const std::string& name, const std::optional<std::string>& value) {
        // Only the first set() of a name saves: with A=1, setting 2 and then 3 still keeps 1 to go
        // back to.
        if (!saved_.count(name)) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    ~EnvGuard() { restore(); }
    void restore() {
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        saved_.clear();
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace vtest
