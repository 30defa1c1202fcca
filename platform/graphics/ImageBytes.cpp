#include "platform/graphics/ImageBytes.h"

#include <cstddef>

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

}  // namespace plat
