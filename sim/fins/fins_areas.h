// FINS memory areas of the simulated controller. Each bit area has a word twin that views
// the same memory: bit n of word w in the bit area is bit n of word w in the word area.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sim::fins {

// One memory of 65536 words, reached through a bit area code and a word area code.
struct AreaRow {
    std::uint8_t bitCode;
    std::uint8_t wordCode;
    const char* name;  // mnemonic accepted by the control commands
};

// Every memory of the controller. Addresses are the full 16-bit address field of a
// request: the timer/counter address 0x8010 is a word of its own, not an alias of 0x0010.
inline constexpr std::array<AreaRow, 32> kAreas{{
    {0x30, 0xB0, "CIO"},  {0x31, 0xB1, "W"},    {0x32, 0xB2, "H"},    {0x33, 0xB3, "A"},
    {0x09, 0x89, "TC"},   {0x02, 0x82, "D"},    {0x0A, 0x98, "EM"},   {0x20, 0xA0, "EM0"},
    {0x21, 0xA1, "EM1"},  {0x22, 0xA2, "EM2"},  {0x23, 0xA3, "EM3"},  {0x24, 0xA4, "EM4"},
    {0x25, 0xA5, "EM5"},  {0x26, 0xA6, "EM6"},  {0x27, 0xA7, "EM7"},  {0x28, 0xA8, "EM8"},
    {0x29, 0xA9, "EM9"},  {0x2A, 0xAA, "EMA"},  {0x2B, 0xAB, "EMB"},  {0x2C, 0xAC, "EMC"},
    {0x2D, 0xAD, "EMD"},  {0x2E, 0xAE, "EME"},  {0x2F, 0xAF, "EMF"},  {0xE0, 0x60, "EM10"},
    {0xE1, 0x61, "EM11"}, {0xE2, 0x62, "EM12"}, {0xE3, 0x63, "EM13"}, {0xE4, 0x64, "EM14"},
    {0xE5, 0x65, "EM15"}, {0xE6, 0x66, "EM16"}, {0xE7, 0x67, "EM17"}, {0xE8, 0x68, "EM18"},
}};

inline constexpr std::size_t kAreaWords = 65536;
inline constexpr std::size_t kAreaBits = kAreaWords * 16;

// What an area code reaches: a memory of kAreas and whether the code addresses bits.
struct AreaRef {
    std::size_t memory;
    bool bits;
};

// The memory an area code reaches, or nothing for a code the controller does not know.
std::optional<AreaRef> findArea(std::uint8_t code);

// An area named in a control command: two hexadecimal digits (optionally after "0x") are
// an area code ("82", "0x02"), anything else a mnemonic of kAreas ("D", "cio", "EM10"),
// which names the word code.
std::optional<AreaRef> parseAreaName(const std::string& text);

// The memories of one controller, each allocated on first write.
class Memory {
public:
    Memory() : words_(kAreas.size()) {}

    std::uint16_t word(std::size_t memory, std::size_t address) const;
    void setWord(std::size_t memory, std::size_t address, std::uint16_t value);
    // Bit index = word address * 16 + bit number.
    bool bit(std::size_t memory, std::size_t index) const;
    void setBit(std::size_t memory, std::size_t index, bool value);

private:
    std::vector<std::vector<std::uint16_t>> words_;
};

}  // namespace sim::fins
