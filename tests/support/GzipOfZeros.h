#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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

// A whole gzip stream (checksum and size filled in) of `head`, `unit` repeated `count` times, then
// `tail`: the repeats are back-references, so megabytes of text cost a few kilobytes. `unit` holds one
// to four bytes.
inline std::string gzipOfRepeats(std::string_view head, std::string_view unit, std::size_t count,
                                 std::string_view tail) {
    std::uint32_t table[256];
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    std::uint32_t crc = 0xFFFFFFFFu;
    std::uint32_t length = 0;
    auto sum = [&](char byte) {
        crc = table[(crc ^ static_cast<unsigned char>(byte)) & 0xFF] ^ (crc >> 8);
        ++length;
    };
    std::string out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
    std::uint32_t bits = 0;
    int filled = 0;
    auto put = [&](std::uint32_t value, int n) {  // least significant bit first
        for (int i = 0; i < n; ++i) {
            bits |= ((value >> i) & 1u) << filled;
            if (++filled == 8) {
                out += static_cast<char>(bits);
                bits = 0;
                filled = 0;
            }
        }
    };
    auto code = [&](std::uint32_t value, int n) {  // Huffman codes go most significant bit first
        for (int i = n - 1; i >= 0; --i) put((value >> i) & 1u, 1);
    };
    auto literal = [&](char byte) {
        const auto b = static_cast<unsigned char>(byte);
        if (b < 144)
            code(0x30 + b, 8);
        else
            code(0x190 + b - 144, 9);
        sum(byte);
    };
    put(1, 1);  // last block
    put(1, 2);  // fixed Huffman codes
    for (char c : head) literal(c);
    std::size_t left = unit.size() * count;
    if (count > 0) {
        for (char c : unit) literal(c);
        left -= unit.size();
    }
    std::size_t at = 0;  // where the repeats are within `unit`
    for (; left >= 258; left -= 258) {
        code(0xC5, 8);                                         // length 258
        code(static_cast<std::uint32_t>(unit.size() - 1), 5);  // distance 1 to 4
        for (int i = 0; i < 258; ++i, at = (at + 1) % unit.size()) sum(unit[at]);
    }
    for (; left > 0; --left, at = (at + 1) % unit.size()) literal(unit[at]);
    for (char c : tail) literal(c);
    code(0, 7);  // end of block
    if (filled) out += static_cast<char>(bits);
    crc ^= 0xFFFFFFFFu;
    for (int i = 0; i < 4; ++i) out += static_cast<char>((crc >> (8 * i)) & 0xFF);
    for (int i = 0; i < 4; ++i) out += static_cast<char>((length >> (8 * i)) & 0xFF);
    return out;
}

}  // namespace vtest
