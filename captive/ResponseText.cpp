/*
 * Turns a reply's body into UTF-8 text, trying the declared charset first. Once a supported
 * charset is declared, its result stands, and the bytes are not tried again as UTF-8.
 */
#include "captive/ResponseText.h"

#include "platform/net/HttpRequest.h"
#include "platform/text/TextEncoding.h"

std::optional<std::string> stringFromResponseData(const plat::Data& body,
                                                  const std::optional<plat::HttpResponse>& response) {
    if (body.empty()) return std::nullopt;
    if (response) {
        if (auto charset = response->textEncodingName(); charset && plat::isSupportedCharset(*charset))
            return plat::decodeToUTF8(body, *charset);
    }
    if (!plat::isValidUTF8(body)) return std::nullopt;
    return body;
}
