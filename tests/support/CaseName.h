#pragma once

#include <cctype>
#include <string>

namespace vtest {

// Names the instances of a parameterised test after their cases' `name`: letters and digits stay,
// anything else becomes '_'. The fourth argument of INSTANTIATE_TEST_SUITE_P. So that gtest's messages
// ("GetParam() = ...") show the same name rather than the case's bytes, each case struct has
//     friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
struct CaseName {
    template <class Info>
    std::string operator()(const Info& info) const {
        std::string name = info.param.name;
        for (auto& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    }
};

}  // namespace vtest
