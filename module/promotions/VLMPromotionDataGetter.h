#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "module/promotions/VLMPromotionModel.h"

// The operator's running promotions. The last list loaded stays for the whole process. Main loop
// only; callbacks run on the main loop.
class VLMPromotionDataGetter {
public:
    static VLMPromotionDataGetter& sharedInstance();

    // Loads the list and keeps its active promotions in answer order; a failure keeps the old list.
    void update(std::function<void()> callback);
    void getPromotionDetail(const std::string& pid, std::function<void()> callback);
    // The paths of the promotion's pictures, in order; nothing when there is none or on failure.
    void getPromotionImageURLs(const std::string& pid,
                               std::function<void(std::optional<std::vector<std::string>>)> callback);

    const std::optional<std::vector<VLMPromotionModel>>& promotions() const { return promotions_; }
    void setPromotions(std::optional<std::vector<VLMPromotionModel>> promotions) {
        promotions_ = std::move(promotions);
    }

    VLMPromotionDataGetter() = default;  // use sharedInstance()

private:
    std::optional<std::vector<VLMPromotionModel>> promotions_;
};
