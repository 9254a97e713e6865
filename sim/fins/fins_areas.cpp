/*
 * Maps area codes and mnemonics to the memories of kAreas and stores their words. A table with one
 * slot per byte value is built at compile time, so finding a code is a single lookup. Bits have no
 * storage of their own: bit and setBit go through word and setWord, which is why both codes of a
 * memory show the same data.
 */
#include "fins/fins_areas.h"

#include <cctype>

namespace sim::fins {

namespace {

struct CodeSlot {
    bool known = false;
    AreaRef ref{0, false};
};

constexpr std::array<CodeSlot, 256> makeCodeTable() {
    std::array<CodeSlot, 256> table{};
    for (std::size_t i = 0; i < kAreas.size(); ++i) {
        table[kAreas[i].bitCode] = CodeSlot{true, AreaRef{i, true}};
        table[kAreas[i].wordCode] = CodeSlot{true, AreaRef{i, false}};
    }
    return table;
}

constexpr std::array<CodeSlot, 256> kCodeTable = makeCodeTable();

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool sameName(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        // Only a is upper-cased, so b must be given in upper case, as the names in kAreas are.
        if (std::toupper(static_cast<unsigned char>(a[i])) != b[i]) return false;
    }
    return i == a.size() && b[i] == '\0';
}

}  // namespace

std::optional<AreaRef> findArea(std::uint8_t code) {
    const CodeSlot& slot = kCodeTable[code];
    if (!slot.known) return std::nullopt;
    return slot.ref;
}

std::optional<AreaRef> parseAreaName(const std::string& text) {
    std::string digits = text;
    if (digits.size() == 4 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits = digits.substr(2);
    }
    // Codes are tried before names, and two digits that form an unknown code fail here without a
    // name search.
    if (digits.size() == 2 && hexDigit(digits[0]) >= 0 && hexDigit(digits[1]) >= 0) {
        return findArea(static_cast<std::uint8_t>(hexDigit(digits[0]) * 16 + hexDigit(digits[1])));
    }
    for (std::size_t i = 0; i < kAreas.size(); ++i) {
        if (sameName(text, kAreas[i].name)) return AreaRef{i, false};
    }
    if (sameName(text, "DM")) return findArea(0x82);
    return std::nullopt;
}

std::uint16_t Memory::word(std::size_t memory, std::size_t address) const {
    // A memory that was never written reads as zero and stays unallocated. The address must be
    // below kAreaWords.
    const std::vector<std::uint16_t>& area = words_[memory];
    return area.empty() ? 0 : area[address];
}

void Memory::setWord(std::size_t memory, std::size_t address, std::uint16_t value) {
    std::vector<std::uint16_t>& area = words_[memory];
    if (area.empty()) area.resize(kAreaWords, 0);
    area[address] = value;
}

bool Memory::bit(std::size_t memory, std::size_t index) const {
    return (word(memory, index / 16) >> (index % 16)) & 1U;
}

// Rewrites the whole word around one bit: index 35 is bit 3 of word 2, mask 0x0008.
void Memory::setBit(std::size_t memory, std::size_t index, bool value) {
    const std::uint16_t mask = static_cast<std::uint16_t>(1U << (index % 16));
    const std::uint16_t old = word(memory, index / 16);
    setWord(memory, index / 16, static_cast<std::uint16_t>(value ? old | mask : old & ~mask));
}

}  // namespace sim::fins
