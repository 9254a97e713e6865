// The device set of one personality of the simulated MC controller: which devices its
// requests may name (3E/4E names and codes, 1C names) and how each is numbered, which
// commands it serves beyond reading and writing devices, and the names its control
// commands accept. The MC engines (mc_engine.h, mc_serial_engine.h) take a set; the
// MELSEC personality has every device, the KV personality (kv_mc.h) only those a KV
// controller offers through MC.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "mc/devices.h"

namespace sim {

// A control name that stands for a device of the set at an offset: a KV mnemonic ("EM")
// for the MC device its number lands in (D, from 100000 on). A null device marks a name
// the personality knows but does not offer.
struct McAlias {
    const char* name;
    const char* device;  // control name of the MC device ("D", "SM"), or null
    std::uint32_t offset;
    bool hex;  // the alias's numbers are hexadecimal
};

struct McDeviceSet {
    const char* family;                // in control replies: "mc", "kv-mc"
    const char* serialFamily;          // the same for the serial engine: "mc-serial", "kv-mc"
    std::vector<McDevice> devices;     // what requests and control names may name
    std::vector<std::string> names1C;  // control names of the devices that have a 1C name
    bool bufferAndCpu;                 // serves buffer memory and the CPU model read
    bool shortForms1C;                 // serves the 1C forms with 5-character device fields
    bool openingFrame;                 // its serial line starts with an opening frame
    std::vector<McAlias> aliases;      // looked up before the device names

    // Look-ups among the set's devices; null when the set has no such device.
    const McDevice* byName(const char* twoChars) const;
    const McDevice* byCode(std::uint8_t code) const;
    const McDevice* byCode1E(std::uint16_t code) const;
    const McDevice* by1CName(const std::string& name) const;

    // A device and number of a control command ("write EM 100 ...", "read D 100100 ..."):
    // an alias first, then a device name with or without its '*'. The number is read in
    // the numbering of the alias or device (a 0x prefix makes it hexadecimal) and the
    // alias's offset is added; it must lie inside the device. False with `error` set
    // otherwise; the caller checks that its run of numbers stays inside too.
    bool resolve(const std::string& name, const std::string& numberWord, const McDevice*& device,
                 std::uint32_t& number, std::string& error) const;
    // The device a control name stands for and the alias that named it (null for a device
    // name); null with `error` set when the name stands for nothing here.
    const McDevice* resolveName(const std::string& name, const McAlias*& alias,
                                std::string& error) const;
};

// Every MELSEC device; buffer memory, the CPU model, both 1C forms and the opening frame.
const McDeviceSet& mcDeviceSet();

}  // namespace sim
