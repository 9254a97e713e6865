// What the MC operations run on: a link that lays out a request's envelope and exchanges it
// with the controller (the Ethernet link, the serial link), a device set, and a table of how
// many points one request may carry. A driver is these three; its operations are the shared
// ones of mc/operations.h.
#pragma once

#include <cstdint>

#include "core/channel.h"
#include "core/receive.h"
#include "core/text_fields.h"
#include "mc/coding.h"
#include "mc/devices.h"

// The request kinds; each link names them with its envelope's command codes.
enum class McCommand : std::uint8_t {
    kBlockRead,
    kBlockWrite,
    kBitWrite,
    kRandomRead,
    kRandomWrite,
    kBufferRead,
    kBufferWrite,
    kCpuModel,
};

struct McLink {
    // The coding of the channel's requests from its settings; false when the channel's
    // Protocol is not one this link carries (the operation then gives RESULT_NO_DRIVER).
    bool (*coding)(int ch, McCoding* out);
    // Clears the channel's sendBuffer and writes the header of `command`; returns where the
    // request data begin. *lengthOffset is the position of a length field that `finish`
    // fills, 0 when there is none.
    int (*begin)(int ch, McCoding coding, McCommand command, int* lengthOffset);
    // Completes the request whose header and data fill the first `length` bytes of
    // sendBuffer (length field, trailer, check code, line end, byte stuffing); returns the
    // bytes to send, or -1 when the request does not fit the buffer.
    int (*finish)(int ch, McCoding coding, int lengthOffset, int length);
    // Sends the first `requestLength` bytes of sendBuffer and takes the answer: RESULT_OK with
    // *dataOffset where `dataWanted` bytes or characters of data begin in receiveBuffer, and
    // they arrived; otherwise the request's result. `checkDataLength` also holds the answer's
    // own length field to them.
    ResultCode (*exchange)(int ch, McCoding coding, int requestLength, int dataWanted,
                           int* dataOffset, bool checkDataLength);
};

enum class McOperation : std::uint8_t {
    kBlockRead,
    kBlockWrite,
    kRandomRead,
    kRandomWrite,
    kBuffer,
    kBitWrite,
};

// Points one request of `op` may carry; 0 when the operation is not possible with that coding
// and access station type.
using McLimits = int (*)(McOperation op, McCoding coding, std::int32_t accessStnType,
                         bool bitDevice);

struct McDriver {
    const McLink* link;
    const McDeviceSet* devices;
    McLimits limits;
};

// Data bytes (binary) or characters (ASCII) of `words` words in an answer or request.
inline int mcWordDataSize(McCoding coding, int words) {
    return words * (coding.ascii ? 4 : 2);
}

// A device word of an answer's data: four hexadecimal characters or 16-bit little-endian.
std::uint16_t mcDataWord(McCoding coding, const std::uint8_t* data);
// `n` such words back to back, each read as mcDataWord reads it.
void mcDataWords(McCoding coding, const std::uint8_t* data, int n, std::uint16_t* out);
// A device word into a request: "%04X" or 16-bit little-endian.
void mcPutDataWord(FrameWriter& w, McCoding coding, std::uint16_t value);

// A writer over the channel's sendBuffer from `pos` on.
FrameWriter mcWriterAt(int ch, int pos);
