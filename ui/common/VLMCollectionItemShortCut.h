/*
 * Extends a sized grid tile with four strings for a shortcut, each of which may be unset and needs
 * checking before use.
 */
#pragma once

#include <optional>
#include <string>

#include "ui/common/VLMCollectionItem.h"

// A tile of the outside-app shortcuts grid.
class VLMCollectionItemShortCut : public VLMCollectionItem {
public:
    using VLMCollectionItem::VLMCollectionItem;

    std::optional<std::string> imageName;
    std::optional<std::string> appURL;
    std::optional<std::string> webURL;
    std::optional<std::string> appName;
};
