// Check codes of serial frames: the 8-bit sum and the exclusive OR of a run of bytes, and
// the two upper-case hexadecimal characters in which frames carry them.
#pragma once

#include <cstdint>

// The sum of `count` bytes, modulo 256 (0 for no bytes).
std::uint8_t sum8(const std::uint8_t* bytes, int count);
// The exclusive OR of `count` bytes (0 for no bytes).
std::uint8_t xor8(const std::uint8_t* bytes, int count);

// Writes `code` as two upper-case hexadecimal characters ("%02X") at `out`.
void putCheckText(std::uint8_t* out, std::uint8_t code);
// True when the two characters at `text` are exactly `code` as "%02X" writes it: lower-case
// digits do not match.
bool checkTextMatches(const std::uint8_t* text, std::uint8_t code);
