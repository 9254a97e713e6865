// FINS memory areas: the library's device types, their area codes, and the size of one
// element of each area in a multiple-read answer.
#pragma once

#include <cstdint>

// Bit types 0..32 address single bits, word types 100..132 whole words; bit type t and
// word type t + 100 view the same memory.
constexpr std::int32_t kFinsFirstBitType = 0;
constexpr std::int32_t kFinsLastBitType = 32;
constexpr std::int32_t kFinsFirstWordType = 100;
constexpr std::int32_t kFinsLastWordType = 132;
constexpr std::int32_t kFinsWordTwinOffset = kFinsFirstWordType - kFinsFirstBitType;

// Bit 15 of the address field tells apart the two device types that share an area code.
constexpr std::uint16_t kFinsAddressHighBit = 0x8000;

struct FinsArea {
    bool valid;         // the device type is a FINS type at all
    bool isBit;         // bit type (one byte per point) rather than word type
    std::uint8_t code;  // memory-area code
    bool addressHigh;   // set bit 15 of the address field
};

// The area of a device type; `valid` is false for every number outside the two ranges.
FinsArea finsArea(std::int32_t deviceType);

// The 16-bit address field of a frame: the low 16 bits of the word address, with bit 15
// set for the types that need it.
std::uint16_t finsAddressField(const FinsArea& area, std::uint32_t address);

// Size in bytes of one element of an area in a multiple-read answer: 1, 2, 4 or 0 when the
// area code has no size.
int finsElementSize(std::uint8_t areaCode);
