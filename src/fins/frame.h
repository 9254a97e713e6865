// FINS request frames in binary: the FINS header and command code, the FINS/TCP header in
// front of it, the parameters of the commands, and the FINS/TCP node-address request.
#pragma once

#include <cstdint>

#include "core/channel.h"
#include "core/writer.h"
#include "fins/link.h"

// Command codes (main and sub request code as one 16-bit number).
constexpr std::uint16_t FINS_MEMORY_AREA_READ = 0x0101;
constexpr std::uint16_t FINS_MEMORY_AREA_WRITE = 0x0102;
constexpr std::uint16_t FINS_MULTIPLE_MEMORY_AREA_READ = 0x0104;

// FINS header fields with fixed values.
constexpr std::uint8_t kFinsIcfCommand = 0x80;  // command, response required
constexpr std::uint8_t kFinsSid = 0x00;

constexpr int kFinsHeaderSize = 10;
constexpr int kFinsCommandSize = 2;
constexpr int kFinsEndCodeSize = 2;

// FINS/TCP: every frame starts with "FINS", a length, a command and an error code.
constexpr int kFinsTcpHeaderSize = 16;
constexpr std::uint32_t FINS_TCP_NODE_REQUEST = 0;
constexpr std::uint32_t FINS_TCP_NODE_ANSWER = 1;
constexpr std::uint32_t FINS_TCP_FRAME = 2;
constexpr std::uint32_t FINS_TCP_ERROR = 3;
constexpr int kFinsTcpLengthOffset = 4;
constexpr int kFinsTcpCommandOffset = 8;
constexpr int kFinsTcpErrorOffset = 12;
// The length field counts what follows it: the magic and itself are not counted.
constexpr int kFinsTcpLengthExcluded = 8;

constexpr int kFinsNodeRequestSize = 20;
constexpr int kFinsNodeAnswerSize = 24;
constexpr int kFinsNodeClientOffset = 16;

// Parameter sizes after the command code.
constexpr int kFinsBlockParamSize = 6;   // area, address (2), bit, count (2)
constexpr int kFinsRecordParamSize = 4;  // area, address (2), bit

// Length of everything in front of the parameters: 12 over UDP, 28 over TCP.
constexpr int finsHeaderLength(bool tcp) {
    return (tcp ? kFinsTcpHeaderSize : 0) + kFinsHeaderSize + kFinsCommandSize;
}

// Big-endian numbers at a pointer, for reading answers (and for tests building them).
void finsPut16(std::uint8_t* p, std::uint16_t v);
void finsPut32(std::uint8_t* p, std::uint32_t v);
std::uint16_t finsGet16(const std::uint8_t* p);
std::uint32_t finsGet32(const std::uint8_t* p);

// Writes the FINS/TCP header (TCP only, length left 0), the binary FINS header from the
// settings and the command code. Returns the position after them: the header length when
// the writer started at the frame's first byte.
int finsBuildHeader(FrameWriter& w, const FinsConfig& fins, bool tcp, std::uint16_t command);

// Fills the FINS/TCP length field of a frame of `frameLength` bytes starting at `frame`.
void finsSetTcpLength(std::uint8_t* frame, int frameLength);

// Writes the parameters of a block read or write in the link's coding: area code, address
// field, bit number and number of points.
void finsPutBlockParams(FrameWriter& w, const FinsCoding& coding, std::uint8_t area,
                        std::uint16_t address, std::uint8_t bit, std::uint16_t points);

// Writes one item of a multiple read in the link's coding: area code, address field, bit.
void finsPutRecordParams(FrameWriter& w, const FinsCoding& coding, std::uint8_t area,
                         std::uint16_t address, std::uint8_t bit);

// Writes the node-address request that asks the controller for a client node (node 0 asks
// it to choose). Returns its length.
int finsBuildNodeRequest(FrameWriter& w);
