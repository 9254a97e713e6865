/*
 * Relay and word banks share one array of 16-bit words per bank, with relays packed sixteen to a
 * word, while contacts, current and set values sit in a separate record array. A device
 * descriptor's kind picks the array and its bank the entry. Positions index the vectors unchecked,
 * so callers must range-check first.
 */
#include "kv/kv_memory.h"

namespace sim::kv {

Memory::Memory() {
    // The vectors start empty; clear() gives them their size as well as their zeros.
    clear();
}

void Memory::clear() {
    for (int b = 0; b < BANK_COUNT; ++b) words_[b].assign(bankWords(b), 0);
    for (int b = 0; b < RECORDS_COUNT; ++b) records_[b].assign(recordCount(b), Record{});
}

bool Memory::bit(int bank, std::uint32_t index) const {
    // Index 37 is bit 5 of word 2.
    return (words_[bank][index / 16] >> (index % 16)) & 1u;
}

void Memory::setBit(int bank, std::uint32_t index, bool on) {
    std::uint16_t& w = words_[bank][index / 16];
    const std::uint16_t mask = static_cast<std::uint16_t>(1u << (index % 16));
    w = static_cast<std::uint16_t>(on ? (w | mask) : (w & ~mask));
}

std::uint16_t Memory::word(const Device& device, std::uint32_t at) const {
    switch (device.kind) {
        // Going through bit() lets a value start anywhere: from index 5 it takes relays 5 to 20,
        // across two stored words.
        case Kind::Relay: {
            std::uint16_t v = 0;
            for (std::uint32_t i = 0; i < 16; ++i) {
                if (bit(device.bank, at + i)) v = static_cast<std::uint16_t>(v | (1u << i));
            }
            return v;
        }
        case Kind::Word:
            return words_[device.bank][at];
        case Kind::Record:
            return records_[device.bank][at].current;
        case Kind::Field: {
            const Record& r = records_[device.bank][at];
            return device.field == 2 ? r.set : r.current;
        }
    }
    return 0;
}

void Memory::setWord(const Device& device, std::uint32_t at, std::uint16_t value) {
    switch (device.kind) {
        case Kind::Relay:
            for (std::uint32_t i = 0; i < 16; ++i) setBit(device.bank, at + i, (value >> i) & 1u);
            return;
        case Kind::Word:
            words_[device.bank][at] = value;
            return;
        case Kind::Record:
            records_[device.bank][at].current = value;
            return;
        case Kind::Field: {
            // The reference lets one assignment serve both fields.
            Record& r = records_[device.bank][at];
            (device.field == 2 ? r.set : r.current) = value;
            return;
        }
    }
}

}  // namespace sim::kv
