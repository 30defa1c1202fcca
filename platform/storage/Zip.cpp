/*
 * Packs named byte blocks into a ZIP archive and unpacks one, both in memory; the file variants
 * add a whole-file read or an atomic write around that. Packing has libzip write into a buffer
 * source when the archive is closed, then reads that buffer back. Unpacking opens a source over
 * the caller's bytes and inflates entry after entry against one shared limit. Sources are
 * reference-counted, so the wrappers and the extra references taken decide what is released when.
 * A failure yields no partial list or archive.
 */
#include "platform/storage/Zip.h"

#include <zip.h>

#include <memory>
#include <set>

#include "platform/core/Files.h"

namespace plat {
namespace {

// libzip writes nothing at all for an archive without entries; a valid empty archive is its end of
// central directory record alone.
const Data kEmptyArchive("PK\x05\x06\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 22);

// Callers receive these as plain numbers in Error, so renumbering changes what they see.
// kInvalidEntry comes from packing, kTooLarge from unpacking, and kIO from the two file variants.
enum Code : long { kInvalidEntry = 1, kLibzip = 2, kTooLarge = 3, kIO = 4 };

// Returns false so that a caller can report and set its result in one expression. With a null
// error the reason is dropped.
bool fail(Error* error, long code, std::string reason) {
    if (error) *error = Error{kZipErrorDomain, code, std::move(reason)};
    return false;
}

// Copies the text, because libzip owns it and releases it with the error.
std::string message(zip_error_t* e) {
    return zip_error_strerror(e);
}

// Drops one reference; the source itself goes away with the last one.
struct SourceDeleter {
    void operator()(zip_source_t* s) const { zip_source_free(s); }
};
using Source = std::unique_ptr<zip_source_t, SourceDeleter>;

// Serves the early returns: discarding drops unsaved changes and the archive's reference to its
// source. A successful zip_close has already freed the handle, so it must not get here.
struct ArchiveDiscarder {
    void operator()(zip_t* z) const { zip_discard(z); }
};
using Archive = std::unique_ptr<zip_t, ArchiveDiscarder>;

// Pairs init with fini on every return path. Copying is disabled because two holders would release
// the same error twice.
struct ErrorHolder {
    zip_error_t e;
    ErrorHolder() { zip_error_init(&e); }
    ~ErrorHolder() { zip_error_fini(&e); }
    ErrorHolder(const ErrorHolder&) = delete;
    ErrorHolder& operator=(const ErrorHolder&) = delete;
};

std::optional<Data> readWholeSource(zip_source_t* src, Error* error) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_open(src) < 0) {
        fail(error, kLibzip, message(zip_source_error(src)));
        return std::nullopt;
    }
    Data out;
    // The size only saves reallocations; the loop ends when a read returns 0, whatever was stated.
    if (zip_source_stat(src, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) out.reserve(st.size);
    char buffer[65536];
    for (;;) {
        const zip_int64_t n = zip_source_read(src, buffer, sizeof buffer);
        if (n < 0) {
            fail(error, kLibzip, message(zip_source_error(src)));
            zip_source_close(src);
            return std::nullopt;
        }
        if (n == 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    zip_source_close(src);
    return out;
}

}  // namespace

std::optional<Data> zipArchive(const std::vector<ZipEntry>& entries, Error* error) {
    // The views point into the caller's entries, which stay unchanged during the call, so no name
    // is copied.
    std::set<std::string_view> names;
    for (const ZipEntry& entry : entries) {
        if (entry.name.empty() || !names.insert(entry.name).second) {
            fail(error, kInvalidEntry, "empty or repeated entry name");
            return std::nullopt;
        }
    }
    if (entries.empty()) return kEmptyArchive;

    ErrorHolder err;
    Source buffer(zip_source_buffer_create(nullptr, 0, 0, &err.e));
    if (!buffer) {
        fail(error, kLibzip, message(&err.e));
        return std::nullopt;
    }
    // The archive releases its source when closed; the extra reference keeps the bytes readable.
    zip_source_keep(buffer.get());
    // ZIP_TRUNCATE ignores anything the source holds and starts a new archive. On success the
    // archive owns one of the two references and buffer the other.
    Archive archive(zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &err.e));
    if (!archive) {
        zip_source_free(buffer.get());  // the reference the archive did not take
        fail(error, kLibzip, message(&err.e));
        return std::nullopt;
    }
    for (const ZipEntry& entry : entries) {
        // The entries outlive the archive's close, so libzip may read their bytes in place.
        zip_source_t* data = zip_source_buffer(archive.get(), entry.bytes.data(), entry.bytes.size(), 0);
        if (!data) {
            fail(error, kLibzip, message(zip_get_error(archive.get())));
            return std::nullopt;
        }
        // A successful add hands data over to the archive, so it is freed by hand only on failure.
        const zip_int64_t index = zip_file_add(archive.get(), entry.name.c_str(), data, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(data);
            fail(error, kLibzip, message(zip_get_error(archive.get())));
            return std::nullopt;
        }
        // Level 0 selects the default deflate level, not storage without compression.
        if (zip_set_file_compression(archive.get(), static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0) <
            0) {
            fail(error, kLibzip, message(zip_get_error(archive.get())));
            return std::nullopt;
        }
    }
    // Compressing and writing into buffer happen here. On failure the handle is still valid, and
    // Archive discards it.
    if (zip_close(archive.get()) < 0) {
        fail(error, kLibzip, message(zip_get_error(archive.get())));
        return std::nullopt;
    }
    archive.release();  // closed: nothing left to discard
    return readWholeSource(buffer.get(), error);
}

bool writeZipArchive(const std::filesystem::path& path, const std::vector<ZipEntry>& entries, Error* error) {
    // The archive is complete in memory before the path is touched, so a packing failure leaves
    // the disk alone.
    auto bytes = zipArchive(entries, error);
    if (!bytes) return false;
    if (!writeFileAtomically(path, *bytes)) return fail(error, kIO, "cannot write " + path.string());
    return true;
}

std::optional<std::vector<ZipEntry>> readZipArchive(std::string_view bytes, Error* error,
                                                    std::size_t maxTotalBytes) {
    // libzip takes no bytes for an empty archive; a ZIP file always has its end record.
    if (bytes.empty()) {
        fail(error, kLibzip, "not a zip archive: no bytes");
        return std::nullopt;
    }
    ErrorHolder err;
    // The 0 leaves ownership of the bytes with the caller: they are read in place and must last
    // until the wrappers are destroyed on return.
    Source buffer(zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err.e));
    if (!buffer) {
        fail(error, kLibzip, message(&err.e));
        return std::nullopt;
    }
    zip_source_keep(buffer.get());
    // ZIP_CHECKCONS makes the open fail when the archive's headers contradict each other.
    Archive archive(zip_open_from_source(buffer.get(), ZIP_RDONLY | ZIP_CHECKCONS, &err.e));
    if (!archive) {
        zip_source_free(buffer.get());
        fail(error, kLibzip, message(&err.e));
        return std::nullopt;
    }
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    std::vector<ZipEntry> entries;
    std::size_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive.get(), index, 0, &st) < 0 || !(st.valid & ZIP_STAT_NAME)) {
            fail(error, kLibzip, message(zip_get_error(archive.get())));
            return std::nullopt;
        }
        // The name is copied because st.name points into memory of the archive.
        ZipEntry entry{st.name, {}};
        zip_file_t* file = zip_fopen_index(archive.get(), index, 0);
        if (!file) {
            fail(error, kLibzip, message(zip_get_error(archive.get())));
            return std::nullopt;
        }
        // The stated size is not trusted: the limit holds for the bytes actually inflated.
        char chunk[65536];
        bool ok = true;
        for (;;) {
            // libzip compares the CRC at the end of the entry, so reading on until 0 is what
            // brings a mismatch to light.
            const zip_int64_t n = zip_fread(file, chunk, sizeof chunk);
            if (n < 0) {
                ok = fail(error, kLibzip, message(zip_file_get_error(file)));
                break;
            }
            if (n == 0) break;
            // The total runs across entries. With a limit of 100000 and two entries of 60000
            // bytes, the first passes and the second fails; a total equal to the limit is
            // accepted.
            total += static_cast<std::size_t>(n);
            if (total > maxTotalBytes) {
                ok = fail(error, kTooLarge, "archive larger than allowed");
                break;
            }
            entry.bytes.append(chunk, static_cast<std::size_t>(n));
        }
        // Reached after success and after either failure, so the entry is closed before the
        // function returns.
        zip_fclose(file);
        if (!ok) return std::nullopt;
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::optional<std::vector<ZipEntry>> readZipArchiveFile(const std::filesystem::path& path, Error* error,
                                                        std::size_t maxTotalBytes) {
    auto bytes = readFile(path);
    if (!bytes) {
        fail(error, kIO, "cannot read " + path.string());
        return std::nullopt;
    }
    return readZipArchive(*bytes, error, maxTotalBytes);
}

}  // namespace plat
