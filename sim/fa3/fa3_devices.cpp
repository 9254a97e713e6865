/*
 * Keeps the device table and a sparse memory in which only nonzero words and set bits take up
 * space, so a number that was never written reads as zero. Lookups hand out pointers into the
 * table, and the index of the device found selects its container in Memory. Words of a bit device
 * are put together from its bits, so word and bit access see the same state. The accessors check
 * no range: callers pass a run through runFits first.
 */
#include "fa3/fa3_devices.h"

#include <cctype>

namespace sim::fa3 {

// The first field must be unique and below kDeviceCount, since Memory uses it as an array index
// without a check. The table is static, so pointers to its rows stay valid for the whole run.
const Device kDevices[kDeviceCount] = {
    {0, "X", 0x0018, true},    {1, "Y", 0x0019, true},    {2, "I", 0x0009, true},
    {3, "E", 0x0005, true},    {4, "M", 0x000D, true},    {5, "TU", 0x0014, true},
    {6, "CU", 0x0003, true},   {7, "L", 0x000C, true},    {8, "D", 0x0004, false},
    {9, "B", 0x0002, false},   {10, "F", 0x0006, false},  {11, "R", 0x0012, false},
    {12, "V", 0x0016, false},  {13, "Z", 0x001A, false},  {14, "W", 0x0017, false},
    {15, "TS", 0x0020, false}, {16, "TP", 0x0021, false}, {17, "TI", 0x0025, false},
    {18, "CS", 0x0030, false}, {19, "CP", 0x0031, false}, {20, "CI", 0x0035, false},
};

const Device* deviceByName(const std::string& name) {
    for (const Device& d : kDevices) {
        if (name == d.name) return &d;
    }
    return nullptr;
}

const Device* deviceByAnyCaseName(const std::string& name) {
    std::string upper;
    // The cast to unsigned char is required: toupper is undefined for negative values other than
    // EOF, which a plain char may hold.
    for (char c : name)
        upper.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    return deviceByName(upper);
}

const Device* deviceByCode(std::uint16_t code) {
    for (const Device& d : kDevices) {
        if (code == d.code) return &d;
    }
    return nullptr;
}

bool runFits(const Device& d, std::uint32_t address, std::uint32_t count, bool words) {
    if (address < 1 || count < 1) return false;
    // Computed in 64 bits because count * 16 can exceed 32: a count of 0x10000000 would wrap to a
    // span of 0 and seem to fit.
    const std::uint64_t span = (words && d.bit) ? std::uint64_t{count} * 16 : count;
    return address + span - 1 <= kFa3LastAddress;
}

std::uint16_t Memory::word(const Device& d, std::uint32_t address) const {
    if (!d.bit) {
        // Uses find and not operator[], which would add an entry and is not available in a const
        // method.
        auto it = words_[d.index].find(address);
        return it == words_[d.index].end() ? 0 : it->second;
    }
    std::uint16_t v = 0;
    for (std::uint32_t k = 0; k < 16; ++k) {
        if (bit(d, address + k)) v = static_cast<std::uint16_t>(v | (1u << k));
    }
    return v;
}

void Memory::setWord(const Device& d, std::uint32_t address, std::uint16_t value) {
    if (!d.bit) {
        // Storing zero removes the entry, which keeps the map limited to nonzero words.
        if (value == 0) {
            words_[d.index].erase(address);
        } else {
            words_[d.index][address] = value;
        }
        return;
    }
    // Writes all 16 bits, the cleared ones too. Value 5 at number 33 sets bits 33 and 35 and
    // clears 34 and 36 to 48.
    for (std::uint32_t k = 0; k < 16; ++k) setBit(d, address + k, (value >> k) & 1);
}

bool Memory::bit(const Device& d, std::uint32_t address) const {
    return bits_[d.index].count(address) != 0;
}

void Memory::setBit(const Device& d, std::uint32_t address, bool value) {
    if (value) {
        bits_[d.index].insert(address);
    } else {
        bits_[d.index].erase(address);
    }
}

void Memory::clear() {
    for (auto& m : words_) m.clear();
    for (auto& s : bits_) s.clear();
}

}  // namespace sim::fa3
