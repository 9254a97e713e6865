// Building FINS request frames: the binary header and FINS/TCP envelope, and the command
// parameters in a link's coding. Multi-byte numbers go high byte first.
#include "fins/frame.h"

namespace {

constexpr char kFinsTcpMagic[] = "FINS";

// Settings are held as 32-bit integers but take one byte in the frame, so 0x1FE goes out as 0xFE.
std::uint8_t lowByte(std::int32_t v) {
    return static_cast<std::uint8_t>(v & 0xFF);
}

}  // namespace

// 0x1234 is stored as 0x12, 0x34 whatever the byte order of the machine.
void finsPut16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}

void finsPut32(std::uint8_t* p, std::uint32_t v) {
    finsPut16(p, static_cast<std::uint16_t>(v >> 16));
    finsPut16(p + 2, static_cast<std::uint16_t>(v));
}

std::uint16_t finsGet16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

std::uint32_t finsGet32(const std::uint8_t* p) {
    return (static_cast<std::uint32_t>(finsGet16(p)) << 16) | finsGet16(p + 2);
}

int finsBuildHeader(FrameWriter& w, const FinsConfig& fins, bool tcp, std::uint16_t command) {
    if (tcp) {
        w.putText(kFinsTcpMagic);
        w.putBe32(0);  // length, set per request
        w.putBe32(FINS_TCP_FRAME);
        w.putBe32(0);  // error code
    }
    w.putByte(kFinsIcfCommand);
    w.putByte(0x00);  // reserved
    w.putByte(lowByte(fins.GCT));
    w.putByte(lowByte(fins.DNA));
    w.putByte(lowByte(fins.DA1));
    w.putByte(lowByte(fins.DA2));
    w.putByte(lowByte(fins.SNA));
    w.putByte(lowByte(fins.ActiveSA1));
    w.putByte(lowByte(fins.SA2));
    w.putByte(kFinsSid);
    w.putBe16(command);
    return w.pos;
}

void finsSetTcpLength(std::uint8_t* frame, int frameLength) {
    FrameWriter w = frameWriter(frame, kFinsTcpLengthOffset + 4, kFinsTcpLengthOffset);
    w.putBe32(static_cast<std::uint32_t>(frameLength - kFinsTcpLengthExcluded));
}

void finsPutBlockParams(FrameWriter& w, const FinsCoding& coding, std::uint8_t area,
                        std::uint16_t address, std::uint8_t bit, std::uint16_t points) {
    coding.put(w, area, 1);
    coding.put(w, address, 2);
    coding.put(w, bit, 1);
    coding.put(w, points, 2);
}

void finsPutRecordParams(FrameWriter& w, const FinsCoding& coding, std::uint8_t area,
                         std::uint16_t address, std::uint8_t bit) {
    coding.put(w, area, 1);
    coding.put(w, address, 2);
    coding.put(w, bit, 1);
}

int finsBuildNodeRequest(FrameWriter& w) {
    const int start = w.pos;
    w.putText(kFinsTcpMagic);
    w.putBe32(kFinsNodeRequestSize - kFinsTcpLengthExcluded);
    w.putBe32(FINS_TCP_NODE_REQUEST);
    w.putBe32(0);  // error code
    w.putBe32(0);  // client node: the controller chooses
    return w.pos - start;
}
