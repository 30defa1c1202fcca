#pragma once

// Pictures a hostile server sends, made by the tests themselves: small files that cost much memory or
// work, and a way to read how much memory the process took meanwhile.

// jpeglib.h wants size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <malloc.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/ForkingServer.h"
#include "tests/support/ResidentMemory.h"

namespace vtest {

inline void appendBigEndian32(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

inline void appendPngChunk(std::string& out, const char* type, const std::string& data) {
    appendBigEndian32(out, static_cast<std::uint32_t>(data.size()));
    const std::string typed = std::string(type, 4) + data;
    out += typed;
    appendBigEndian32(out, static_cast<std::uint32_t>(
                               crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()))));
}

// The signature and head of an RGBA PNG of `width` x `height`: what a reader sizes a picture by.
inline std::string pngHead(int width, int height, bool interlaced = false) {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string head;
    appendBigEndian32(head, std::uint32_t(width));
    appendBigEndian32(head, std::uint32_t(height));
    head += std::string("\x08\x06\x00\x00", 4);  // 8 bits, RGBA, deflate, adaptive filters
    head += static_cast<char>(interlaced ? 1 : 0);
    appendPngChunk(png, "IHDR", head);
    return png;
}

// An RGBA PNG of `width` x `height` whose data inflates to `megabytes` MB of zeros: a black, clear
// picture whose rows take a few kilobytes and the rest of the stream goes on long after the last
// row. Each megabyte of zeros takes about a kilobyte of the file.
inline std::string pngOfZeros(int width, int height, bool interlaced, std::size_t megabytes) {
    constexpr std::size_t kChunk = std::size_t{1} << 20;
    const std::string zeros(kChunk, '\0');
    // Every chunk compressed after a full flush starts afresh, so one chunk's bytes stand for any.
    z_stream z{};
    deflateInit(&z, 9);
    std::vector<unsigned char> out(kChunk);
    auto compressChunk = [&] {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        z.avail_in = uInt(kChunk);
        z.next_out = out.data();
        z.avail_out = uInt(out.size());
        deflate(&z, Z_FULL_FLUSH);
        return std::string(reinterpret_cast<char*>(out.data()), out.size() - z.avail_out);
    };
    std::string stream = compressChunk();
    const std::string again = compressChunk();
    deflateEnd(&z);
    for (std::size_t i = 1; i < megabytes; ++i) stream += again;
    stream += std::string("\x03\x00", 2);  // a last, empty block of fixed codes
    // The check of N zeros: 1 and N.
    appendBigEndian32(stream, static_cast<std::uint32_t>((megabytes * kChunk) % 65521) << 16 | 1);

    std::string png = pngHead(width, height, interlaced);
    appendPngChunk(png, "IDAT", stream);
    appendPngChunk(png, "IEND", "");
    return png;
}

// A grey progressive JPEG whose last scan is written `repeats` times more: each scan is a few bytes
// and makes the decoder pass over the whole picture again.
inline std::string jpegOfRepeatedScans(int width, int height, int repeats) {
    jpeg_compress_struct jpeg{};
    jpeg_error_mgr errors{};
    jpeg.err = jpeg_std_error(&errors);
    jpeg_create_compress(&jpeg);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&jpeg, &buffer, &size);
    jpeg.image_width = JDIMENSION(width);
    jpeg.image_height = JDIMENSION(height);
    jpeg.input_components = 1;
    jpeg.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&jpeg);
    jpeg_simple_progression(&jpeg);
    jpeg_start_compress(&jpeg, TRUE);
    std::vector<unsigned char> row(std::size_t(width), 128);
    while (jpeg.next_scanline < jpeg.image_height) {
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&jpeg, rows, 1);
    }
    jpeg_finish_compress(&jpeg);
    jpeg_destroy_compress(&jpeg);
    std::string file(reinterpret_cast<char*>(buffer), size);
    std::free(buffer);
    // Inside a scan's data a marker byte is always followed by 0, so FF DA starts a scan.
    const std::size_t last = file.rfind("\xFF\xDA");
    const std::size_t end = file.rfind("\xFF\xD9");
    const std::string scan = file.substr(last, end - last);
    std::string out = file.substr(0, end);
    out.reserve(out.size() + scan.size() * std::size_t(repeats) + 2);
    for (int i = 0; i < repeats; ++i) out += scan;
    return out + "\xFF\xD9";
}

// Kilobytes of a "VmRSS:"-style line of /proc/self/status.
inline std::size_t statusKilobytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::strtoull(line.c_str() + field.size(), nullptr, 10);
    return 0;
}

// The most resident memory the process gained while `work` ran, in bytes; 0 under a sanitizer. Large
// blocks are mapped afresh as the program has them (its main sets the same threshold), so that memory
// freed before is not counted as reused.
template <class Work>
std::size_t residentGrowth(Work&& work) {
    if (!kResidentMemoryTells) {
        work();
        return 0;
    }
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    malloc_trim(0);
    {
        std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from what is resident
    }
    const std::size_t before = statusKilobytes("VmRSS:");
    work();
    const std::size_t peak = statusKilobytes("VmHWM:");
    return peak > before ? (peak - before) * 1024 : 0;
}

// Prints a row's figure, so that `ctest -V` shows what README quotes; nothing is judged here.
inline void sayFigure(const std::string& row, const char* what, std::size_t bytes) {
    std::printf("figure: %s: %s %.1f MB\n", row.c_str(), what, static_cast<double>(bytes) / (1 << 20));
}

// One answer of a ForkedServer: `head` (the answer's head and the first bytes of its body), then
// `zeros` zero bytes, for requests of `path` ("" for any path).
struct ServedAnswer {
    std::string path;
    std::string head;
    std::size_t zeros = 0;
    bool thenTrickles = false;  // after the zeros, a zero byte a second until the server goes
};

// An HTTP server in a process of its own (ForkingServer): every connection is answered at once with
// the first answer whose path is the request's, the zeros 64 KB a millisecond (faster than any Wi-Fi).
class ForkedServer : public ForkingServer {
public:
    ForkedServer(std::string head, std::size_t zeros)
        : ForkedServer(std::vector<ServedAnswer>{{"", std::move(head), zeros}}) {}
    explicit ForkedServer(std::vector<ServedAnswer> answers) : answers_(std::move(answers)) { start(); }

private:
    void answer(int connection) override {
        static const char kZeros[65536] = {};
        const std::string request = readHead(connection);
        // "GET /path?query HTTP/1.1"
        const std::string_view line(request);
        const std::size_t from = std::min(line.find(' '), line.size());
        const std::size_t to = std::min(line.find_first_of(" ?", from + 1), line.size());
        const std::string_view path = from < to ? line.substr(from + 1, to - from - 1) : std::string_view();
        const ServedAnswer* served = nullptr;
        for (const auto& candidate : answers_)
            if (candidate.path.empty() || candidate.path == path) {
                served = &candidate;
                break;
            }
        if (!served) return;
        const std::string& head = served->head;
        bool open = send(connection, head.data(), head.size(), MSG_NOSIGNAL) == ssize_t(head.size());
        for (std::size_t sent = 0; open && sent < served->zeros;) {
            const ssize_t n =
                send(connection, kZeros, std::min(sizeof kZeros, served->zeros - sent), MSG_NOSIGNAL);
            open = n > 0;
            if (open) sent += std::size_t(n);
            usleep(1000);
        }
        while (open && served->thenTrickles) {
            sleep(1);
            open = send(connection, kZeros, 1, MSG_NOSIGNAL) == 1;
        }
        close(connection);
    }

    std::vector<ServedAnswer> answers_;
};

}  // namespace vtest
