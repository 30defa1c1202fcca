#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Callback.h"
#include "platform/core/Json.h"

// One row of the air-quality report: a station or the city average. The texts are as the service
// sends them; the index decides the level, and the level the row's colour.
class VLMAQIInfo {
public:
    std::optional<std::string> name;
    std::optional<std::string> quality;
    std::optional<std::string> primaryPollutant;
    std::optional<std::string> coIndex;
    std::optional<std::string> no2Index;
    std::optional<std::string> o3Index;
    std::optional<std::string> so2Index;
    std::optional<std::string> pm10Index;
    std::optional<std::string> pm25Index;
    std::optional<std::string> co;
    std::optional<std::string> no2;
    std::optional<std::string> o3;
    std::optional<std::string> so2;
    std::optional<std::string> pm10;
    std::optional<std::string> pm25;

    const std::optional<std::string>& index() const { return index_; }
    // Also sets the level: the text's leading integer (0 without one) / 50, truncated toward zero.
    void setIndex(std::optional<std::string> index);
    std::int64_t level() const { return level_; }

private:
    std::optional<std::string> index_;
    std::int64_t level_ = 0;
};

// The air-quality report of "api/info/air_quality" (TLS base URL). One per screen that shows it, held
// in a shared_ptr; an answer that arrives after it is gone is dropped. Main loop only.
class VLMAQIDataGetter : public std::enable_shared_from_this<VLMAQIDataGetter> {
public:
    using Callback = plat::OnceCallback<void()>;

    struct Answer {
        std::vector<VLMAQIInfo> stations;
        std::optional<VLMAQIInfo> avgInfo;
    };

    static std::shared_ptr<VLMAQIDataGetter> make();

    // One row per element of the "data" array, the last being the average; nothing without a row.
    static std::optional<Answer> parseResponse(const plat::Json& answer);
    // Calls back once, after success and failure alike; then read `stations` and `avgInfo`.
    void updateFromCache(bool fromCache, Callback callback);

    std::optional<std::vector<VLMAQIInfo>> stations;  // the stations, in answer order
    std::optional<VLMAQIInfo> avgInfo;                // the city average

private:
    VLMAQIDataGetter() = default;
};
