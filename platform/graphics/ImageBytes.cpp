#include "platform/graphics/ImageBytes.h"

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_set>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
// The decoder's internal checks abort the program on some corrupt files (release builds compile them
// out); a bad picture must never end the program.
#define STBI_ASSERT(x) ((void)0)
// A JPEG may use tables it never defines, which the decoder then reads as its memory holds them: the
// tables of the picture decoded before, so the same bytes decoded differently from one call to the
// next. Zeroed memory makes such a table fail the same way every time.
#define STBI_MALLOC(size) std::calloc(1, size)
#define STBI_REALLOC(pointer, size) std::realloc(pointer, size)
#define STBI_FREE(pointer) std::free(pointer)
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_GIF
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include <jerror.h>
#include <jpeglib.h>
#include <png.h>

#include "platform/core/Clock.h"

namespace plat {
namespace {

// Reads as the decoder does: past the end every byte is 0.
class Reader {
public:
    Reader(std::string_view bytes, std::size_t at) : bytes_(bytes), at_(at) {}
    int byte() { return at_ < bytes_.size() ? static_cast<unsigned char>(bytes_[at_++]) : (at_++, 0); }
    int word() {
        const int high = byte();
        return high << 8 | byte();
    }
    void skip(int count) { at_ += static_cast<std::size_t>(count); }

private:
    std::string_view bytes_;
    std::size_t at_;
};

// The tables of one define-Huffman-table segment whose length field is at `at`.
bool huffmanTablesFit(std::string_view bytes, std::size_t at) {
    Reader in(bytes, at);
    int left = in.word() - 2;
    while (left > 0) {
        const int q = in.byte();
        if ((q >> 4) > 1 || (q & 15) > 3) return true;  // the decoder stops at such a table
        int codes = 0;
        for (int i = 0; i < 16; ++i) codes += in.byte();
        if (codes > 256) return false;
        in.skip(codes);
        left -= 17 + codes;
    }
    return true;
}

std::uint32_t bigEndian32(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

}  // namespace

bool imageBytesAreSafeToDecode(std::string_view bytes) {
    // A JPEG starts with the start-of-image marker, which the decoder accepts after any fill bytes.
    const std::size_t marker = bytes.find_first_not_of('\xFF');
    const bool jpeg = marker != 0 && marker != std::string_view::npos && bytes[marker] == '\xD8';
    if (!jpeg) return true;
    // Every table segment the decoder reads follows the bytes FF C4, wherever it finds them.
    for (std::size_t at = bytes.find("\xFF\xC4"); at != std::string_view::npos;
         at = bytes.find("\xFF\xC4", at + 1))
        if (!huffmanTablesFit(bytes, at + 2)) return false;
    return true;
}

std::string_view withoutEmptyPngDataChunks(std::string_view bytes, std::string& storage) {
    constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
    constexpr std::size_t kHead = 8;  // length and type
    constexpr std::size_t kCrc = 4;
    if (!bytes.starts_with(kSignature)) return bytes;
    bool dropped = false;
    std::size_t copiedUpTo = 0;
    // A chunk without its check bytes at the very end is still read by the decoder, so it counts.
    for (std::size_t at = kSignature.size(); bytes.size() - at >= kHead;) {
        const std::uint32_t length = bigEndian32(bytes, at);
        if (length > bytes.size() - at - kHead) break;  // the decoder stops there
        if (length == 0 && bytes.substr(at + 4, 4) == "IDAT") {
            if (!dropped) storage.clear();
            storage.append(bytes.substr(copiedUpTo, at - copiedUpTo));
            copiedUpTo = std::min(at + kHead + kCrc, bytes.size());
            dropped = true;
        }
        at += kHead + length + kCrc;
        if (at > bytes.size()) break;
    }
    if (!dropped) return bytes;
    storage.append(bytes.substr(copiedUpTo));
    return storage;
}

namespace {

enum class Budget { Counted, Limited };

// More scans than any encoder writes (a progressive colour file has about ten): each scan passes over
// the whole picture, so a file of thousands of tiny scans costs minutes of work.
constexpr int kMaxJpegScans = 100;

// Whether a decode from outside is to stop: its owner or the exit abandoned it, or it ran past its
// share of processor time. The program's own pictures always finish.
class Work {
public:
    explicit Work(Budget budget) : limited_(budget == Budget::Limited), start_(threadTime()) {}
    bool over() const {
        return limited_ &&
               (PixelBudget::decodeAbandoned() || threadTime() - start_ > PixelBudget::decodeShare());
    }

private:
    static Seconds threadTime() { return threadCpuTime(); }
    bool limited_;
    Seconds start_;
};

// Adds rows of RGBA samples into blocks of `factor` x `factor` and keeps each block's mean, so that
// only one row of sums is ever held besides the kept pixels.
class RowScaler {
public:
    RowScaler(int width, int height, int factor, DecodedImage& image)
        : width_(width),
          height_(height),
          factor_(factor),
          image_(image),
          sums_(static_cast<std::size_t>(image.width) * 4) {}

    static std::size_t bytes(int keptWidth) { return static_cast<std::size_t>(keptWidth) * 4 * 8; }

