#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "module/resources/VLMWiFiInfo.h"
#include "platform/core/Callback.h"
#include "platform/core/Data.h"
#include "platform/core/Json.h"
#include "platform/text/Date.h"

// Image-cache formats of the program.
inline constexpr const char* kVLMCacheImageFormatAvatar = "VLMCacheImageFormatAvatar";
inline constexpr const char* kVLMCacheImageFormatOriginal = "VLMCacheImageFormatOriginal";
inline constexpr const char* kVLMAPICacheImage = "VLMAPICacheImage";

// The program's own files under the caches folder: the hotspot data file with its Last-Modified stamp,
// the tile-click archive "stat.zip", the problem-report archive "PRT/prt.zip". Main thread; callbacks
// on the main loop, except the immediate ones (no file, no stamp) which run before the call returns.
class VLMResourceManager : public std::enable_shared_from_this<VLMResourceManager> {
public:
    // Each runs once; of an image call's success and failure one runs.
    using WifiInfoCallback = plat::OnceCallback<void(std::optional<std::vector<VLMWiFiInfo>> list)>;
    using CheckCallback = plat::OnceCallback<void(bool needsUpdate)>;
    using DownloadCallback = plat::OnceCallback<void(bool success, bool updated, bool saved)>;
    using ImageSuccess = plat::OnceCallback<void(const plat::Data& image)>;
    using UpdateSuccess = plat::OnceCallback<void(bool updated)>;
    using Failure = plat::OnceCallback<void()>;

    static VLMResourceManager& sharedManager();

    // Replaces "stat.zip" by an archive whose one entry "stat.json" holds `data`; false for no data or
    // a failed write.
    bool createStatFile(const std::optional<plat::Data>& data);
    std::uint64_t stateFileSize();
    std::optional<plat::Data> readStatZipFile();
    void deleteStatZipFile();

    // "PRT/prt.zip" made anew from every log file, and its bytes; nothing on failure.
    std::optional<plat::Data> createZipFile();

    std::filesystem::path defaultLogsDirectory();
    // Created when missing; nothing when it cannot be.
    std::optional<std::filesystem::path> defaultPRTDirectory();
    std::optional<std::filesystem::path> defaultCacheDirectory();

    // Nothing when there is no data file or it is not UTF-8 text; an empty list when it is not JSON.
    void retrieveWifiInfoFromLocalStorage(WifiInfoCallback callback);
    // The stamp text; nothing when there is no stamp file.
    std::optional<std::string> retrieveWifiLastModifiedDate();
    // True when a newer hotspot file is available, or none is stored.
    void checkWifiUpdate(CheckCallback callback);
    void downloadWifiInfo(DownloadCallback callback);

    // Images of the web service kept in the "VLMAPICacheImage" format, keyed by their absolute address.
    void getCachedImageWithURL(const std::string& path, ImageSuccess success, Failure failure);
    void updateCachedImageWithURL(const std::string& path, UpdateSuccess success, Failure failure);

    bool wifiNeedUpdate = false;
    std::optional<plat::Date> checkDate;
    std::optional<std::string> avatarName;
    plat::Json cacheDictionary = plat::Json::object();

    // Locations of the hotspot files.
    static std::filesystem::path wifiDirectory();
    static std::filesystem::path wifiInfoFile();
    static std::filesystem::path wifiLastModifiedFile();
    static std::filesystem::path statZipFile();

    VLMResourceManager();  // use sharedManager()

private:
    void createCacheFormats();
    std::optional<std::string> usableStamp();
};
