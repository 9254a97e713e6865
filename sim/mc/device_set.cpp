/*
 * Finds devices in a personality's set and turns the name and number words of a control command
 * into a device and an absolute number. Each look-up is a linear scan that returns a pointer into
 * the set's own vector, so the pointer holds only while the set lives and that vector is
 * unchanged. Control words go through resolve, which has resolveName pick the device and possibly
 * an alias, then reads the number accordingly.
 */
#include "mc/device_set.h"

#include "common/text.h"
#include "mc/memory.h"

namespace sim {

// Compares exactly two characters and needs no terminator, so the argument may point into the
// middle of a request.
const McDevice* McDeviceSet::byName(const char* twoChars) const {
    for (const auto& d : devices) {
        if (d.name[0] == twoChars[0] && d.name[1] == twoChars[1]) return &d;
    }
    return nullptr;
}

const McDevice* McDeviceSet::byCode(std::uint8_t code) const {
    for (const auto& d : devices) {
        if (d.code == code) return &d;
    }
    return nullptr;
}

const McDevice* McDeviceSet::byCode1E(std::uint16_t code) const {
    // 0 in the table marks a device without a 1E code; without this test a request for code 0
    // would match the first such device.
    if (code == 0) return nullptr;
    for (const auto& d : devices) {
        if (d.code1E == code) return &d;
    }
    return nullptr;
}

// A device is found here only if its control name is in names1C and the device itself is in the
// set; either one alone gives null.
const McDevice* McDeviceSet::by1CName(const std::string& name) const {
    for (const auto& n : names1C) {
        if (n != name) continue;
        for (const auto& d : devices) {
            if (mcControlName(d) == name) return &d;
        }
    }
    return nullptr;
}

const McDevice* McDeviceSet::resolveName(const std::string& name, const McAlias*& alias,
                                         std::string& error) const {
    alias = nullptr;
    for (const auto& a : aliases) {
        if (name != a.name) continue;
        // A name known but not offered ends the search here, so its error is more precise than
        // "unknown device".
        if (a.device == nullptr) {
            error = std::string(family) + " does not offer '" + name + "'";
            return nullptr;
        }
        alias = &a;
        for (const auto& d : devices) {
            if (mcControlName(d) == a.device) return &d;
        }
    }
    for (const auto& d : devices) {
        if (name == mcControlName(d) || name == std::string(d.name, 2)) return &d;
    }
    error = "unknown device '" + name + "'";
    return nullptr;
}

bool McDeviceSet::resolve(const std::string& name, const std::string& word, const McDevice*& device,
                          std::uint32_t& number, std::string& error) const {
    const McAlias* alias = nullptr;
    device = resolveName(name, alias, error);
    if (device == nullptr) return false;
    // An alias brings its own numbering, which overrides that of the device it lands in.
    const bool hex = alias != nullptr ? alias->hex : device->hex;
    const bool prefixed = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
    std::uint32_t n = 0;
    bool ok = prefixed ? parseNumber(word, n) : hex ? parseHex(word, n) : parseDecimal(word, n);
    // The sum is taken in 64 bits because 0xFFFFFFFF plus an offset of 100000 would wrap to 99999
    // in 32 bits and could pass the range check.
    std::uint64_t at = std::uint64_t{n} + (alias != nullptr ? alias->offset : 0);
    if (!ok || at >= kMcDeviceSpace) {
        error = "bad device number '" + word + "'";
        return false;
    }
    number = static_cast<std::uint32_t>(at);
    return true;
}

const McDeviceSet& mcDeviceSet() {
    static const McDeviceSet set = {
        "mc",
        "mc-serial",
        std::vector<McDevice>(kMcDevices, kMcDevices + kMcDeviceCount),
        {"X", "Y", "M", "L", "F", "B", "D", "W", "TS", "TC", "TN", "CS", "CC", "CN", "S", "R"},
        true,
        true,
        true,
        {},
    };
    return set;
}

}  // namespace sim