    // Only this decoding's own buffers are touched, and huge pictures pass through here whole: the
    // thread checker's count of every load would make them crawl in its builds.
    __attribute__((no_sanitize("thread"))) void add(const unsigned char* rgba) {
        // Premultiplied before the mean, so that transparent pixels lend no colour to their neighbours.
        const unsigned char* p = rgba;
        for (int x = 0, ox = 0; x < width_; ++ox) {
            std::uint64_t* sum = &sums_[static_cast<std::size_t>(ox) * 4];
            std::uint32_t a = 0, r = 0, g = 0, b = 0;
            for (const int end = std::min(x + factor_, width_); x < end; ++x, p += 4) {
                // One load a pixel.
                std::uint32_t pixel;
                std::memcpy(&pixel, p, 4);
                if constexpr (std::endian::native == std::endian::big) pixel = __builtin_bswap32(pixel);
                const std::uint32_t alpha = pixel >> 24;
                const std::uint32_t red = pixel & 0xFF, green = (pixel >> 8) & 0xFF,
                                    blue = (pixel >> 16) & 0xFF;
                a += alpha;
                if (alpha == 255) {
                    r += red, g += green, b += blue;
                } else {
                    r += (red * alpha + 127) / 255;
                    g += (green * alpha + 127) / 255;
                    b += (blue * alpha + 127) / 255;
                }
            }
            sum[0] += a, sum[1] += r, sum[2] += g, sum[3] += b;
        }
        ++y_;
        if (y_ % factor_ == 0 || y_ == height_) flush();
    }

private:
    void flush() {
        const int oy = (y_ - 1) / factor_;
        const int rows = std::min(factor_, height_ - oy * factor_);
        for (int ox = 0; ox < image_.width; ++ox) {
            const std::uint64_t count = static_cast<std::uint64_t>(rows) *
                                        static_cast<std::uint64_t>(std::min(factor_, width_ - ox * factor_));
            const std::uint64_t* sum = &sums_[static_cast<std::size_t>(ox) * 4];
            auto mean = [count](std::uint64_t total) {
                return static_cast<std::uint32_t>((total + count / 2) / count);
            };
            image_.pixels[static_cast<std::size_t>(oy) * image_.width + ox] =
                (mean(sum[0]) << 24) | (mean(sum[1]) << 16) | (mean(sum[2]) << 8) | mean(sum[3]);
        }
        std::fill(sums_.begin(), sums_.end(), 0);
    }

    int width_, height_, factor_;
    int y_ = 0;
    DecodedImage& image_;
    std::vector<std::uint64_t> sums_;
};

// libpng and libjpeg report errors by longjmp. Each call that may fail gets a frame of its own
// holding nothing with a destructor.

struct PngInput {
    const unsigned char* data;
    std::size_t size;
    std::size_t at;
    // Rows the file holds (every pass's), and those read.
    std::size_t rows = 0;
    std::size_t rowsRead = 0;
};

void pngRead(png_structp png, png_bytep out, std::size_t count) {
    auto* in = static_cast<PngInput*>(png_get_io_ptr(png));
    // After the last row the decoder would inflate whatever the stream still holds, which costs
    // seconds for a stream of a gigabyte of zeros: nothing after that row is read.
    if (in->rowsRead >= in->rows) png_error(png, "every row read");
    if (count > in->size - in->at) png_error(png, "cut short");
    std::memcpy(out, in->data + in->at, count);
    in->at += count;
}

void pngFail(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void pngIgnore(png_structp, png_const_charp) {}

// Called for each row once it is inflated, before the decoder reads on.
void pngRowRead(png_structp png, png_row_infop, png_bytep) {
    ++static_cast<PngInput*>(png_get_io_ptr(png))->rowsRead;
}

// The rows of every pass the decoder inflates, as it skips those of passes without columns.
std::size_t pngRowsOf(std::uint32_t width, std::uint32_t height, bool interlaced) {
    if (!interlaced) return height;
    std::size_t rows = 0;
    for (int pass = 0; pass < 7; ++pass)
        if (PNG_PASS_COLS(width, pass) > 0) rows += PNG_PASS_ROWS(height, pass);
    return rows;
}

struct PngHead {
    std::uint32_t width = 0, height = 0;
    bool interlaced = false;
    std::size_t sourceRowBytes = 0;
};

bool readPngHead(png_structp png, png_infop info, PngHead* head) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    head->width = png_get_image_width(png, info);
    head->height = png_get_image_height(png, info);
    head->interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    head->sourceRowBytes = png_get_rowbytes(png, info);
    // Whatever the file holds comes out as 8-bit RGBA, 16-bit samples cut to their high byte.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    if (head->interlaced) png_set_interlace_handling(png);
    png_set_read_user_transform_fn(png, pngRowRead);
    png_read_update_info(png, info);
    return png_get_rowbytes(png, info) == std::size_t{head->width} * 4;
}

bool readPngRow(png_structp png, unsigned char* row) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_row(png, row, nullptr);
    return true;
}

struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngReader() {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFail, pngIgnore);
        if (png) info = png_create_info_struct(png);
    }
    ~PngReader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;
};

struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void jpegFail(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

void jpegMessage(j_common_ptr info, int level) {
    // A file cut short is no picture, as a cut PNG is none; other warnings leave what was read.
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) jpegFail(info);
}

bool readJpegHead(jpeg_decompress_struct* jpeg) {
    if (setjmp(reinterpret_cast<JpegErrors*>(jpeg->err)->jump)) return false;
    return jpeg_read_header(jpeg, TRUE) == JPEG_HEADER_OK;
}

bool startJpeg(jpeg_decompress_struct* jpeg) {
    if (setjmp(reinterpret_cast<JpegErrors*>(jpeg->err)->jump)) return false;
    return jpeg_start_decompress(jpeg) != 0;
}

bool readJpegRow(jpeg_decompress_struct* jpeg, unsigned char* row) {
    if (setjmp(reinterpret_cast<JpegErrors*>(jpeg->err)->jump)) return false;
    JSAMPROW rows[] = {row};
    return jpeg_read_scanlines(jpeg, rows, 1) == 1;
}

