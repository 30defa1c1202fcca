#pragma once

#include "module/fm/VLMFmModels.h"
#include "ui/common/VLMCollectionItem.h"

// A tile of the FM grids: up to three radios (the dialect item shows three, the others one). Starts
// with three empty radios, so a tile always has something to show.
class VLMCollectionItemFM : public VLMCollectionItem {
public:
    using VLMCollectionItem::VLMCollectionItem;

    VLMFMRadioInfo radioInfo, radioInfo_1, radioInfo_2;
};
