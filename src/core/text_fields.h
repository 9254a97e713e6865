// Reading number fields of text answers: hexadecimal and decimal digits as the controllers
// write them, converted in place from exactly the field's own characters.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

namespace text_fields_detail {

// The value of each character as a digit (0 to 15), 16 for any other character.
inline constexpr std::array<std::uint8_t, 256> kDigitValue = [] {
    std::array<std::uint8_t, 256> table{};
    for (auto& v : table) v = 16;
    for (int c = '0'; c <= '9'; ++c) table[c] = static_cast<std::uint8_t>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c) table[c] = static_cast<std::uint8_t>(c - 'A' + 10);
    for (int c = 'a'; c <= 'f'; ++c) table[c] = static_cast<std::uint8_t>(c - 'a' + 10);
    return table;
}();

// Four characters as one 32-bit value, the first in the low byte.
inline std::uint32_t loadFour(const std::uint8_t* text) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return text[0] | (text[1] << 8) | (text[2] << 16) | (static_cast<std::uint32_t>(text[3]) << 24);
#else
    std::uint32_t x;
    std::memcpy(&x, text, 4);
    return x;
#endif
}

inline bool isBlank(std::uint8_t c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The field read as the C library's conversion in `base` reads a NUL-terminated copy of
// its first `width` characters (at most 8): leading blanks, one sign, in base 16 a "0x"
// prefix, then digits up to the first character that is not one. The magnitude is
// negated (modulo 2^32) for a minus sign.
inline std::uint32_t readField(const std::uint8_t* text, int width, std::uint32_t base) {
    if (width > 8) width = 8;
    int i = 0;
    while (i < width && isBlank(text[i])) ++i;
    bool negative = false;
    if (i < width && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (base == 16 && i + 1 < width && text[i] == '0' && (text[i + 1] | 0x20) == 'x') i += 2;
    std::uint32_t value = 0;
    for (; i < width; ++i) {
        const std::uint32_t digit = kDigitValue[text[i]];
        if (digit >= base) break;
        value = value * base + digit;
    }
    return negative ? 0u - value : value;
}

}  // namespace text_fields_detail

// Four characters at `text` as one word when all four are hexadecimal digits (either
// case), -1 otherwise. The four are tested and converted together, as one 32-bit value.
inline int hexWordDigits(const std::uint8_t* text) {
    const std::uint32_t x = text_fields_detail::loadFour(text);
    // The top bit of each byte of `digit` is set for '0'..'9', of `letter` for 'A'..'F' or
    // 'a'..'f'; both hold only for bytes below 0x80, which then carry into no neighbour.
    const std::uint32_t digit = (x + 0x50505050u) & ~(x + 0x46464646u);
    const std::uint32_t folded = x | 0x20202020u;
    const std::uint32_t letter = (folded + 0x1F1F1F1Fu) & ~(folded + 0x19191919u);
    if (((digit | letter) & ~x & 0x80808080u) != 0x80808080u) return -1;
    // Each byte's digit value: its low four bits, plus 9 for a letter (bit 6 set).
    const std::uint32_t v = (x & 0x0F0F0F0Fu) + 9 * ((x >> 6) & 0x01010101u);
    const std::uint32_t pairs = ((v & 0x000F000Fu) << 4) | ((v >> 8) & 0x000F000Fu);
    return static_cast<int>(((pairs & 0xFFu) << 8) | ((pairs >> 16) & 0xFFu));
}

// True when the four characters at `text` are digits as the controllers that write upper
// case only send them: '0'..'9' and 'A'..'F' (a lower-case letter is not one).
inline bool isUpperHexWord(const std::uint8_t* text) {
    const std::uint32_t x = text_fields_detail::loadFour(text);
    const std::uint32_t digit = (x + 0x50505050u) & ~(x + 0x46464646u);
    const std::uint32_t letter = (x + 0x3F3F3F3Fu) & ~(x + 0x39393939u);
    return ((digit | letter) & ~x & 0x80808080u) == 0x80808080u;
}

// The word of four characters that are digits (either case), without testing them: for
// fields already found to be digits.
inline std::uint16_t hexWordOfDigits(const std::uint8_t* text) {
    const std::uint32_t x = text_fields_detail::loadFour(text);
    const std::uint32_t v = (x & 0x0F0F0F0Fu) + 9 * ((x >> 6) & 0x01010101u);
    const std::uint32_t pairs = ((v & 0x000F000Fu) << 4) | ((v >> 8) & 0x000F000Fu);
    return static_cast<std::uint16_t>(((pairs & 0xFFu) << 8) | ((pairs >> 16) & 0xFFu));
}

// The word of four upper-case digits ('0'..'9', 'A'..'F'), -1 for anything else.
inline int upperHexWordDigits(const std::uint8_t* text) {
    return isUpperHexWord(text) ? hexWordOfDigits(text) : -1;
}

// The value of the `width` characters at `text` (at most 8 are used) read as hexadecimal,
// as strtoul in base 16 reads a copy of just those characters: leading blanks and a sign
// are taken, and the conversion stops at the first character that is not a digit (0 when
// the first one is not). Reads at most `width` bytes, whatever they hold.
inline std::uint32_t hexField(const std::uint8_t* text, int width) {
    // A word as the controllers send it, four digits, goes straight through.
    if (width == 4) {
        const int word = hexWordDigits(text);
        if (word >= 0) return static_cast<std::uint32_t>(word);
    }
    return text_fields_detail::readField(text, width, 16);
}
// The same with a signed conversion (strtol): "FFFF" is 65535, "-1" is -1.
inline std::int32_t signedHexField(const std::uint8_t* text, int width) {
    return static_cast<std::int32_t>(hexField(text, width));
}
// The same in base 10 (strtol): "0012" is 12, "12A" is 12.
inline std::int32_t decField(const std::uint8_t* text, int width) {
    return static_cast<std::int32_t>(text_fields_detail::readField(text, width, 10));
}

// `n` words of four characters each, back to back from `text`, each read as
// hexField(text + 4 * k, 4) reads it (words of four digits at memory speed, anything else
// through the field reader).
void hexWords(const std::uint8_t* text, int n, std::uint16_t* out);

// True when the `count` bytes at `bytes` hold `text` (NUL-terminated) at position `at`,
// with all of it inside the count.
bool textAt(const std::uint8_t* bytes, int count, int at, const char* text);
