// Device sets, the MC table, device fields and point counts.
#include "mc/devices.h"

// By device type: ASCII name, binary code, bit device, hexadecimal numbering, 1E code, 1C name,
// bit-unit writes, offset.
const McDevice kMcDevices[kMcDeviceTypeCount] = {
    {"SM", 0x91, true, false, 0, "", true, 0},           // 0
    {"SD", 0xA9, false, false, 0, "", false, 0},         // 1
    {"X*", 0x9C, true, true, 0x5820, "X", true, 0},      // 2
    {"Y*", 0x9D, true, true, 0x5920, "Y", true, 0},      // 3
    {"M*", 0x90, true, false, 0x4D20, "M", true, 0},     // 4
    {"L*", 0x92, true, false, 0, "L", true, 0},          // 5
    {"F*", 0x93, true, false, 0x4620, "F", true, 0},     // 6
    {"V*", 0x94, true, false, 0, "", true, 0},           // 7
    {"B*", 0xA0, true, true, 0x4220, "B", true, 0},      // 8
    {"D*", 0xA8, false, false, 0x4420, "D", false, 0},   // 9
    {"W*", 0xB4, false, true, 0x5720, "W", false, 0},    // 10
    {"TS", 0xC1, true, false, 0x5453, "TS", false, 0},   // 11
    {"TC", 0xC0, true, false, 0x5443, "TC", false, 0},   // 12
    {"TN", 0xC2, false, false, 0x544E, "TN", false, 0},  // 13
    {"SS", 0xC7, true, false, 0, "", false, 0},          // 14
    {"SC", 0xC6, true, false, 0, "", false, 0},          // 15
    {"SN", 0xC8, false, false, 0, "", false, 0},         // 16
    {"CS", 0xC4, true, false, 0x4353, "CS", false, 0},   // 17
    {"CC", 0xC3, true, false, 0x4343, "CC", false, 0},   // 18
    {"CN", 0xC5, false, false, 0x434E, "CN", false, 0},  // 19
    {"SB", 0xA1, true, true, 0, "", true, 0},            // 20
    {"SW", 0xB5, false, true, 0, "", false, 0},          // 21
    {"S*", 0x98, true, false, 0, "S", true, 0},          // 22
    {"DX", 0xA2, true, true, 0, "", true, 0},            // 23
    {"DY", 0xA3, true, true, 0, "", true, 0},            // 24
    {"Z*", 0xCC, false, false, 0, "", false, 0},         // 25
    {"R*", 0xAF, false, false, 0x5220, "R", false, 0},   // 26
    {"ZR", 0xB0, false, true, 0, "", false, 0},          // 27
};

const McDeviceSet kMcDeviceSet{kMcDevices, kMcDeviceTypeCount};

const McDevice* mcSetDevice(const McDeviceSet& set, std::int32_t type) {
    if (static_cast<std::uint32_t>(type) >= static_cast<std::uint32_t>(set.count)) return nullptr;
    const McDevice& d = set.devices[type];
    if (d.name[0] == '\0' && d.name1C[0] == '\0' && d.code1E == 0) return nullptr;
    return &d;
}

const McDevice* mcFieldDevice(const McDeviceSet& set, McFieldStyle style, std::int32_t type) {
    const McDevice* d = mcSetDevice(set, type);
    if (d == nullptr) return nullptr;
    switch (style) {
        case McFieldStyle::k1E:
            return d->code1E != 0 ? d : nullptr;
        case McFieldStyle::k1C:
            return d->name1C[0] != '\0' ? d : nullptr;
        case McFieldStyle::k3E:
            return d->name[0] != '\0' ? d : nullptr;
    }
    return nullptr;
}

// The range test comes first because it guards the table index; a negative type cast by the caller
// turns into a huge number and gives false.
bool mcIsBitDevice(std::uint32_t type) {
    return type < static_cast<std::uint32_t>(kMcDeviceTypeCount) && kMcDevices[type].bit;
}

bool mcIsHexNumbered(std::uint32_t type) {
    return type < static_cast<std::uint32_t>(kMcDeviceTypeCount) && kMcDevices[type].hex;
}

// Validity is tested before the table is read. L* at index 5 has a 1E code of 0 and gives false,
// while M* at index 4 gives true.
bool mcHas1ECode(std::int32_t type) {
    return mcValidType(type) && kMcDevices[type].code1E != 0;
}

namespace {

constexpr std::uint32_t kNumberMask3E = 0xFFFFFF;
constexpr std::uint32_t kLargestSixDigits = 999999;

// The 1C field of a device in a command form: its digits, the mask of its number and the
// largest number those digits hold.
struct Field1C {
    int digits;
    std::uint32_t mask;
    std::uint32_t largest;
};

Field1C field1C(McCoding coding, const McDevice& d) {
    const bool oneLetter = d.name1C[1] == '\0';
    if (!coding.shortForm) {
        if (oneLetter) return d.hex ? Field1C{6, 0xFFFFFF, 0xFFFFFF} : Field1C{6, 0xFFFFF, 999999};
        return d.hex ? Field1C{5, 0xFFFFF, 0xFFFFF} : Field1C{5, 0x1FFFF, 99999};
    }
    if (oneLetter) return d.hex ? Field1C{4, 0xFFFF, 0xFFFF} : Field1C{4, 0x3FFF, 9999};
    return d.hex ? Field1C{3, 0xFFF, 0xFFF} : Field1C{3, 0x3FF, 999};
}

}  // namespace

