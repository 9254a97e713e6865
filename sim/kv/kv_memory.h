// Device memory of the simulated KV controller, per device bank (kv_devices.h).
#pragma once

#include <cstdint>
#include <vector>

#include "kv/kv_devices.h"

namespace sim::kv {

struct Record {
    bool contact = false;
    std::uint16_t current = 0;
    std::uint16_t set = 0;
};

class Memory {
public:
    Memory();

    // One relay by bit index.
    bool bit(int bank, std::uint32_t index) const;
    void setBit(int bank, std::uint32_t index, bool on);

    // 16-bit values of a device at a position in the device's own units: relays from a bit
    // index (16 relays, the first one in bit 0), words by word index, records by record
    // index (Record: the current value; Field: its value). The caller keeps the position
    // inside the device.
    std::uint16_t word(const Device& device, std::uint32_t at) const;
    void setWord(const Device& device, std::uint32_t at, std::uint16_t value);

    Record& record(int bank, std::uint32_t index) { return records_[bank][index]; }
    const Record& record(int bank, std::uint32_t index) const { return records_[bank][index]; }

    // Every device back to zero.
    void clear();

private:
    std::vector<std::uint16_t> words_[BANK_COUNT];
    std::vector<Record> records_[RECORDS_COUNT];
};

}  // namespace sim::kv
