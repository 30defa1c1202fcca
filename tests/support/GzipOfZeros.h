#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vtest {

// A gzip stream that inflates to `size` zero bytes from a few hundred kilobytes: one literal, then
// back-references of 258 bytes in a fixed-Huffman block. Its checksum is not filled in.
inline std::string gzipOfZeros(std::size_t size) {
    std::string out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
    std::uint32_t bits = 0;
    int count = 0;
    auto put = [&](std::uint32_t value, int n) {  // least significant bit first
        for (int i = 0; i < n; ++i) {
            bits |= ((value >> i) & 1u) << count;
            if (++count == 8) {
                out += static_cast<char>(bits);
                bits = 0;
                count = 0;
            }
        }
    };
    auto code = [&](std::uint32_t value, int n) {  // Huffman codes go most significant bit first
        for (int i = n - 1; i >= 0; --i) put((value >> i) & 1u, 1);
    };
    put(1, 1);      // last block
    put(1, 2);      // fixed Huffman codes
    code(0x30, 8);  // literal 0
    for (std::size_t made = 1; made + 258 <= size; made += 258) {
        code(0xC5, 8);  // length 258
        code(0, 5);     // distance 1
    }
    code(0, 7);  // end of block
    if (count) out += static_cast<char>(bits);
    out.append(8, '\0');  // CRC and size, never reached
    return out;
}

}  // namespace vtest
