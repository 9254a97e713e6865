// Small text helpers shared by the simulators: splitting command lines into words,
// strict number parsing and hexadecimal dumps of frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// Splits at spaces and tabs; a trailing carriage return is dropped. Empty words vanish.
std::vector<std::string> splitWords(const std::string& line);

// Joins words with single spaces.
std::string joinWords(const std::vector<std::string>& words, std::size_t from = 0);

// Strict unsigned parsing: the whole word must be digits of the base, at least one, and the
// value must fit 32 bits. A "0x" prefix is accepted only by parseNumber.
bool parseDecimal(const std::string& word, std::uint32_t& out);
bool parseHex(const std::string& word, std::uint32_t& out);
// Decimal, or hexadecimal with a 0x or 0X prefix.
bool parseNumber(const std::string& word, std::uint32_t& out);

// Upper-case hexadecimal of bytes without separators ("D000FF"), and back.
std::string toHex(const std::uint8_t* data, std::size_t n);
std::string toHex(const std::vector<std::uint8_t>& bytes);
bool fromHex(const std::string& text, std::vector<std::uint8_t>& out);

// Value of one hexadecimal digit, or -1.
int hexDigit(char c);

}  // namespace sim
