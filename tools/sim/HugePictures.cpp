/*
 * Builds one-colour grey PNG files by hand on zlib and serves them under a web route. A request's
 * name is parsed into a width and height, greyPicture checks the range and looks in its cache, and
 * on a miss the chunks are put together around rows deflated piecemeal. Refusals travel as an
 * empty result up to the route handler, which turns them into a 404. The cache is shared by all
 * callers under one mutex and keeps what it has made.
 */
#include "tools/sim/HugePictures.h"

#include <zlib.h>

#include <array>
#include <charconv>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/sim/Simulator.h"
#include "tools/sim/WebPages.h"

namespace sim {
namespace {

constexpr int kLargestSide = 8192;

void appendBigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

// The length field counts the data alone, while the CRC covers type and data but not the length;
// hence `start` is taken after the length is written.
void appendChunk(std::string& out, std::string_view type, std::string_view data) {
    appendBigEndian(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.append(type);
    out.append(data);
    const auto* checked = reinterpret_cast<const Bytef*>(out.data() + start);
    appendBigEndian(out,
                    static_cast<std::uint32_t>(crc32(0, checked, static_cast<uInt>(out.size() - start))));
}

// Rows of one grey, deflated a row at a time: a picture of 8192 x 8192 costs a row of memory here.
std::string deflatedRows(int width, int height, unsigned char grey) {
    // A PNG row is a filter byte followed by its pixels, so 8192 grey pixels take 8193 bytes. The
    // same buffer is fed in again for each row.
    std::vector<unsigned char> row(static_cast<std::size_t>(width) + 1, grey);
    row[0] = 0;  // no filter
    z_stream stream{};
    deflateInit(&stream, 9);
    std::string out;
    std::array<unsigned char, 1 << 16> buffer{};
    // One pass more than there are rows: the last brings no input and asks zlib to finish,
    // repeating until Z_STREAM_END so that the stream's tail is not lost.
    for (int y = 0; y <= height; ++y) {
        const bool last = y == height;
        stream.next_in = last ? nullptr : row.data();
        stream.avail_in = last ? 0 : static_cast<uInt>(row.size());
        int status = Z_OK;
        do {
            stream.next_out = buffer.data();
            stream.avail_out = static_cast<uInt>(buffer.size());
            status = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - stream.avail_out);
        } while (stream.avail_out == 0 || (last && status != Z_STREAM_END));
    }
    deflateEnd(&stream);
    return out;
}

// The width must fill everything before the first 'x'; the height may be followed by '-' and any
// text. "8192x8192-3" gives 8192 and 8192, "12ax5" gives nothing.
std::optional<std::pair<int, int>> sizeIn(std::string_view name) {
    const std::size_t cross = name.find('x');
    if (cross == std::string_view::npos) return std::nullopt;
    int width = 0, height = 0;
    const char* end = name.data() + name.size();
    auto w = std::from_chars(name.data(), name.data() + cross, width);
    auto h = std::from_chars(name.data() + cross + 1, end, height);
    if (w.ec != std::errc() || w.ptr != name.data() + cross || h.ec != std::errc()) return std::nullopt;
    if (h.ptr != end && *h.ptr != '-') return std::nullopt;
    return std::pair{width, height};
}

}  // namespace

std::string greyPicture(int width, int height) {
    if (width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide) return {};
    static std::mutex mutex;
    static std::map<std::pair<int, int>, std::string> made;
    // Held while the picture is made, so two requests for one size do the work once. The range
    // check comes first and keeps refused sizes out of the map.
    std::lock_guard lock(mutex);
    auto& png = made[{width, height}];
    if (!png.empty()) return png;
    png.assign("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    appendBigEndian(header, static_cast<std::uint32_t>(width));
    appendBigEndian(header, static_cast<std::uint32_t>(height));
    // The explicit length 5 is needed, as a plain C string would end at the first zero byte.
    header += std::string("\x08\x00\x00\x00\x00", 5);  // 8-bit grey, no interlacing
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", deflatedRows(width, height, 0x80));
    appendChunk(png, "IEND", {});
    return png;
}

void installHugePictures(Simulator& simulator) {
    simulator.route(kWebPagesHost, "GET", "/pictures/*", [](const Request& request) {
        std::string_view name(request.path);
        name.remove_prefix(std::string_view("/pictures/").size());
        if (name == "wall.html") {
            std::string page = "<html><head><title>Wall</title></head><body><p>Eight large pictures.</p>";
            // The suffixes 0 to 7 make eight addresses, yet sizeIn drops them, so all share one
            // cached picture.
            for (int i = 0; i < 8; ++i)
                page += "<img src=\"8192x8192-" + std::to_string(i) + ".png\" width=\"160\" height=\"160\">";
            return Response::text(page + "</body></html>", "text/html; charset=utf-8");
        }
        if (!name.ends_with(".png")) return Response::text("no such picture", "text/plain", 404);
        name.remove_suffix(4);
        const auto size = sizeIn(name);
        std::string png = size ? greyPicture(size->first, size->second) : std::string();
        if (png.empty()) return Response::text("no such picture", "text/plain", 404);
        return Response::text(std::move(png), "image/png");
    });
}

}  // namespace sim
