// Checking an MC answer over Ethernet: subheader or command echo, end code, where the data
// begin and how long the answer says they are.
#include <cstring>

#include "mc/mc.h"

namespace {

// Per frame and code: the fixed part of a positive answer and the lengths an error answer
// may have. 3E/4E error answers carry a fixed error block; 1E error answers are the
// completion code, optionally followed by an abnormal code.
struct McAnswerShape {
    McFrame frame;
    bool ascii;
    int header;
    int errorMin;
    int errorMax;
};

constexpr McAnswerShape kShapes[] = {
    {McFrame::k1E, false, 2, 2, 4},    {McFrame::k1E, true, 4, 4, 8},
    {McFrame::k3E, false, 11, 20, 20}, {McFrame::k3E, true, 22, 40, 40},
    {McFrame::k4E, false, 15, 24, 24}, {McFrame::k4E, true, 30, 48, 48},
};

const McAnswerShape& shapeOf(McCoding coding) {
    for (const McAnswerShape& s : kShapes) {
        if (s.frame == coding.frame && s.ascii == coding.ascii) return s;
    }
    return kShapes[0];
}

// Offsets of the fields of 3E/4E answers, after their subheaders.
struct McFieldOffsets {
    int length;
    int endCode;
};

constexpr McFieldOffsets kBinary3E{7, 9};
constexpr McFieldOffsets kBinary4E{11, 13};
constexpr McFieldOffsets kAscii3E{14, 18};
constexpr McFieldOffsets kAscii4E{22, 26};

constexpr std::uint8_t kBinarySubheader3E[2] = {0xD0, 0x00};
constexpr std::uint8_t kBinarySubheader4E[2] = {0xD4, 0x00};

// The abnormal completion code of 1E answers, followed by an abnormal code.
constexpr std::uint8_t kCompletionAbnormal1E = 0x5B;
constexpr std::uint8_t kResponseFlag1E = 0x80;

std::uint16_t le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

bool check3E4E(McCoding coding, const std::uint8_t* a, int count, Answer* out) {
    const bool is4E = coding.frame == McFrame::k4E;
    const int header = shapeOf(coding).header;
    if (count < header) return false;
    if (coding.ascii) {
        if (std::memcmp(a, is4E ? "D400" : "D000", 4) != 0) return false;
        const McFieldOffsets& f = is4E ? kAscii4E : kAscii3E;
        out->dataLength = static_cast<std::int32_t>(hexField(a + f.length, 4) & 0xFFFF) - 4;
        out->endCode = static_cast<std::uint16_t>(hexField(a + f.endCode, 4));
    } else {
        if (std::memcmp(a, is4E ? kBinarySubheader4E : kBinarySubheader3E, 2) != 0) return false;
        const McFieldOffsets& f = is4E ? kBinary4E : kBinary3E;
        out->dataLength = static_cast<std::int32_t>(le16(a + f.length)) - 2;
        out->endCode = le16(a + f.endCode);
    }
    if (count > header) out->dataOffset = static_cast<std::uint16_t>(header);
    return true;
}

bool check1EBinary(const std::uint8_t* a, int count, const std::uint8_t* request, int requestCount,
                   Answer* out) {
    if (count < 2 || requestCount < 1) return false;
    if (a[0] != static_cast<std::uint8_t>(request[0] + kResponseFlag1E)) return false;
    const std::uint8_t completion = a[1];
    if (completion == 0) {
        if (count > 2) {
            out->dataOffset = 2;
            out->dataLength = count - 2;
        }
    } else if (completion == kCompletionAbnormal1E && count >= 4) {
        out->endCode = le16(a + 2);
    } else if (count == 2) {
        // A lone completion code is widened as a signed byte.
        out->endCode = static_cast<std::uint16_t>(static_cast<std::int8_t>(completion));
    } else {
        out->endCode = le16(a + 1);
    }
    return true;
}

bool check1EAscii(const std::uint8_t* a, int count, const std::uint8_t* request, int requestCount,
                  Answer* out) {
    if (count < 4 || requestCount < 2) return false;
    if (a[0] != '8' || a[1] != request[1]) return false;
    if (a[2] == '0' && a[3] == '0') {
        if (count > 4) {
            out->dataOffset = 4;
            out->dataLength = count - 4;
        }
    } else if (a[2] == '5' && a[3] == 'B' && count >= 8) {
        out->endCode = static_cast<std::uint16_t>(hexField(a + 4, 4));
    } else if (count == 4) {
        out->endCode = static_cast<std::uint16_t>(hexField(a + 2, 2));
    } else {
        // Only characters that arrived take part in the code.
        const int width = count - 2 < 4 ? count - 2 : 4;
        out->endCode = static_cast<std::uint16_t>(hexField(a + 2, width));
    }
    return true;
}

}  // namespace

int mcAnswerHeaderLength(McCoding coding) {
    return shapeOf(coding).header;
}

void mcErrorAnswerRange(McCoding coding, int* minimum, int* maximum) {
    const McAnswerShape& s = shapeOf(coding);
    *minimum = s.errorMin;
    *maximum = s.errorMax;
}

bool mcCheckAnswer(McCoding coding, const std::uint8_t* answer, int count,
                   const std::uint8_t* request, int requestCount, Answer* out) {
    *out = Answer{0, 0, 0};
    if (count < 0) return false;
    if (count > kBufferSize) count = kBufferSize;
    if (coding.frame != McFrame::k1E) return check3E4E(coding, answer, count, out);
    return coding.ascii ? check1EAscii(answer, count, request, requestCount, out)
                        : check1EBinary(answer, count, request, requestCount, out);
}
