// Page bytes from any server, through the HTML renderer: parsed, styled, laid out at a phone's width,
// drawn, read back as text and hit-tested. Only a crash or a hang is a finding.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/graphics/GraphicsContext.h"
#include "platform/web/WebDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The first line may carry a style sheet, so that CSS is fuzzed as the page's own linked sheet.
    std::map<std::string, std::string> sheets;
    auto base = plat::Url::parse("http://pages.velmora.test/dir/page.html");
    if (auto split = bytes.find('\n'); split != std::string_view::npos && bytes.starts_with("/*css*/")) {
        sheets["http://pages.velmora.test/dir/style.css"] = std::string(bytes.substr(0, split));
        bytes.remove_prefix(split + 1);
    }
    auto doc = plat::WebDocument::build(bytes, base, sheets);
    doc->missingStyleSheets();
    for (const auto& url : doc->imageRequests())
        doc->setImage(url, plat::Image::withColor(plat::Color::redColor(), {3, 2}, 1));
    doc->layout(320, 480);
    plat::GraphicsContext context({320, 480}, 1);
    doc->draw(context, {0, 0, 320, 480});
    doc->laidOutText();
    doc->linkAtPoint({10, 10});
    doc->layout(100, 200);
    return 0;
}
