// Reading number fields of text answers: hexadecimal and decimal digits as the controllers
// write them, converted from exactly the field's own characters.
#pragma once

#include <cstdint>

// The value of the `width` characters at `text` (at most 8 are used) read as hexadecimal,
// as strtoul in base 16 reads a copy of just those characters: leading blanks and a sign
// are taken, and the conversion stops at the first character that is not a digit (0 when
// the first one is not). Reads exactly `width` bytes, whatever they hold.
std::uint32_t hexField(const std::uint8_t* text, int width);
// The same with a signed conversion (strtol): "FFFF" is 65535, "-1" is -1.
std::int32_t signedHexField(const std::uint8_t* text, int width);
// The same in base 10 (strtol): "0012" is 12, "12A" is 12.
std::int32_t decField(const std::uint8_t* text, int width);

// True when the `count` bytes at `bytes` hold `text` (NUL-terminated) at position `at`,
// with all of it inside the count.
bool textAt(const std::uint8_t* bytes, int count, int at, const char* text);
