// FINS commands of the simulated controller: the memory-area block read (0x0101), block
// write (0x0102) and multiple read (0x0104), answered with the controller's end codes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "fins/fins_areas.h"

namespace sim::fins {

// End codes this controller answers with (first byte main code, second byte sub code).
enum EndCode : std::uint16_t {
    END_NORMAL = 0x0000,
    END_UNDEFINED_COMMAND = 0x0401,  // command code not served
    END_COMMAND_TOO_LONG = 0x1001,   // frame above 2012 bytes, parameters past their end,
                                     // more than 167 items in a multiple read
    END_COMMAND_TOO_SHORT = 0x1002,  // parameters cut short, a multiple read without items
    END_DATA_MISMATCH = 0x1003,      // write data not matching the number of points
    END_AREA_TYPE = 0x1101,          // area code unknown
    END_ADDRESS_RANGE = 0x1103,      // bit number above 15 (bit area) or not 0 (word area)
    END_ADDRESS_EXCEEDED = 0x1104,   // the points run past the end of the area
    END_RESPONSE_TOO_LONG = 0x110B,  // a block read whose data exceed 1998 bytes
    END_PARAMETER = 0x110C,          // zero points, a bit value other than 0 or 1
};

inline constexpr std::size_t kHeaderSize = 10;
inline constexpr std::size_t kMaxFrame = 2012;  // header, command code and 2000 bytes
inline constexpr std::size_t kMaxReadData = kMaxFrame - kHeaderSize - 4;
inline constexpr std::size_t kMaxMultipleReadItems = 167;

// The answer to one FINS request, before it is put on the wire.
struct Reply {
    // Request header with source and destination swapped and ICF marked as a response,
    // then the echoed command code.
    std::array<std::uint8_t, kHeaderSize + 2> head{};
    std::uint16_t command = 0;
    std::uint16_t endCode = END_NORMAL;
    std::vector<std::uint8_t> data;
    std::size_t lastElement = 0;  // bytes of the last element in `data`
    bool answerWanted = true;     // ICF bit 0 clear
};

// The answer header for a request, or nothing when the bytes are no request to answer
// (shorter than header and command code, or marked as a response).
std::optional<Reply> startReply(const std::uint8_t* request, std::size_t n);

// Runs the command on the memory and fills end code and data of the reply.
void execute(Memory& memory, const std::uint8_t* request, std::size_t n, Reply& reply);

// The answer frame: header, command code, end code (high byte first), data.
std::vector<std::uint8_t> encode(const Reply& reply);

}  // namespace sim::fins
