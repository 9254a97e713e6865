// The KV-to-MC device translation of the two KV MC drivers.
#include "kv/mc_devices.h"

namespace {

// By KV type: 3E/4E name, binary code, bit device, hexadecimal, 1E code, 1C name, bit-unit
// writes, offset. Timer and counter contacts (T, C) are bit devices that are read but never
// bit-written.
constexpr McDevice kNone{"", 0, false, false, 0, "", false, 0};

const McDevice kEthernet[] = {
    {"X*", 0x9C, true, true, 0, "", true, 0},          // 0 R
    {"B*", 0xA0, true, true, 0, "", true, 0},          // 1 B
    {"M*", 0x90, true, false, 0, "", true, 0},         // 2 MR
    {"L*", 0x92, true, false, 0, "", true, 0},         // 3 LR
    {"SM", 0x91, true, true, 0, "", true, 0},          // 4 CR: hexadecimal, unlike MC's SM
    kNone,                                             // 5 VB
    {"D*", 0xA8, false, false, 0, "", false, 0},       // 6 DM
    {"D*", 0xA8, false, false, 0, "", false, 100000},  // 7 EM
    {"R*", 0xAF, false, false, 0, "", false, 0},       // 8 FM
    {"ZR", 0xB0, false, true, 0, "", false, 0},        // 9 ZF
    {"W*", 0xB4, false, true, 0, "", false, 0},        // 10 W
    kNone,                                             // 11 TM
    kNone,                                             // 12 Z
    {"TS", 0xC1, true, false, 0, "", false, 0},        // 13 T
    {"TN", 0xC2, false, false, 0, "", false, 0},       // 14 TC
    kNone,                                             // 15 TS
    {"CS", 0xC4, true, false, 0, "", false, 0},        // 16 C
    {"CN", 0xC5, false, false, 0, "", false, 0},       // 17 CC
    kNone,
    kNone,
    kNone,
    kNone,
    kNone,
    kNone,
    kNone,
    kNone,                                        // 18 to 25
    {"SD", 0xA9, false, false, 0, "", false, 0},  // 26 CM
    kNone,                                        // 27 VM
};

const McDevice kSerial[] = {
    {"", 0, true, true, 0, "X", true, 0},          // 0 R
    {"", 0, true, true, 0, "B", true, 0},          // 1 B
    {"", 0, true, false, 0, "M", true, 0},         // 2 MR
    {"", 0, true, false, 0, "L", true, 0},         // 3 LR
    {"", 0, true, true, 0, "B", true, 0x10000},    // 4 CR: B from 0x10000 on
    kNone,                                         // 5 VB
    {"", 0, false, false, 0, "D", false, 0},       // 6 DM
    {"", 0, false, false, 0, "D", false, 100000},  // 7 EM
    {"", 0, false, false, 0, "R", false, 0},       // 8 FM
    {"", 0, false, false, 0, "R", false, 100000},  // 9 ZF
    {"", 0, false, true, 0, "W", false, 0},        // 10 W
    kNone,                                         // 11 TM
    kNone,                                         // 12 Z
    {"", 0, true, false, 0, "TS", false, 0},       // 13 T
    {"", 0, false, false, 0, "TN", false, 0},      // 14 TC
    kNone,                                         // 15 TS
    {"", 0, true, false, 0, "CS", false, 0},       // 16 C
    {"", 0, false, false, 0, "CN", false, 0},      // 17 CC
    kNone,
    kNone,
    kNone,
    kNone,
    kNone,
    kNone,
    kNone,
    kNone,                                        // 18 to 25
    {"", 0, false, false, 0, "D", false, 80000},  // 26 CM
    kNone,                                        // 27 VM: not offered on the serial line
};

static_assert(sizeof kEthernet / sizeof kEthernet[0] == 28);
static_assert(sizeof kSerial / sizeof kSerial[0] == 28);

}  // namespace

const McDeviceSet kKvMcEthernetDevices{kEthernet, 28};
const McDeviceSet kKvMcSerialDevices{kSerial, 28};