ResultCode mcCheckField(McCoding coding, const McDevice& d, std::int64_t number,
                        std::int64_t span) {
    const auto low = static_cast<std::uint32_t>(number);
    switch (mcFieldStyle(coding)) {
        case McFieldStyle::k1E:
            return RESULT_OK;
        case McFieldStyle::k1C: {
            const Field1C f = field1C(coding, d);
            return (low & f.mask) <= f.largest ? RESULT_OK : RESULT_BAD_DEVICE;
        }
        case McFieldStyle::k3E:
            break;
    }
    const bool digitsFit = !coding.ascii || d.hex || (low & kNumberMask3E) <= kLargestSixDigits;
    if (mcIsSerialFrame(coding.frame)) return digitsFit ? RESULT_OK : RESULT_BAD_DEVICE;
    if (!digitsFit) return RESULT_BAD_ARGUMENT;
    // Numbers past the field would be sent as the low numbers they wrap to.
    return number + (span > 0 ? span : 1) - 1 <= kNumberMask3E ? RESULT_OK : RESULT_BAD_ARGUMENT;
}

// Only decimal numbering in 3E/4E ASCII can fail: 1E has room for all 32 bits, and six hexadecimal
// digits or three bytes hold any 24-bit number. Since the mask comes first, D* 1000000 is refused
// but 16777221 (0x1000005) is accepted, as it is written as 5.
bool mcDeviceNumberFits(McCoding coding, std::int32_t type, std::uint32_t number) {
    if (coding.frame == McFrame::k1E || !coding.ascii) return true;
    if (mcIsHexNumbered(static_cast<std::uint32_t>(type))) return true;
    return (number & kNumberMask3E) <= kLargestSixDigits;
}

void mcWriteDeviceField(FrameWriter& w, McCoding coding, const McDevice& d, std::uint32_t number) {
    switch (mcFieldStyle(coding)) {
        case McFieldStyle::k1E:
            if (coding.ascii) {
                w.putHex(d.code1E, 4);
                w.putHex(number, 8);
            } else {
                w.putLe32(number);
                w.putLe16(d.code1E);
            }
            return;
        case McFieldStyle::k1C: {
            const Field1C f = field1C(coding, d);
            w.putText(d.name1C);
            if (d.hex) {
                w.putHex(number & f.mask, f.digits);
            } else {
                w.putDec(number & f.mask, f.digits);
            }
            return;
        }
        case McFieldStyle::k3E:
            break;
    }
    const std::uint32_t low = number & kNumberMask3E;
    if (coding.ascii) {
        w.putText(d.name);
        if (d.hex) {
            w.putHex(low, 6);
        } else {
            w.putDec(low, 6);
        }
    } else {
        w.putByte(static_cast<std::uint8_t>(low));
        w.putByte(static_cast<std::uint8_t>(low >> 8));
        w.putByte(static_cast<std::uint8_t>(low >> 16));
        w.putByte(d.binary);
    }
}

void mcPutDeviceField(FrameWriter& w, McCoding coding, std::int32_t type, std::uint32_t number) {
    mcWriteDeviceField(w, coding, kMcDevices[type], number);
}

void mcPutPointCount(FrameWriter& w, McCoding coding, int points) {
    const auto n = static_cast<std::uint32_t>(points);
    switch (mcFieldStyle(coding)) {
        case McFieldStyle::k1E:
            // One byte of count and a zero byte; 256 points are written as count 0.
            if (coding.ascii) {
                w.putHex(n & 0xFF, 2);
                w.putText("00");
            } else {
                w.putByte(static_cast<std::uint8_t>(n));
                w.putByte(0);
            }
            return;
        case McFieldStyle::k1C:
            w.putHex(n, 2);
            return;
        case McFieldStyle::k3E:
            break;
    }
    if (coding.ascii) {
        w.putHex(n, 4);
    } else {
        w.putLe16(static_cast<std::uint16_t>(n));
    }
}

void mcPutRandomCount(FrameWriter& w, McCoding coding, int points) {
    const auto n = static_cast<std::uint32_t>(points);
    switch (mcFieldStyle(coding)) {
        case McFieldStyle::k1E:
            mcPutPointCount(w, coding, points);
            return;
        case McFieldStyle::k1C:
            w.putHex(n, 2);
            return;
        case McFieldStyle::k3E:
            break;
    }
    // Word-access points, then no double-word-access points.
    if (coding.ascii) {
        w.putHex(n, 2);
        w.putText("00");
    } else {
        w.putByte(static_cast<std::uint8_t>(n));
        w.putByte(0);
    }
}