struct JpegReader {
    jpeg_decompress_struct jpeg{};
    JpegErrors errors{};
    bool created = false;
    // jpeg_create_decompress itself reports failure by the error handler.
    bool create(std::string_view bytes) {
        jpeg.err = jpeg_std_error(&errors.manager);
        errors.manager.error_exit = jpegFail;
        errors.manager.emit_message = jpegMessage;
        return createIn(this, bytes);
    }
    static bool createIn(JpegReader* reader, std::string_view bytes) {
        if (setjmp(reader->errors.jump)) return false;
        jpeg_create_decompress(&reader->jpeg);
        reader->created = true;
        jpeg_mem_src(&reader->jpeg, reinterpret_cast<const unsigned char*>(bytes.data()),
                     static_cast<unsigned long>(bytes.size()));
        return true;
    }
    JpegReader() = default;
    ~JpegReader() {
        if (created) jpeg_destroy_decompress(&jpeg);
    }
    JpegReader(const JpegReader&) = delete;
    JpegReader& operator=(const JpegReader&) = delete;
};

// Called as the decoder works through each scan: a file of more scans than any encoder writes, or a
// decode abandoned or past its share, stops there.
struct JpegProgress {
    jpeg_progress_mgr manager;
    const Work* work;
};

void jpegProgress(j_common_ptr info) {
    const auto* progress = reinterpret_cast<const JpegProgress*>(info->progress);
    const auto* jpeg = reinterpret_cast<const jpeg_decompress_struct*>(info);
    if (jpeg->input_scan_number > kMaxJpegScans || progress->work->over()) jpegFail(info);
}

// A picture from outside must fit; the program's own are counted, never refused.
std::optional<PixelBudget::Reservation> reserveFor(std::size_t bytes, Budget budget) {
    if (budget == Budget::Limited) return PixelBudget::reserve(bytes);
    return PixelBudget::take(bytes);
}

// The least factor, from `factor` up, whose kept pixels fit `maxPixels` and, without a cover, half
// of the pixel budget, and for a picture from outside whose whole decoding, `needs(factor)` bytes,
// fits the budget: a picture that no factor lets fit is refused, one that fits only scaled down
// further than its cover asks is read so rather than lost.
template <class Needs>
int factorWithin(PixelSize size, int factor, std::optional<std::size_t> maxPixels,
                 std::optional<PixelSize> cover, Budget budget, const Needs& needs) {
    auto fits = [&](int f) {
        const PixelSize kept = keptSize(size, f);
        const std::size_t pixels =
            static_cast<std::size_t>(kept.width) * static_cast<std::size_t>(kept.height);
        if (maxPixels && pixels > *maxPixels) return false;
        if (budget != Budget::Limited) return true;
        return (cover || pixels * 4 <= PixelBudget::kBytes / 2) && needs(f) <= PixelBudget::kBytes;
    };
    while (!fits(factor) && factor < std::max(size.width, size.height)) ++factor;
    return fits(factor) ? factor : 0;
}

std::optional<DecodedImage> finish(DecodedImage image, std::optional<PixelBudget::Reservation>& reservation,
                                   Budget budget) {
    if (budget == Budget::Limited) {
        reservation->shrinkTo(image.pixels.size() * 4);
        image.reservation = std::make_shared<PixelBudget::Reservation>(std::move(*reservation));
    }
    return image;
}

