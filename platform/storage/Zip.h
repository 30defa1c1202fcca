#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Data.h"
#include "platform/core/Error.h"

// ZIP archives on libzip: every entry deflate-compressed, names in UTF-8.
namespace plat {

inline constexpr const char* kZipErrorDomain = "plat.zip";

struct ZipEntry {
    std::string name;
    Data bytes;

    bool operator==(const ZipEntry&) const = default;
};

// The archive of `entries`, in order; no entries give the 22-byte empty archive. nullopt, with
// `error` filled when given, for an empty or repeated name or a libzip failure.
std::optional<Data> zipArchive(const std::vector<ZipEntry>& entries, Error* error = nullptr);
// The same archive written to `path` atomically: the previous file stays whole on any failure.
bool writeZipArchive(const std::filesystem::path& path, const std::vector<ZipEntry>& entries,
                     Error* error = nullptr);

// Entries of an archive in their stored order. nullopt, with `error`, for bytes that are no archive,
// a damaged entry (CRC mismatch), or more than `maxTotalBytes` once inflated.
std::optional<std::vector<ZipEntry>> readZipArchive(std::string_view archive, Error* error = nullptr,
                                                    std::size_t maxTotalBytes = std::size_t{256} << 20);
std::optional<std::vector<ZipEntry>> readZipArchiveFile(const std::filesystem::path& path,
                                                        Error* error = nullptr,
                                                        std::size_t maxTotalBytes = std::size_t{256} << 20);

}  // namespace plat
