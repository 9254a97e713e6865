// The MC device table, device fields, point counts and points per request.
#include "mc/mc.h"

// By device type: ASCII name, binary code, bit device, hexadecimal numbering, 1E code.
const McDevice kMcDevices[kMcDeviceTypeCount] = {
    {"SM", 0x91, true, false, 0},        // 0
    {"SD", 0xA9, false, false, 0},       // 1
    {"X*", 0x9C, true, true, 0x5820},    // 2
    {"Y*", 0x9D, true, true, 0x5920},    // 3
    {"M*", 0x90, true, false, 0x4D20},   // 4
    {"L*", 0x92, true, false, 0},        // 5
    {"F*", 0x93, true, false, 0x4620},   // 6
    {"V*", 0x94, true, false, 0},        // 7
    {"B*", 0xA0, true, true, 0x4220},    // 8
    {"D*", 0xA8, false, false, 0x4420},  // 9
    {"W*", 0xB4, false, true, 0x5720},   // 10
    {"TS", 0xC1, true, false, 0x5453},   // 11
    {"TC", 0xC0, true, false, 0x5443},   // 12
    {"TN", 0xC2, false, false, 0x544E},  // 13
    {"SS", 0xC7, true, false, 0},        // 14
    {"SC", 0xC6, true, false, 0},        // 15
    {"SN", 0xC8, false, false, 0},       // 16
    {"CS", 0xC4, true, false, 0x4353},   // 17
    {"CC", 0xC3, true, false, 0x4343},   // 18
    {"CN", 0xC5, false, false, 0x434E},  // 19
    {"SB", 0xA1, true, true, 0},         // 20
    {"SW", 0xB5, false, true, 0},        // 21
    {"S*", 0x98, true, false, 0},        // 22
    {"DX", 0xA2, true, true, 0},         // 23
    {"DY", 0xA3, true, true, 0},         // 24
    {"Z*", 0xCC, false, false, 0},       // 25
    {"R*", 0xAF, false, false, 0x5220},  // 26
    {"ZR", 0xB0, false, true, 0},        // 27
};

bool mcIsBitDevice(std::uint32_t type) {
    return type < static_cast<std::uint32_t>(kMcDeviceTypeCount) && kMcDevices[type].bit;
}

bool mcIsHexNumbered(std::uint32_t type) {
    return type < static_cast<std::uint32_t>(kMcDeviceTypeCount) && kMcDevices[type].hex;
}

bool mcHas1ECode(std::int32_t type) {
    return mcValidType(type) && kMcDevices[type].code1E != 0;
}

namespace {
constexpr std::uint32_t kNumberMask3E = 0xFFFFFF;
constexpr std::uint32_t kLargestSixDigits = 999999;
}  // namespace

bool mcDeviceNumberFits(McCoding coding, std::int32_t type, std::uint32_t number) {
    if (coding.frame == McFrame::k1E || !coding.ascii) return true;
    if (mcIsHexNumbered(static_cast<std::uint32_t>(type))) return true;
    return (number & kNumberMask3E) <= kLargestSixDigits;
}

void mcPutDeviceField(FrameWriter& w, McCoding coding, std::int32_t type, std::uint32_t number) {
    const McDevice& d = kMcDevices[type];
    if (coding.frame == McFrame::k1E) {
        if (coding.ascii) {
            w.putHex(d.code1E, 4);
            w.putHex(number, 8);
        } else {
            w.putLe32(number);
            w.putLe16(d.code1E);
        }
        return;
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

void mcPutPointCount(FrameWriter& w, McCoding coding, int points) {
    const auto n = static_cast<std::uint32_t>(points);
    if (coding.frame == McFrame::k1E) {
        // One byte of count and a zero byte; 256 points are written as count 0.
        if (coding.ascii) {
            w.putHex(n & 0xFF, 2);
            w.putText("00");
        } else {
            w.putByte(static_cast<std::uint8_t>(n));
            w.putByte(0);
        }
        return;
    }
    if (coding.ascii) {
        w.putHex(n, 4);
    } else {
        w.putLe16(static_cast<std::uint16_t>(n));
    }
}

namespace {

// Points per request of one operation, each pair for word devices and bit devices: 1E, then
// 3E/4E with access station type 0, 1 and 2.
struct McLimitRow {
    McOperation op;
    int frame1E[2];
    int station[3][2];
};

constexpr McLimitRow kLimits[] = {
    {McOperation::kBlockRead, {256, 128}, {{960, 960}, {480, 480}, {64, 32}}},
    {McOperation::kBlockWrite, {256, 40}, {{960, 960}, {480, 480}, {64, 10}}},
    {McOperation::kRandomRead, {0, 0}, {{192, 192}, {96, 96}, {0, 0}}},
    {McOperation::kRandomWrite, {40, 40}, {{160, 160}, {80, 80}, {10, 10}}},
    {McOperation::kBuffer, {128, 128}, {{960, 960}, {960, 960}, {960, 960}}},
    {McOperation::kBitWrite, {1, 1}, {{1, 1}, {1, 1}, {1, 1}}},
};

}  // namespace

int mcPointsPerRequest(McOperation op, McFrame frame, std::int32_t accessStnType, bool bitDevice) {
    const int kind = bitDevice ? 1 : 0;
    for (const McLimitRow& row : kLimits) {
        if (row.op != op) continue;
        if (frame == McFrame::k1E) return row.frame1E[kind];
        if (accessStnType < 0 || accessStnType > 2) return 0;
        return row.station[accessStnType][kind];
    }
    return 0;
}