// PNG row by row: nothing of the picture is held but the kept pixels and a few rows, or for an
// interlaced file, whose passes each run over the whole picture, its pixels once.
std::optional<DecodedImage> decodePng(std::string_view bytes, std::optional<std::size_t> maxPixels,
                                      std::optional<PixelSize> cover, int minFactor, Budget budget) {
    const Work work(budget);
    PngReader reader;
    if (!reader.info) return std::nullopt;
    PngInput input{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 0};
    png_set_read_fn(reader.png, &input, pngRead);
    png_set_user_limits(reader.png, kMaxDecodedImageDimension, kMaxDecodedImageDimension);
    // The check bytes of a chunk are not the picture: a damaged one costs nothing but what it damaged.
    png_set_crc_action(reader.png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    // Text, colour profiles and the like are not shown; compressed ones could ask for megabytes.
    static const png_byte kUnread[] = "iCCP\0iTXt\0tEXt\0zTXt\0sPLT\0eXIf";
    png_set_keep_unknown_chunks(reader.png, PNG_HANDLE_CHUNK_NEVER, kUnread, 6);
    PngHead head;
    input.rows = 1;  // the head is read whole
    if (!readPngHead(reader.png, reader.info, &head) || head.width == 0 || head.height == 0)
        return std::nullopt;
    input.rows = pngRowsOf(head.width, head.height, head.interlaced);
    const PixelSize size{static_cast<int>(head.width), static_cast<int>(head.height)};
    const std::size_t rowBytes = std::size_t{head.width} * 4;
    const std::size_t rows = head.interlaced ? head.height : 1;
    // The kept pixels, and the decoder's two rows as the file has them and its inflate window.
    auto needs = [&](int f) {
        const PixelSize kept = keptSize(size, f);
        return static_cast<std::size_t>(kept.width) * kept.height * 4 + rows * rowBytes +
               2 * (head.sourceRowBytes + 1) + (64 << 10) + RowScaler::bytes(kept.width);
    };
    const int factor = factorWithin(
        size, std::max(coverFactor(size, cover), std::clamp(minFactor, 1, std::max(size.width, size.height))),
        maxPixels, cover, budget, needs);
    if (factor == 0) return std::nullopt;
    const PixelSize kept = keptSize(size, factor);
    auto reservation = reserveFor(needs(factor), budget);
    if (!reservation) return std::nullopt;
    DecodedImage image{kept.width, kept.height,
                       std::vector<std::uint32_t>(static_cast<std::size_t>(kept.width) * kept.height), factor,
                       nullptr};
    std::vector<unsigned char> pixels(rows * rowBytes);
    RowScaler scaler(size.width, size.height, factor, image);
    // A read that fails once every row is in has stopped at the end of the rows.
    auto read = [&](unsigned char* row) {
        return !work.over() && (readPngRow(reader.png, row) || input.rowsRead >= input.rows);
    };
    if (!head.interlaced) {
        for (int y = 0; y < size.height; ++y) {
            if (!read(pixels.data())) return std::nullopt;
            scaler.add(pixels.data());
        }
        return finish(std::move(image), reservation, budget);
    }
    for (int pass = 0; pass < 7 && input.rowsRead < input.rows; ++pass)
        for (std::size_t y = 0; y < head.height && input.rowsRead < input.rows; ++y)
            if (!read(pixels.data() + y * rowBytes)) return std::nullopt;
    if (input.rowsRead < input.rows) return std::nullopt;
    for (std::size_t y = 0; y < head.height; ++y) scaler.add(pixels.data() + y * rowBytes);
    return finish(std::move(image), reservation, budget);
}

// One row of the decoder's samples (grey, colour or ink) as RGBA. As in RowScaler::add, only this
// decoding's own buffers, and every pixel of a huge picture: the thread checker's count of each would
// take a camera photo's decode in its builds to half its share of processor time.
__attribute__((no_sanitize("thread"))) void jpegRowToRgba(const unsigned char* samples, int width,
                                                          int samplesPerPixel, unsigned char* rgba) {
    for (int x = 0; x < width; ++x) {
        const unsigned char* in = samples + std::size_t(x) * samplesPerPixel;
        unsigned char* out = rgba + std::size_t(x) * 4;
        if (samplesPerPixel == 4) {
            // Ink as such files store it (Adobe's, 255 for none): each colour times the black, rounded.
            for (int c = 0; c < 3; ++c) {
                const unsigned t = unsigned{in[c]} * in[3] + 128;
                out[c] = static_cast<unsigned char>((t + (t >> 8)) >> 8);
            }
        } else {
            const bool grey = samplesPerPixel == 1;
            out[0] = in[0];
            out[1] = grey ? in[0] : in[1];
            out[2] = grey ? in[0] : in[2];
        }
        out[3] = 255;
    }
}

// JPEG row by row, the decoder itself scaling by up to 8 in its transform and the rest by block means.
// `declaredComponents` is what the file declares, or nothing when its head does not read; with `fallBack`
// set, the file is left to the whole-bitmap decoder.
std::optional<DecodedImage> decodeJpeg(std::string_view bytes, std::optional<std::size_t> maxPixels,
                                       std::optional<PixelSize> cover, int minFactor, Budget budget,
                                       bool& fallBack, std::optional<int>& declaredComponents) {
    const Work work(budget);
    JpegReader reader;
    if (!reader.create(bytes) || !readJpegHead(&reader.jpeg)) {
        fallBack = true;
        return std::nullopt;
    }
    jpeg_decompress_struct& jpeg = reader.jpeg;
    declaredComponents = jpeg.num_components;
    const bool grey = jpeg.jpeg_color_space == JCS_GRAYSCALE;
    // Ink (CMYK, or YCCK that the decoder turns into it) comes out as four samples.
    const bool ink = jpeg.jpeg_color_space == JCS_CMYK || jpeg.jpeg_color_space == JCS_YCCK;
    if (!grey && !ink && jpeg.jpeg_color_space != JCS_YCbCr && jpeg.jpeg_color_space != JCS_RGB) {
        fallBack = true;
        return std::nullopt;
    }
    const int samplesPerPixel = grey ? 1 : ink ? 4 : 3;
    const PixelSize size{static_cast<int>(jpeg.image_width), static_cast<int>(jpeg.image_height)};
    if (size.width <= 0 || size.height <= 0 || size.width > kMaxDecodedImageDimension ||
        size.height > kMaxDecodedImageDimension)
        return std::nullopt;
    // The decoder's own scale divides the factor, so that its rounding up and ours add up to keptSize.
    auto transformScaleOf = [](int f) {
        int scale = 1;
        while (scale < 8 && f % (scale * 2) == 0) scale *= 2;
        return scale;
    };
    const std::size_t components = static_cast<std::size_t>(std::max(jpeg.num_components, 1));
    // The decoder's working memory: a band of rows of each component and, for a progressive file,
    // every coefficient of the picture, kept until its last scan whatever the scale.
    auto working = [&](int scaledWidth, int keptWidth) {
        std::size_t bytes = std::size_t(size.width) * components * 48 + (256 << 10) +
                            std::size_t(scaledWidth) * (components + 4) + RowScaler::bytes(keptWidth);
        if (jpeg_has_multiple_scans(&jpeg))
            bytes += (std::size_t(size.width) + 15) * (std::size_t(size.height) + 15) * components * 2;
        return bytes;
    };
    auto needs = [&](int f) {
        const int scale = transformScaleOf(f);
        const int scaledWidth = (size.width + scale - 1) / scale;
        const PixelSize kept = keptSize(size, f);
        return static_cast<std::size_t>(kept.width) * kept.height * 4 + working(scaledWidth, kept.width);
    };
    const int factor = factorWithin(
        size, std::max(coverFactor(size, cover), std::clamp(minFactor, 1, std::max(size.width, size.height))),
        maxPixels, cover, budget, needs);
    if (factor == 0) return std::nullopt;
    const int transformScale = transformScaleOf(factor);
    jpeg.scale_num = 1;
    jpeg.scale_denom = static_cast<unsigned>(transformScale);
    jpeg.out_color_space = grey ? JCS_GRAYSCALE : ink ? JCS_CMYK : JCS_RGB;
    jpeg.dct_method = JDCT_ISLOW;
    jpeg_calc_output_dimensions(&jpeg);
    const PixelSize scaled{static_cast<int>(jpeg.output_width), static_cast<int>(jpeg.output_height)};
    const int rest = factor / transformScale;
    const PixelSize kept = keptSize(scaled, rest);
    const std::size_t keptBytes = static_cast<std::size_t>(kept.width) * kept.height * 4;
    const std::size_t workingBytes = working(scaled.width, kept.width);
    auto reservation = reserveFor(keptBytes + workingBytes, budget);
    if (!reservation) return std::nullopt;
    jpeg.mem->max_memory_to_use =
        static_cast<long>(std::min<std::size_t>(workingBytes, std::numeric_limits<long>::max()));
    JpegProgress progress{{}, &work};
    progress.manager.progress_monitor = jpegProgress;
    jpeg.progress = &progress.manager;
    if (!startJpeg(&jpeg) || jpeg.output_width != unsigned(scaled.width) ||
        jpeg.output_height != unsigned(scaled.height) || jpeg.output_components != samplesPerPixel)
        return std::nullopt;
    DecodedImage image{kept.width, kept.height,
                       std::vector<std::uint32_t>(static_cast<std::size_t>(kept.width) * kept.height), factor,
                       nullptr};
    std::vector<unsigned char> samples(std::size_t(scaled.width) * samplesPerPixel);
    std::vector<unsigned char> rgba(std::size_t(scaled.width) * 4);
    RowScaler scaler(scaled.width, scaled.height, rest, image);
    for (int y = 0; y < scaled.height; ++y) {
        if (work.over() || !readJpegRow(&jpeg, samples.data())) return std::nullopt;
        jpegRowToRgba(samples.data(), scaled.width, samplesPerPixel, rgba.data());
        scaler.add(rgba.data());
    }
    return finish(std::move(image), reservation, budget);
}

// An uncompressed BMP whose pixels run past the end of the file is cut: the decoder would make the
// whole declared picture out of nothing, slowly, so it is unreadable instead.
bool isCutUncompressedBmp(std::string_view bytes) {
    if (bytes.size() < 34 || !bytes.starts_with("BM")) return false;
    auto le = [&](std::size_t at, int n) {
        std::uint64_t v = 0;
        for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    if (le(14, 4) < 40) return false;  // the old core header has no compression field
    const std::uint64_t compression = le(30, 4);
    if (compression != 0 && compression != 3) return false;  // run-length data may be short
    const std::uint64_t width = le(18, 4), bits = le(28, 2);
    const auto height = static_cast<std::int32_t>(le(22, 4));
    const std::uint64_t rows = height < 0 ? std::uint64_t(-std::int64_t(height)) : std::uint64_t(height);
    const std::uint64_t stride = (width * bits + 31) / 32 * 4;
    return le(10, 4) + stride * rows > bytes.size();
}

std::optional<DecodedImage> decode(std::string_view bytes, std::optional<std::size_t> maxPixels,
                                   std::optional<PixelSize> cover, int minFactor, Budget budget) {
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()) ||
        !imageBytesAreSafeToDecode(bytes))
        return std::nullopt;
    std::string storage;
    const std::string_view decodable = withoutEmptyPngDataChunks(bytes, storage);
    const auto* data = reinterpret_cast<const stbi_uc*>(decodable.data());
    const int length = static_cast<int>(decodable.size());
    int w = 0, h = 0, comp = 0;
    if (!stbi_info_from_memory(data, length, &w, &h, &comp)) return std::nullopt;
    if (w <= 0 || h <= 0 || w > kMaxDecodedImageDimension || h > kMaxDecodedImageDimension)
        return std::nullopt;

    constexpr std::string_view kPngSignature("\x89PNG\r\n\x1a\n", 8);
    if (decodable.starts_with(kPngSignature))
        return decodePng(decodable, maxPixels, cover, minFactor, budget);
    bool jpeg = false;
    std::optional<int> jpegComponents;
    if (const std::size_t marker = decodable.find_first_not_of('\xFF');
        marker != 0 && marker != std::string_view::npos && decodable[marker] == '\xD8') {
        jpeg = true;
        bool fallBack = false;
        auto image = decodeJpeg(decodable.substr(marker - 1), maxPixels, cover, minFactor, budget, fallBack,
                                jpegComponents);
        if (!fallBack) return image;
    }

    // Other formats are decoded whole, so their size as they come is what is bounded.
    const std::size_t pixelCount = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    if (maxPixels && pixelCount > *maxPixels) return std::nullopt;
    if (isCutUncompressedBmp(decodable)) return std::nullopt;
    const int factor = std::max(coverFactor({w, h}, cover), std::clamp(minFactor, 1, std::max(w, h)));
    const PixelSize kept = keptSize({w, h}, factor);
    const std::size_t keptBytes = static_cast<std::size_t>(kept.width) * kept.height * 4;
    // This decoder has no scaled or row-by-row decoding: it makes the whole bitmap (4 bytes a pixel)
    // from its working copy (the file's samples, at most twice that with 16-bit ones) and keeps a copy
    // of the compressed bytes; the kept pixels come on top. A JPEG holds each component the file
    // declares (it reports at most three) and, when progressive, two bytes of coefficients for each
    // of its samples, over blocks of 16 pixels.
    std::size_t workingBytes = 0;
    if (jpeg) {
        const std::size_t padded = (std::size_t(w) + 15) * (std::size_t(h) + 15);
        workingBytes = padded * 3 * std::size_t(jpegComponents.value_or(4)) + pixelCount * 4;
    } else {
        const std::size_t sampleBytes =
            static_cast<std::size_t>(std::max(comp, 1)) * (stbi_is_16_bit_from_memory(data, length) ? 2 : 1);
        workingBytes = pixelCount * (4 + 2 * sampleBytes);
    }
    workingBytes += decodable.size() + keptBytes;
    auto reservation = reserveFor(workingBytes, budget);
    if (!reservation) return std::nullopt;
    stbi_uc* rgba = stbi_load_from_memory(data, length, &w, &h, &comp, 4);
    if (!rgba) return std::nullopt;
    DecodedImage image{kept.width, kept.height,
                       std::vector<std::uint32_t>(static_cast<std::size_t>(kept.width) * kept.height), factor,
                       nullptr};
    RowScaler scaler(w, h, factor, image);
    for (int y = 0; y < h; ++y) scaler.add(rgba + static_cast<std::size_t>(y) * w * 4);
    stbi_image_free(rgba);
    return finish(std::move(image), reservation, budget);
}

}  // namespace

