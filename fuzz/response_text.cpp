// A portal answer's bytes to text: the first line is the Content-Type header, the rest the body.
#include <cstddef>
#include <cstdint>
#include <string>

#include "captive/ResponseText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    auto newline = input.find('\n');
    plat::HttpResponse response;
    if (newline != std::string::npos) {
        response.headers.set("Content-Type", input.substr(0, newline));
        input.erase(0, newline + 1);
    }
    stringFromResponseData(input, response);
    return 0;
}
