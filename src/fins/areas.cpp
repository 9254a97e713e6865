// The device-type table and the element-size table of the FINS memory areas.
#include "fins/areas.h"

#include <array>

namespace {

// A run of consecutive device types mapped onto consecutive area codes.
struct AreaRow {
    std::int32_t firstType;
    std::int32_t lastType;
    std::uint8_t firstCode;
    // Set in the rows for types 5 and 105, which share their area code with types 4 and 104 and
    // can be told apart only by the address field.
    bool addressHigh;
};

// The rows do not overlap, so the first match is the only one. Type 10 falls in the run 8 to 23
// and gets 0x20 + 2 = 0x22; its word twin 110 gets 0xA0 + 2 = 0xA2. A change to a bit run needs
// the same change to the run 100 higher, because inverting a bit reads it through the twin.
constexpr AreaRow kAreaRows[] = {
    // bit types
    {0, 0, 0x30, false},
    {1, 1, 0x31, false},
    {2, 2, 0x32, false},
    {3, 3, 0x33, false},
    {4, 4, 0x09, false},
    {5, 5, 0x09, true},
    {6, 6, 0x02, false},
    {7, 7, 0x0A, false},
    {8, 23, 0x20, false},
    {24, 32, 0xE0, false},
    // word types
    {100, 100, 0xB0, false},
    {101, 101, 0xB1, false},
    {102, 102, 0xB2, false},
    {103, 103, 0xB3, false},
    {104, 104, 0x89, false},
    {105, 105, 0x89, true},
    {106, 106, 0x82, false},
    {107, 107, 0x98, false},
    {108, 123, 0xA0, false},
    {124, 132, 0x60, false},
};

// Runs of area codes sharing one element size.
struct SizeRow {
    std::uint8_t firstCode;
    std::uint8_t lastCode;
    std::uint8_t size;
};

// Every code that kAreaRows can yield must lie in one of these runs, or its size reads as 0. Types
// 24 to 32, for example, yield 0xE0 to 0xE8.
constexpr SizeRow kSizeRows[] = {
    {0x02, 0x02, 1}, {0x06, 0x07, 1}, {0x09, 0x0A, 1}, {0x20, 0x33, 1},
    {0x46, 0x46, 1}, {0x49, 0x49, 1}, {0x70, 0x72, 1}, {0xE0, 0xE8, 1},
    {0x50, 0x68, 2}, {0x82, 0x82, 2}, {0x89, 0x89, 2}, {0x98, 0x98, 2},
    {0xA0, 0xB3, 2}, {0xBC, 0xBC, 2}, {0xDC, 0xDC, 4}, {0xF0, 0xF2, 4},
};

// The table starts zeroed, which is what gives codes outside the runs the size 0. The int counter
// would still end the loop for a run reaching 0xFF, where a byte would wrap.
constexpr std::array<std::uint8_t, 256> makeSizeTable() {
    std::array<std::uint8_t, 256> table{};
    for (const SizeRow& row : kSizeRows) {
        for (int code = row.firstCode; code <= row.lastCode; ++code) table[code] = row.size;
    }
    return table;
}

constexpr std::array<std::uint8_t, 256> kElementSize = makeSizeTable();

}  // namespace

FinsArea finsArea(std::int32_t deviceType) {
    for (const AreaRow& row : kAreaRows) {
        if (deviceType >= row.firstType && deviceType <= row.lastType) {
            return FinsArea{
                .valid = true,
                .isBit = deviceType <= kFinsLastBitType,
                .code = static_cast<std::uint8_t>(row.firstCode + (deviceType - row.firstType)),
                .addressHigh = row.addressHigh,
            };
        }
    }
    return FinsArea{.valid = false, .isBit = false, .code = 0, .addressHigh = false};
}

// For type 5, address 0x0010 becomes 0x8010, while type 4 leaves it at 0x0010.
std::uint16_t finsAddressField(const FinsArea& area, std::uint32_t address) {
    auto field = static_cast<std::uint16_t>(address & 0xFFFFu);
    if (area.addressHigh) field |= kFinsAddressHighBit;
    return field;
}

// The index is a byte and the table has 256 entries, so no code can fall outside it.
int finsElementSize(std::uint8_t areaCode) {
    return kElementSize[areaCode];
}