int coverFactor(PixelSize size, std::optional<PixelSize> cover) {
    if (!cover) return 1;
    return std::max(
        1, std::min(size.width / std::max(cover->width, 1), size.height / std::max(cover->height, 1)));
}

PixelSize keptSize(PixelSize size, int factor) {
    factor = std::max(factor, 1);
    return {(size.width + factor - 1) / factor, (size.height + factor - 1) / factor};
}

std::optional<PixelSize> declaredImageSize(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()) ||
        !imageBytesAreSafeToDecode(bytes))
        return std::nullopt;
    std::string storage;
    const std::string_view decodable = withoutEmptyPngDataChunks(bytes, storage);
    int w = 0, h = 0, comp = 0;
    if (!stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(decodable.data()),
                               static_cast<int>(decodable.size()), &w, &h, &comp) ||
        w <= 0 || h <= 0)
        return std::nullopt;
    return PixelSize{w, h};
}

std::size_t imageFileBytesFitting(PixelSize size) {
    return static_cast<std::size_t>(std::max(size.width, 0)) *
               static_cast<std::size_t>(std::max(size.height, 0)) * 8 +
           (std::size_t{256} << 10);
}

std::optional<bool> startsAsImage(std::string_view bytes) {
    constexpr std::string_view kPng("\x89PNG\r\n\x1a\n", 8);
    // A JPEG's start-of-image marker may follow fill bytes, which the decoder skips; no file has more
    // than a few.
    constexpr std::size_t kMostFill = 16;
    const std::size_t marker = bytes.substr(0, kMostFill).find_first_not_of('\xFF');
    if (marker != 0 && !bytes.empty()) {
        if (marker == std::string_view::npos)
            return bytes.size() < kMostFill ? std::nullopt : std::optional(false);
        return bytes[marker] == '\xD8';
    }
    auto startsWith = [&](std::string_view head) -> std::optional<bool> {
        const std::size_t n = std::min(bytes.size(), head.size());
        if (bytes.substr(0, n) != head.substr(0, n)) return false;
        if (n < head.size()) return std::nullopt;
        return true;
    };
    for (auto head : {startsWith(kPng), startsWith("GIF87a"), startsWith("GIF89a")})
        if (!head || *head) return head;
    // A bitmap's file head, then the size of its information head, one of those the decoder knows.
    if (auto bitmap = startsWith("BM"); bitmap != true) return bitmap;
    if (bytes.size() < 18) return std::nullopt;
    const auto infoSize = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[14])) |
                          static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[15])) << 8 |
                          static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[16])) << 16 |
                          static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[17])) << 24;
    return infoSize == 12 || infoSize == 40 || infoSize == 56 || infoSize == 108 || infoSize == 124;
}

