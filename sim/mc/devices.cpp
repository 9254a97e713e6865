/*
 * Holds the device table and the searches over it. Each look-up scans the rows in order, compares
 * one column and returns a pointer into the constant table, so callers never free it and it stays
 * valid while the program runs.
 */
#include "mc/devices.h"

#include <cstring>

namespace sim {

// Each row stands at the index equal to its type. Keep the row count equal to kMcDeviceCount:
// missing rows would be zero-filled, and their null names would be dereferenced by the name
// look-ups.
const McDevice kMcDevices[kMcDeviceCount] = {
    {0, "SM", 0x91, true, false, 0x0000},   {1, "SD", 0xA9, false, false, 0x0000},
    {2, "X*", 0x9C, true, true, 0x5820},    {3, "Y*", 0x9D, true, true, 0x5920},
    {4, "M*", 0x90, true, false, 0x4D20},   {5, "L*", 0x92, true, false, 0x0000},
    {6, "F*", 0x93, true, false, 0x4620},   {7, "V*", 0x94, true, false, 0x0000},
    {8, "B*", 0xA0, true, true, 0x4220},    {9, "D*", 0xA8, false, false, 0x4420},
    {10, "W*", 0xB4, false, true, 0x5720},  {11, "TS", 0xC1, true, false, 0x5453},
    {12, "TC", 0xC0, true, false, 0x5443},  {13, "TN", 0xC2, false, false, 0x544E},
    {14, "SS", 0xC7, true, false, 0x0000},  {15, "SC", 0xC6, true, false, 0x0000},
    {16, "SN", 0xC8, false, false, 0x0000}, {17, "CS", 0xC4, true, false, 0x4353},
    {18, "CC", 0xC3, true, false, 0x4343},  {19, "CN", 0xC5, false, false, 0x434E},
    {20, "SB", 0xA1, true, true, 0x0000},   {21, "SW", 0xB5, false, true, 0x0000},
    {22, "S*", 0x98, true, false, 0x0000},  {23, "DX", 0xA2, true, true, 0x0000},
    {24, "DY", 0xA3, true, true, 0x0000},   {25, "Z*", 0xCC, false, false, 0x0000},
    {26, "R*", 0xAF, false, false, 0x5220}, {27, "ZR", 0xB0, false, true, 0x0000},
};

// Reads two characters and needs no terminator, so it can point straight into a longer text.
const McDevice* mcDeviceByName(const char* twoChars) {
    for (const auto& d : kMcDevices) {
        if (d.name[0] == twoChars[0] && d.name[1] == twoChars[1]) return &d;
    }
    return nullptr;
}

const McDevice* mcDeviceByCode(std::uint8_t code) {
    for (const auto& d : kMcDevices) {
        if (d.code == code) return &d;
    }
    return nullptr;
}

const McDevice* mcDeviceByCode1E(std::uint16_t code) {
    // 0 marks a device without a 1E code; without this test it would match the first such row, SM.
    if (code == 0) return nullptr;
    for (const auto& d : kMcDevices) {
        if (d.code1E == code) return &d;
    }
    return nullptr;
}

std::string mcControlName(const McDevice& device) {
    std::string name(device.name, 2);
    if (name[1] == '*') name.resize(1);
    return name;
}

// Accepts "D" and "D*" alike, but the comparison is case-sensitive, so "d" finds nothing.
const McDevice* mcDeviceByControlName(const std::string& name) {
    for (const auto& d : kMcDevices) {
        if (name == mcControlName(d) || name == std::string(d.name, 2)) return &d;
    }
    return nullptr;
}

}  // namespace sim
