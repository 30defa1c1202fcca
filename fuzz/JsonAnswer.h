#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "platform/net/HttpClient.h"

// An input of the feed targets: the first byte picks one of `readers` (its distance from 'a', any other
// byte by its remainder), the rest is a body the HTTP client decodes as a JSON answer; `read` gets the
// reader and the decoded value when the body is JSON.
template <class Read>
int vlm_fuzzJsonAnswer(const std::uint8_t* data, std::size_t size, unsigned readers, Read read) {
    if (size == 0) return 0;
    static const auto serializer = plat::JsonResponseSerializer::create();
    static const plat::HttpResponse response = [] {
        plat::HttpResponse r;
        r.statusCode = 200;
        r.headers.set("Content-Type", "application/json");
        return r;
    }();
    const unsigned reader = static_cast<std::uint8_t>(data[0] - 'a') % readers;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::optional<plat::Error> error;
    const plat::ResponseObject answer = serializer->responseObject(response, text, error);
    if (const auto* body = std::get_if<plat::Json>(&answer)) read(reader, *body);
    return 0;
}