bool ArrivingImageFile::append(std::string_view piece) {
    bytes_.append(piece);
    if (startsAsImage(bytes_) == false) return false;
    if (!declared_ && bytes_.size() >= headReadAt_ * 2) {
        declared_ = declaredImageSize(bytes_);
        headReadAt_ = bytes_.size();
    }
    return !declared_ || bytes_.size() <= imageFileBytesFitting(*declared_);
}

std::shared_ptr<HeldImageFiles> HeldImageFiles::create(std::size_t bytes, int downloads,
                                                       std::shared_ptr<DispatchQueue> queue) {
    return std::make_shared<HeldImageFiles>(bytes, downloads,
                                            queue ? std::move(queue) : DispatchQueue::mainQueue());
}

bool fairToStart(std::size_t all, std::size_t ofHost, std::size_t mostOfAnother, std::size_t limit,
                 std::size_t hosts) {
    if (all < limit) return true;
    if (ofHost >= mostOfAnother) return false;
    return all < 2 * limit || (hosts > 1 && ofHost < std::max<std::size_t>(limit / hosts, 1));
}

HeldImageFiles::Room::~Room() {
    {
        std::lock_guard lock(files_->mutex_);
        files_->held_ -= bytes_;
        if (downloading_) --files_->downloading_;
        files_->holdLocked(host_, -static_cast<std::ptrdiff_t>(bytes_), downloading_ ? -1 : 0);
        if (giveBack_) std::erase(files_->rooms_, this);
        if (askedBack_) --files_->askedBack_;
    }
    files_->admit();
}

std::size_t HeldImageFiles::Room::bytes() const {
    std::lock_guard lock(files_->mutex_);
    return bytes_;
}

