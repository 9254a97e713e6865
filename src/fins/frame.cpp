// Building FINS request frames in binary, multi-byte numbers high byte first.
#include "fins/frame.h"

namespace {

constexpr std::uint8_t kFinsTcpMagic[4] = {'F', 'I', 'N', 'S'};

// Settings are held as 32-bit integers but take one byte in the frame, so 0x1FE goes out as 0xFE.
std::uint8_t lowByte(std::int32_t v) {
    return static_cast<std::uint8_t>(v & 0xFF);
}

void putMagic(std::uint8_t* p) {
    for (int i = 0; i < 4; ++i) p[i] = kFinsTcpMagic[i];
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

// ActiveSA1 is filled in by the driver's step at open, so a header built before that step would
// carry an outdated source node. The return value is the offset at which the command's parameters
// start.
int finsBuildHeader(std::uint8_t* buffer, const FinsConfig& fins, bool tcp, std::uint16_t command) {
    std::uint8_t* p = buffer;
    if (tcp) {
        putMagic(p);
        // The length stays zero here because the parameters are not yet appended; finsSetTcpLength
        // fills it in once the full size is known.
        finsPut32(p + kFinsTcpLengthOffset, 0);
        finsPut32(p + kFinsTcpCommandOffset, FINS_TCP_FRAME);
        finsPut32(p + kFinsTcpErrorOffset, 0);
        // Moving past the TCP header lets the same offsets below serve both UDP and TCP.
        p += kFinsTcpHeaderSize;
    }
    p[0] = kFinsIcfCommand;
    p[1] = 0x00;  // reserved
    p[2] = lowByte(fins.GCT);
    p[3] = lowByte(fins.DNA);
    p[4] = lowByte(fins.DA1);
    p[5] = lowByte(fins.DA2);
    p[6] = lowByte(fins.SNA);
    p[7] = lowByte(fins.ActiveSA1);
    p[8] = lowByte(fins.SA2);
    p[9] = kFinsSid;
    finsPut16(p + kFinsHeaderSize, command);
    return finsHeaderLength(tcp);
}

// Pass the length of the whole frame, TCP header included; the leading bytes that the length field
// does not count are subtracted here.
void finsSetTcpLength(std::uint8_t* buffer, int frameLength) {
    finsPut32(buffer + kFinsTcpLengthOffset,
              static_cast<std::uint32_t>(frameLength - kFinsTcpLengthExcluded));
}

// Area 0x82, address 100, bit 0 and 10 points give the bytes 82 00 64 00 00 0A.
int finsPutBlockParams(std::uint8_t* p, std::uint8_t area, std::uint16_t address, std::uint8_t bit,
                       std::uint16_t points) {
    p[0] = area;
    finsPut16(p + 1, address);
    p[3] = bit;
    finsPut16(p + 4, points);
    return kFinsBlockParamSize;
}

// Writes the same first four bytes as finsPutBlockParams but no point count.
int finsPutRecordParams(std::uint8_t* p, std::uint8_t area, std::uint16_t address,
                        std::uint8_t bit) {
    p[0] = area;
    finsPut16(p + 1, address);
    p[3] = bit;
    return kFinsRecordParamSize;
}

// This message has a fixed size, so its length can be set at once. The client node is sent as 0 to
// ask the controller to assign one.
int finsBuildNodeRequest(std::uint8_t* buffer) {
    putMagic(buffer);
    finsSetTcpLength(buffer, kFinsNodeRequestSize);
    finsPut32(buffer + kFinsTcpCommandOffset, FINS_TCP_NODE_REQUEST);
    finsPut32(buffer + kFinsTcpErrorOffset, 0);
    finsPut32(buffer + kFinsNodeClientOffset, 0);
    return kFinsNodeRequestSize;
}
