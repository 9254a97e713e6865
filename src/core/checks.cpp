// Sum and exclusive-OR check codes.
#include "core/checks.h"

#include <cstring>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define PLCWIRE_CHECKS_SSE2 1
#endif

namespace {
constexpr char kHexDigits[] = "0123456789ABCDEF";
}

// Both codes run over whole answers, thousands of characters for the largest reads, so
// they take sixteen or eight bytes per step; the remainder goes byte by byte.
std::uint8_t sum8(const std::uint8_t* bytes, int count) {
    std::uint32_t sum = 0;
    int i = 0;
#ifdef PLCWIRE_CHECKS_SSE2
    // Each step adds the sixteen bytes into two 64-bit lanes (a sum of absolute
    // differences with zero); only the low 32 bits of each lane matter modulo 256.
    const __m128i zero = _mm_setzero_si128();
    __m128i lanes = zero;
    for (; i + 16 <= count; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        lanes = _mm_add_epi64(lanes, _mm_sad_epu8(v, zero));
    }
    sum = static_cast<std::uint32_t>(_mm_cvtsi128_si32(lanes)) +
          static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(lanes, 8)));
#endif
    for (; i < count; ++i) sum += bytes[i];
    return static_cast<std::uint8_t>(sum);
}

std::uint8_t xor8(const std::uint8_t* bytes, int count) {
    std::uint64_t folded = 0;
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, sizeof word);
        folded ^= word;
    }
    // The eight byte lanes onto one: XOR does not care which lane a byte was in.
    folded ^= folded >> 32;
    folded ^= folded >> 16;
    folded ^= folded >> 8;
    auto code = static_cast<std::uint8_t>(folded);
    for (; i < count; ++i) code = static_cast<std::uint8_t>(code ^ bytes[i]);
    return code;
}

void putCheckText(std::uint8_t* out, std::uint8_t code) {
    out[0] = static_cast<std::uint8_t>(kHexDigits[code >> 4]);
    out[1] = static_cast<std::uint8_t>(kHexDigits[code & 0xF]);
}

bool checkTextMatches(const std::uint8_t* text, std::uint8_t code) {
    std::uint8_t expected[2];
    putCheckText(expected, code);
    return text[0] == expected[0] && text[1] == expected[1];
}