bool HeldImageFiles::Room::beyondShare() const {
    std::lock_guard lock(files_->mutex_);
    return beyondShare_;
}

bool HeldImageFiles::Room::resize(std::size_t bytes) {
    return resizeTo(bytes, false);
}

bool HeldImageFiles::Room::grow(std::size_t bytes) {
    return resizeTo(bytes, true);
}

bool HeldImageFiles::Room::resizeTo(std::size_t bytes, bool withinShare) {
    {
        std::lock_guard lock(files_->mutex_);
        HeldImageFiles& files = *files_;
        if (bytes > bytes_ && files.held_ != bytes_ && files.held_ - bytes_ + bytes > files.bytes_)
            return false;
        if (bytes > bytes_ && withinShare && files.othersWaitLocked(host_) &&
            files.holdOf(host_).bytes - bytes_ + bytes > files.shareLocked())
            return false;
        files.held_ = files.held_ - bytes_ + bytes;
        files.peak_ = std::max(files.peak_, files.held_);
        files.holdLocked(host_, static_cast<std::ptrdiff_t>(bytes) - static_cast<std::ptrdiff_t>(bytes_), 0);
        const bool less = bytes < bytes_;
        bytes_ = bytes;
        if (!less) return true;
    }
    files_->admit();
    return true;
}

void HeldImageFiles::Room::arrived() {
    {
        std::lock_guard lock(files_->mutex_);
        if (!downloading_) return;
        downloading_ = false;
        --files_->downloading_;
        files_->holdLocked(host_, 0, -1);
        if (giveBack_) std::erase(files_->rooms_, this);
        giveBack_ = nullptr;
        if (askedBack_) --files_->askedBack_;
        askedBack_ = false;
    }
    files_->admit();
}

void HeldImageFiles::Room::onAskedBack(std::function<void()> giveBack) {
    {
        std::lock_guard lock(files_->mutex_);
        if (!downloading_ || !giveBack || beyondShare_) return;
        if (!giveBack_) files_->rooms_.push_back(this);
        giveBack_ = std::move(giveBack);
    }
    // Someone may be waiting for it already.
    files_->admit();
}

void HeldImageFiles::Room::keptWhenAsked() {
    {
        std::lock_guard lock(files_->mutex_);
        if (!askedBack_) return;
        askedBack_ = false;
        --files_->askedBack_;
    }
    files_->admit();
}

void HeldImageFiles::wait(Ask ask, Admitted admitted) {
    {
        std::lock_guard lock(mutex_);
        const bool askedAgain = ask.askedAgain;
        ++waitingOf_[ask.host];
        Waiter waiter{std::move(ask), std::move(admitted), {}};
        if (askedAgain)
            waiting_.push_front(std::move(waiter));
        else
            waiting_.push_back(std::move(waiter));
    }
    admit();
}

std::shared_ptr<HeldImageFiles::Room> HeldImageFiles::take(std::size_t bytes) {
    std::lock_guard lock(mutex_);
    if (!waiting_.empty() || !fitsLocked(bytes)) return nullptr;
    held_ += bytes;
    peak_ = std::max(peak_, held_);
    holdLocked({}, static_cast<std::ptrdiff_t>(bytes), 0);
    return std::shared_ptr<Room>(new Room(shared_from_this(), bytes, false, {}));
}

HeldImageFiles::Hold HeldImageFiles::holdOf(const std::string& host) const {
    auto it = hosts_.find(host);
    return it == hosts_.end() ? Hold{} : it->second;
}

void HeldImageFiles::holdLocked(const std::string& host, std::ptrdiff_t bytes, int downloads) {
    Hold& hold = hosts_[host];
    hold.bytes = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(hold.bytes) + bytes);
    hold.downloads += downloads;
    if (hold.bytes == 0 && hold.downloads == 0) hosts_.erase(host);
}

std::size_t HeldImageFiles::shareLocked() const {
    std::size_t hosts = hosts_.size();
    for (const auto& [host, count] : waitingOf_)
        if (!hosts_.count(host)) ++hosts;
    return bytes_ / std::max<std::size_t>(hosts, 1);
}

bool HeldImageFiles::largerThanAShareLocked(const Ask& ask, std::size_t share) const {
    const Hold hold = holdOf(ask.host);
    if (!ask.askedAgain || hold.downloads > 0 || hold.bytes + ask.bytes <= share ||
        hold.bytes + ask.bytes > bytes_)
        return false;
    // One such file at a time: another host's, held already, is not waited for.
    for (const auto& [host, other] : hosts_)
        if (host != ask.host && other.bytes > share) return false;
    return true;
}

bool HeldImageFiles::othersWaitLocked(const std::string& host) const {
    return waitingOf_.size() > waitingOf_.count(host);
}

bool HeldImageFiles::askBackLocked(const std::string& forHost, std::vector<std::function<void()>>& calls) {
    // One at a time: the room on its way back may be all that is needed.
    if (askedBack_ > 0) return true;
    const std::size_t share = shareLocked();
    Room* chosen = nullptr;
    std::size_t most = share;
    // The newest download of the host holding most beyond its share.
    for (Room* room : rooms_) {
        if (room->host_ == forHost) continue;
        const std::size_t held = holdOf(room->host_).bytes;
        if (held > most || (chosen && room->host_ == chosen->host_)) {
            chosen = room;
            most = held;
        }
    }
    if (!chosen) return false;
    calls.push_back(std::move(chosen->giveBack_));
    chosen->giveBack_ = nullptr;
    chosen->askedBack_ = true;
    ++askedBack_;
    std::erase(rooms_, chosen);
    return true;
}

