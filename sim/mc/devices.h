// The MELSEC device table as the controller sees it: for each device type its name in
// ASCII requests, its code in 3E/4E binary requests, its code in 1E requests, whether it
// holds bits or words and whether its numbers are written in hexadecimal.
#pragma once

#include <cstdint>
#include <string>

namespace sim {

struct McDevice {
    int type;              // the host's device type, 0 to 27
    const char* name;      // two characters in 3E/4E ASCII requests ("D*", "SM")
    std::uint8_t code;     // 3E/4E binary device code
    bool bit;              // a bit device (else a word device)
    bool hex;              // numbered in hexadecimal
    std::uint16_t code1E;  // 1E device code, 0 when the device has none
};

constexpr int kMcDeviceCount = 28;
extern const McDevice kMcDevices[kMcDeviceCount];

// Look-ups; null when nothing matches.
const McDevice* mcDeviceByName(const char* twoChars);
const McDevice* mcDeviceByCode(std::uint8_t code);
const McDevice* mcDeviceByCode1E(std::uint16_t code);
// The name used by the control commands: the ASCII name without its '*' ("D", "SM"), or
// the ASCII name itself ("D*").
const McDevice* mcDeviceByControlName(const std::string& name);
std::string mcControlName(const McDevice& device);

}  // namespace sim
