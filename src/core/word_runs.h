// Runs of 16-bit words in an answer's binary data, taken into the caller's array in one
// pass: little-endian (low byte first) or big-endian (high byte first).
#pragma once

#include <cstdint>
#include <cstring>

namespace word_runs_detail {

constexpr bool kHostIsLittleEndian =
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    false;
#else
    true;
#endif

// The two bytes of every 16-bit lane swapped.
inline std::uint64_t swapLanes(std::uint64_t x) {
    return ((x & 0x00FF00FF00FF00FFull) << 8) | ((x >> 8) & 0x00FF00FF00FF00FFull);
}

}  // namespace word_runs_detail

// `n` words of two bytes each from `data`, low byte first.
inline void littleEndianWords(const std::uint8_t* data, int n, std::uint16_t* out) {
    if (n <= 0) return;
    if (word_runs_detail::kHostIsLittleEndian) {
        std::memcpy(out, data, static_cast<std::size_t>(n) * 2);
        return;
    }
    for (int k = 0; k < n; ++k) {
        out[k] = static_cast<std::uint16_t>(data[2 * k] | (data[2 * k + 1] << 8));
    }
}

// `n` words of two bytes each from `data`, high byte first.
inline void bigEndianWords(const std::uint8_t* data, int n, std::uint16_t* out) {
    int k = 0;
    if (word_runs_detail::kHostIsLittleEndian) {
        // Four words at a time: their bytes swapped within each word.
        for (; k + 4 <= n; k += 4) {
            std::uint64_t x;
            std::memcpy(&x, data + 2 * k, 8);
            x = word_runs_detail::swapLanes(x);
            std::memcpy(out + k, &x, 8);
        }
    }
    for (; k < n; ++k) {
        out[k] = static_cast<std::uint16_t>((data[2 * k] << 8) | data[2 * k + 1]);
    }
}