std::deque<HeldImageFiles::Waiter>::iterator HeldImageFiles::nextLocked(
    const std::unordered_set<std::string>& passed) {
    auto next = waiting_.end();
    Hold least;
    // Only a host's first waiting one counts; one pass, for a page may queue hundreds.
    std::unordered_set<std::string_view> seen;
    for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
        if (!seen.insert(it->ask.host).second || passed.count(it->ask.host)) continue;
        const Hold hold = holdOf(it->ask.host);
        if (next != waiting_.end() &&
            std::tie(hold.downloads, hold.bytes) >= std::tie(least.downloads, least.bytes))
            continue;
        next = it;
        least = hold;
    }
    return next;
}

void HeldImageFiles::admit() {
    std::vector<std::pair<Waiter, std::shared_ptr<Room>>> admitted;
    std::vector<std::function<void()>> askedBack;
    {
        std::lock_guard lock(mutex_);
        // Hosts whose next file would take them past their share: they wait without holding up others.
        std::unordered_set<std::string> passed;
        while (!waiting_.empty()) {
            const auto next = nextLocked(passed);
            if (next == waiting_.end()) break;
            const Ask& ask = next->ask;
            const Hold hold = holdOf(ask.host);
            if (ask.download) {
                int most = 0;
                std::size_t loading = waitingOf_.size();  // hosts downloading or waiting to
                for (const auto& [host, other] : hosts_) {
                    if (other.downloads > 0 && !waitingOf_.count(host)) ++loading;
                    if (host != ask.host) most = std::max(most, other.downloads);
                }
                if (!fairToStart(static_cast<std::size_t>(downloading_),
                                 static_cast<std::size_t>(hold.downloads), static_cast<std::size_t>(most),
                                 static_cast<std::size_t>(downloads_), loading))
                    break;
            }
            std::size_t bytes = ask.bytes;
            bool beyondShare = false;
            if (const std::size_t share = shareLocked(); held_ != 0 && share < bytes_) {
                const std::size_t left = share > hold.bytes ? share - hold.bytes : 0;
                if (bytes > left && largerThanAShareLocked(ask, share)) {
                    // A file no share holds, asked again by a host downloading nothing: let in as
                    // soon as it fits, else it would wait for every other host's queue; and, let in
                    // beyond its share, never asked back for it.
                    if (!fitsLocked(bytes)) {
                        askBackLocked(ask.host, askedBack);
                        passed.insert(ask.host);
                        continue;
                    }
                    beyondShare = true;
                } else if (bytes > left) {
                    if (ask.least == 0 || left < ask.least) {
                        passed.insert(ask.host);
                        continue;
                    }
                    bytes = left;
                }
            }
            if (!fitsLocked(bytes)) {
                const std::size_t free = bytes_ - std::min(held_, bytes_);
                if (ask.least == 0 || free < ask.least || hold.bytes >= held_ - hold.bytes) {
                    // Within its share: what another host holds beyond its own is given back for it,
                    // and another host's file that fits goes meanwhile.
                    askBackLocked(ask.host, askedBack);
                    passed.insert(ask.host);
                    continue;
                }
                bytes = free;
            }
            held_ += bytes;
            peak_ = std::max(peak_, held_);
            if (ask.download) ++downloading_;
            holdLocked(ask.host, static_cast<std::ptrdiff_t>(bytes), ask.download ? 1 : 0);
            // Made here, but let go outside the lock, where its destructor may run.
            auto room = std::shared_ptr<Room>(new Room(shared_from_this(), bytes, ask.download, ask.host));
            // Let in beyond its share as a file no share holds: asked back, it would only come again.
            room->beyondShare_ =
                beyondShare || (ask.askedAgain && hold.downloads == 0 && hold.bytes + bytes > shareLocked());
            if (--waitingOf_[ask.host] == 0) waitingOf_.erase(ask.host);
            admitted.emplace_back(std::move(*next), std::move(room));
            waiting_.erase(next);
        }
    }
    for (auto& [waiter, room] : admitted)
        queue_->async([callback = std::move(waiter.admitted), room = std::move(room),
                       pending = std::make_shared<PendingWork::Token>(std::move(waiter.pending))]() mutable {
            callback(std::move(room));
        });
    for (auto& giveBack : askedBack) queue_->async(std::move(giveBack));
}

void HeldImageFiles::cancelWaiting() {
    std::deque<Waiter> dropped;
    {
        std::lock_guard lock(mutex_);
        dropped.swap(waiting_);
        waitingOf_.clear();
    }
}

std::size_t HeldImageFiles::heldBytes() const {
    std::lock_guard lock(mutex_);
    return held_;
}

std::size_t HeldImageFiles::peakBytes() const {
    std::lock_guard lock(mutex_);
    return peak_;
}

void HeldImageFiles::forgetPeak() {
    std::lock_guard lock(mutex_);
    peak_ = held_;
}

std::size_t HeldImageFiles::waiting() const {
    std::lock_guard lock(mutex_);
    return waiting_.size();
}

std::string ArrivingImageFile::take() {
    std::string bytes = std::move(bytes_);
    bytes_.clear();
    return bytes;
}

std::optional<DecodedImage> decodeImage(std::string_view bytes, std::optional<std::size_t> maxPixels,
                                        std::optional<PixelSize> cover) {
    return decode(bytes, maxPixels, cover, 1, Budget::Counted);
}

std::optional<DecodedImage> decodeImageWithinBudget(std::string_view bytes, std::size_t maxPixels,
                                                    std::optional<PixelSize> cover, int minFactor) {
    return decode(bytes, maxPixels, cover, minFactor, Budget::Limited);
}

}  // namespace plat
