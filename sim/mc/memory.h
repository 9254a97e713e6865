// Device memory and module buffer memory of a simulated MELSEC controller. Every device
// number from 0 to 0xFFFFFF exists and starts at zero; memory is kept in pages that are
// created on first write, so a wide address space costs nothing until it is used.
//
// A bit device is a row of bits, and its word at number n holds the bits n to n + 15 (the
// bit at n in bit 0). A word device is a row of 16-bit words. Buffer memory is a row of
// bytes per module number, addressed in bytes; a word there is stored low byte first.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "mc/devices.h"

namespace sim {

constexpr std::uint32_t kMcDeviceSpace = 0x1000000;  // device numbers 0 to 0xFFFFFF

class McMemory {
public:
    // Callers keep numbers below kMcDeviceSpace (for a bit device's word: number + 15).
    std::uint16_t word(const McDevice& device, std::uint32_t number) const;
    void setWord(const McDevice& device, std::uint32_t number, std::uint16_t value);
    // Bit devices only.
    bool bit(const McDevice& device, std::uint32_t number) const;
    void setBit(const McDevice& device, std::uint32_t number, bool on);

    std::uint8_t bufferByte(std::uint32_t module, std::uint32_t address) const;
    void setBufferByte(std::uint32_t module, std::uint32_t address, std::uint8_t value);

    void clear();

private:
    static constexpr std::uint32_t kPage = 4096;
    std::unordered_map<std::uint64_t, std::vector<std::uint16_t>> words_;
    std::unordered_map<std::uint64_t, std::vector<std::uint8_t>> bits_;
    std::unordered_map<std::uint64_t, std::vector<std::uint8_t>> buffer_;
};

}  // namespace sim
