// Text field parsers.
#include "core/text_fields.h"

#include <cstring>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define PLCWIRE_HEX_WORDS_SSE2 1
#endif

namespace {

std::uint16_t wordField(const std::uint8_t* text) {
    return static_cast<std::uint16_t>(hexField(text, 4));
}

}  // namespace

void hexWords(const std::uint8_t* text, int n, std::uint16_t* out) {
    int k = 0;
#ifdef PLCWIRE_HEX_WORDS_SSE2
    // Four words (sixteen characters) at a time: every character tested as a digit, the
    // digit values found, then paired into bytes and the bytes into words.
    const __m128i belowZero = _mm_set1_epi8('0' - 1), aboveNine = _mm_set1_epi8('9' + 1);
    const __m128i belowA = _mm_set1_epi8('a' - 1), aboveF = _mm_set1_epi8('f' + 1);
    const __m128i caseBit = _mm_set1_epi8(0x20), lowNibble = _mm_set1_epi8(0x0F);
    const __m128i nine = _mm_set1_epi8(9), lowBytes = _mm_set1_epi16(0x00FF);
    const __m128i lowHalves = _mm_set1_epi32(0xFFFF), bias32 = _mm_set1_epi32(0x8000);
    const __m128i bias16 = _mm_set1_epi16(-0x8000);
    for (; k + 4 <= n; k += 4) {
        const std::uint8_t* at = text + 4 * k;
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        // Signed compares: bytes of 0x80 and above are negative and never digits.
        const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(x, belowZero), _mm_cmplt_epi8(x, aboveNine));
        const __m128i folded = _mm_or_si128(x, caseBit);
        const __m128i letter =
            _mm_and_si128(_mm_cmpgt_epi8(folded, belowA), _mm_cmplt_epi8(folded, aboveF));
        if (_mm_movemask_epi8(_mm_or_si128(digit, letter)) != 0xFFFF) {
            for (int j = 0; j < 4; ++j) out[k + j] = wordField(at + 4 * j);
            continue;
        }
        const __m128i v = _mm_add_epi8(_mm_and_si128(x, lowNibble), _mm_and_si128(letter, nine));
        const __m128i bytes =
            _mm_or_si128(_mm_slli_epi16(_mm_and_si128(v, lowBytes), 4), _mm_srli_epi16(v, 8));
        const __m128i words = _mm_or_si128(_mm_slli_epi32(_mm_and_si128(bytes, lowHalves), 8),
                                           _mm_srli_epi32(bytes, 16));
        // Words of 0..0xFFFF through the signed pack: shifted down by 0x8000 and back.
        const __m128i shifted = _mm_sub_epi32(words, bias32);
        const __m128i packed = _mm_add_epi16(_mm_packs_epi32(shifted, shifted), bias16);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + k), packed);
    }
#endif
    for (; k < n; ++k) {
        const int word = hexWordDigits(text + 4 * k);
        out[k] = word >= 0 ? static_cast<std::uint16_t>(word) : wordField(text + 4 * k);
    }
}

bool textAt(const std::uint8_t* bytes, int count, int at, const char* text) {
    const auto length = static_cast<int>(std::strlen(text));
    if (at < 0 || count < 0 || length > count - at) return false;
    return std::memcmp(bytes + at, text, static_cast<std::size_t>(length)) == 0;
}
