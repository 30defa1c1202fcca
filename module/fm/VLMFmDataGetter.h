#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "module/fm/VLMFmModels.h"

// The radio catalogue of the FM section: the three lists of the FM home and the episode lists of the
// radios, replaced whole by each usable reply and kept for the life of the process. Main loop only;
// every callback runs once on the main loop, after a failure too (callers read the properties).
class VLMFmDataGetter {
public:
    using Block = std::function<void()>;

    static VLMFmDataGetter& sharedInstance();

    void updateKessicBlock(Block block);
    void updateReBangWithPageIndex(std::ptrdiff_t pageIndex, std::ptrdiff_t pageCount, Block block);
    void updateYouXuanWithPageIndex(std::ptrdiff_t pageIndex, std::ptrdiff_t pageCount, Block block);
    void updateItemWithRadioId(const std::string& radioId, std::ptrdiff_t pageIndex, std::ptrdiff_t pageCount,
                               Block block);
    // Records the radio a detail screen shows, so the player can name album and user; no request.
    void updateRadioDicWithRadioId(const std::string& radioId, const VLMFMRadioInfo& radioInfo, Block block);

    // "" for an empty id; nothing when no radio is stored under it.
    std::optional<std::string> userName(const std::optional<std::string>& radioId) const;
    std::optional<std::string> albumName(const std::optional<std::string>& radioId) const;

    const std::optional<std::vector<VLMFMRadioInfo>>& kessicList() const { return kessicList_; }
    const std::optional<std::vector<VLMFMRadioInfo>>& reBangList() const { return reBangList_; }
    const std::optional<std::vector<VLMFMRadioInfo>>& youXuanList() const { return youXuanList_; }
    const std::map<std::string, std::vector<VLMFMItemInfo>>& itemDic() const { return itemDic_; }
    const std::map<std::string, VLMFMRadioInfo>& radioDic() const { return radioDic_; }
    // The episode list stored for a radio; nothing when none is.
    const std::vector<VLMFMItemInfo>* itemsForRadio(const std::optional<std::string>& radioId) const;

    VLMFmDataGetter() = default;  // use sharedInstance()

private:
    void fetchRadios(const std::string& path,
                     std::optional<std::vector<VLMFMRadioInfo>> VLMFmDataGetter::*list, Block block);

    std::optional<std::vector<VLMFMRadioInfo>> kessicList_, reBangList_, youXuanList_;
    std::map<std::string, std::vector<VLMFMItemInfo>> itemDic_;
    std::map<std::string, VLMFMRadioInfo> radioDic_;
};
