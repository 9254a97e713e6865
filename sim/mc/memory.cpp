/*
 * Splits a number or address into a page and an offset and looks the page up under a 64-bit key,
 * so that device types or modules never share a page. Reads use find() and take an absent page as
 * zero; only the setters create pages. A word of a bit device is not stored: it is put together
 * from, or spread over, sixteen single bits, so word and bit access see the same state.
 */
#include "mc/memory.h"

namespace sim {

namespace {

std::uint64_t pageKey(std::uint32_t space, std::uint32_t page) {
    return (static_cast<std::uint64_t>(space) << 32) | page;
}

}  // namespace

std::uint16_t McMemory::word(const McDevice& device, std::uint32_t number) const {
    if (device.bit) {
        std::uint16_t value = 0;
        for (std::uint32_t i = 0; i < 16; ++i) {
            if (bit(device, number + i)) value = static_cast<std::uint16_t>(value | (1u << i));
        }
        return value;
    }
    auto it = words_.find(pageKey(static_cast<std::uint32_t>(device.type), number / kPage));
    return it == words_.end() ? 0 : it->second[number % kPage];
}

// For a bit device, 0x8001 at number 20 sets bits 20 and 35 and clears those between.
void McMemory::setWord(const McDevice& device, std::uint32_t number, std::uint16_t value) {
    if (device.bit) {
        for (std::uint32_t i = 0; i < 16; ++i) setBit(device, number + i, (value >> i) & 1u);
        return;
    }
    auto& page = words_[pageKey(static_cast<std::uint32_t>(device.type), number / kPage)];
    // operator[] has just made an empty vector for a new page; it needs its full size before being
    // indexed.
    if (page.empty()) page.assign(kPage, 0);
    page[number % kPage] = value;
}

bool McMemory::bit(const McDevice& device, std::uint32_t number) const {
    auto it = bits_.find(pageKey(static_cast<std::uint32_t>(device.type), number / kPage));
    return it != bits_.end() && it->second[number % kPage] != 0;
}

void McMemory::setBit(const McDevice& device, std::uint32_t number, bool on) {
    auto& page = bits_[pageKey(static_cast<std::uint32_t>(device.type), number / kPage)];
    if (page.empty()) page.assign(kPage, 0);
    page[number % kPage] = on ? 1 : 0;
}

std::uint8_t McMemory::bufferByte(std::uint32_t module, std::uint32_t address) const {
    auto it = buffer_.find((static_cast<std::uint64_t>(module) << 32) | (address / kPage));
    return it == buffer_.end() ? 0 : it->second[address % kPage];
}

void McMemory::setBufferByte(std::uint32_t module, std::uint32_t address, std::uint8_t value) {
    auto& page = buffer_[(static_cast<std::uint64_t>(module) << 32) | (address / kPage)];
    if (page.empty()) page.assign(kPage, 0);
    page[address % kPage] = value;
}

void McMemory::clear() {
    words_.clear();
    bits_.clear();
    buffer_.clear();
}

}  // namespace sim
