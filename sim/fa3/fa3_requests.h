// Requests of the simulated FA-M3 controller: the ASCII and binary request layouts parsed
// into one form, and carried out on device memory.
//
// ASCII: CPU number (two digits, 01 to 04), command (WRD, WWR, BRD, BWR, WRR, WRW), its
// fields, CR LF.
//   WRD <dev><addr>,<nn>                 nn words (01..64)
//   WWR <dev><addr>,<nn>,<4 hex digits per word>
//   BRD <dev><addr>,<nnn>                nnn bits (001..256), bit devices only
//   BWR <dev><addr>,<nnn>,<0|1 per bit>  bit devices only
//   WRR <nn><dev><addr>[,<dev><addr>...]                 nn words (01..32)
//   WRW <nn><dev><addr>,<4 hex>[,<dev><addr>,<4 hex>...]
// Addresses are decimal; hexadecimal digits must be upper case.
//
// Binary (numbers big-endian): command, CPU number, length of what follows (2 bytes), then
//   0x01 bit read     device code (2), address (4), bit count (2)
//   0x02 bit write    device code (2), address (4), bit count (2), one byte 0/1 per bit
//   0x11 word read    device code (2), address (4), word count (2)
//   0x12 word write   device code (2), address (4), word count (2), 2 bytes per word
//   0x14 random read  count (2), then device code (2), address (4) per word
//   0x15 random write count (2), then device code (2), address (4), value (2) per word
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fa3/fa3_devices.h"

namespace sim::fa3 {

constexpr std::uint32_t kMaxWords = 64;
constexpr std::uint32_t kMaxBits = 256;
constexpr std::uint32_t kMaxPoints = 32;

// Error codes of refused requests (ASCII: two hexadecimal digits; binary: the status byte).
enum ErrorCode : std::uint8_t {
    ERR_NONE = 0x00,
    ERR_CPU = 0x01,      // CPU number not 1 to 4
    ERR_COMMAND = 0x02,  // unknown command
    ERR_DEVICE = 0x03,   // unknown device, or a bit command on a word device
    ERR_ADDRESS = 0x04,  // address 0, or a run past the device's end
    ERR_COUNT = 0x05,    // count 0 or above the limit, or not matching the data given
    ERR_DATA = 0x06,     // a value that is not four upper-case hex digits, a bit not 0/1
    ERR_FORMAT = 0x08,   // fields missing, malformed or surplus; no CR LF; bad length field
};

enum class Command { BitRead, BitWrite, WordRead, WordWrite, RandomRead, RandomWrite };

struct Point {
    const Device* device = nullptr;
    std::uint32_t address = 0;
    std::uint16_t value = 0;
};

struct Request {
    int cpu = 0;  // 1..4 once parsed; 0 when the CPU number is bad
    Command command = Command::WordRead;
    std::string commandName;         // ASCII: the three command characters as far as present
    std::uint8_t commandByte = 0;    // binary: byte 0
    const Device* device = nullptr;  // block and bit commands
    std::uint32_t address = 0;
    std::uint32_t count = 0;
    std::vector<std::uint16_t> values;  // write data: words, or bits as 0/1
    std::vector<Point> points;          // random commands
    std::uint8_t error = ERR_NONE;      // why the request is refused
};

Request parseAscii(const std::uint8_t* text, std::size_t n);
Request parseBinary(const std::uint8_t* frame, std::size_t n);

// Carries out a parsed request. Reads fill `data` (words, or bits as 0/1). A refused
// request changes nothing; the error code is returned (ERR_NONE on success).
std::uint8_t execute(Memory& memory, const Request& request, std::vector<std::uint16_t>& data);

bool isRead(Command c);
bool isBitCommand(Command c);

}  // namespace sim::fa3
