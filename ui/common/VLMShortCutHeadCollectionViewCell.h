#pragma once

#include <memory>

#include "ui/common/VLMCollectionViewCell.h"

// A header-like grid cell of the shortcuts screen's interface files; no screen shows it.
class VLMShortCutHeadCollectionViewCell : public VLMCollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "VLMShortCutHeadCollectionViewCell";
    static std::shared_ptr<VLMShortCutHeadCollectionViewCell> loadFromNib() {
        return VLMCollectionViewCell::loadFromNib<VLMShortCutHeadCollectionViewCell>();
    }
};
