// Reading number fields of text answers: hexadecimal and decimal digits as the controllers
// write them, converted in place from exactly the field's own characters.
#pragma once

#include <array>
#include <cstdint>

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

// The value of the `width` characters at `text` (at most 8 are used) read as hexadecimal,
// as strtoul in base 16 reads a copy of just those characters: leading blanks and a sign
// are taken, and the conversion stops at the first character that is not a digit (0 when
// the first one is not). Reads at most `width` bytes, whatever they hold.
inline std::uint32_t hexField(const std::uint8_t* text, int width) {
    // A word as the controllers send it, four digits, goes straight through the table.
    if (width == 4) {
        using text_fields_detail::kDigitValue;
        const std::uint32_t a = kDigitValue[text[0]], b = kDigitValue[text[1]],
                            c = kDigitValue[text[2]], d = kDigitValue[text[3]];
        if ((a | b | c | d) < 16) return (a << 12) | (b << 8) | (c << 4) | d;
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

// True when the `count` bytes at `bytes` hold `text` (NUL-terminated) at position `at`,
// with all of it inside the count.
bool textAt(const std::uint8_t* bytes, int count, int at, const char* text);
