// Devices and device memory of the simulated FA-M3 controller.
//
// Twenty-one devices, each with its name (ASCII commands) and 16-bit code (binary
// commands). X, Y, I, E, M, TU, CU and L are bit devices: their memory is one bit per
// device number. The others are word devices: one 16-bit word per device number. Every
// device has the numbers 1 to kFa3LastAddress.
//
// A word access to a bit device takes 16 consecutive bits: the word at number A holds the
// bits A to A + 15, bit A in its lowest bit. A run of n such words from A therefore covers
// the bits A to A + 16n - 1, and word k of the run holds the bits A + 16k to A + 16k + 15.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace sim::fa3 {

constexpr std::uint32_t kFa3LastAddress = 999999;

struct Device {
    int index;  // 0..20, the library's device type
    const char* name;
    std::uint16_t code;
    bool bit;
};

constexpr int kDeviceCount = 21;
extern const Device kDevices[kDeviceCount];

// Exact, upper-case names as the ASCII commands carry them.
const Device* deviceByName(const std::string& name);
// Names in any case (control commands).
const Device* deviceByAnyCaseName(const std::string& name);
const Device* deviceByCode(std::uint16_t code);

// True when `count` units from `address` stay inside the device: words of 16 bits when
// `words` is set and the device is a bit device, else single device numbers.
bool runFits(const Device& d, std::uint32_t address, std::uint32_t count, bool words);

class Memory {
public:
    // The word at `address`: a word device's word, or 16 bits of a bit device.
    std::uint16_t word(const Device& d, std::uint32_t address) const;
    void setWord(const Device& d, std::uint32_t address, std::uint16_t value);
    // One bit of a bit device.
    bool bit(const Device& d, std::uint32_t address) const;
    void setBit(const Device& d, std::uint32_t address, bool value);
    void clear();

private:
    std::array<std::unordered_map<std::uint32_t, std::uint16_t>, kDeviceCount> words_;
    std::array<std::unordered_set<std::uint32_t>, kDeviceCount> bits_;
};

}  // namespace sim::fa3
