#pragma once

#include <optional>
#include <string>

#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"

// The content of one dashboard tile. A detail that is nothing shows empty; a right image, when
// there is one, shows in place of the right detail.
class VLMIndexTemplateDataSource {
public:
    virtual ~VLMIndexTemplateDataSource() = default;

    virtual std::string title() const = 0;
    virtual std::string value() const = 0;
    virtual plat::Color valueColor() const = 0;
    virtual plat::ImagePtr titleImage() const = 0;
    virtual std::optional<std::string> leftDetail() const = 0;
    virtual std::optional<std::string> rightDetail() const = 0;
    virtual plat::ImagePtr rightImage() const = 0;
    // Behind the title image; nothing (clear) from a source that does not answer it.
    virtual std::optional<plat::Color> imageBackgroundColor() const { return std::nullopt; }
};
