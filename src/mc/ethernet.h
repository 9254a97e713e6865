// The MC Ethernet link: request headers of the 1E, 3E and 4E frames, the answer lengths and
// answer check, and the exchange over the channel's socket; with the MC device set and the
// Ethernet limits it is the MC Ethernet driver.
//
// Frame building and answer checking are pure functions over a buffer; only the exchange
// touches the channel's socket.
#pragma once

#include <cstdint>

#include "core/answer.h"
#include "mc/link.h"

// ---- request building ----

// Builds the request header for `command` (and, on 3E/4E, `subcommand` and the request
// data length) from the first byte of the channel's sendBuffer, after clearing the whole
// buffer. Returns the header length; *lengthOffset receives the position of the request
// data length field (0 on 1E, which has none). 0 when the channel's Protocol is no
// Ethernet frame.
int mcBuildHeader(int ch, std::uint16_t command, std::uint16_t subcommand,
                  std::uint16_t requestDataLength, int* lengthOffset);

// The header written into a buffer of kBufferSize bytes with explicit settings; mcBuildHeader is
// this on the channel's sendBuffer. `serialNumber` is read for 4E ASCII and set to 1 by 4E binary.
int mcWriteHeader(std::uint8_t* out, McCoding coding, const McConfig& mc,
                  std::uint16_t* serialNumber, std::uint16_t command, std::uint16_t subcommand,
                  std::uint16_t requestDataLength, int* lengthOffset);

// Writes the request data length of a request of `total` bytes into its header: everything
// after the length field counts. Does nothing on 1E.
void mcSetRequestLength(std::uint8_t* frame, McCoding coding, int lengthOffset, int total);

// ---- answers ----

// Fixed part of a positive answer of the coding (before the data).
int mcAnswerHeaderLength(McCoding coding);
// Lengths an error answer of the coding may have.
void mcErrorAnswerRange(McCoding coding, int* minimum, int* maximum);

// Checks an answer of `count` bytes to `request` (the 1E answer echoes the request's
// command). Returns false when it is malformed. Reads no byte at or past `count`.
bool mcCheckAnswer(McCoding coding, const std::uint8_t* answer, int count,
                   const std::uint8_t* request, int requestCount, Answer* out);

// The answer check of the exchange: mcCheckAnswer on the channel's receiveBuffer against
// its sendBuffer, RESULT_BAD_RESPONSE when malformed.
ResultCode mcCheckChannelAnswer(int ch, int count, Answer* out);

// ---- the link and the driver ----

// Protocol 0 the 1E frame, 1 the 3E frame, 2 the 4E frame, ASCII by IsAscii.
bool mcEthernetCoding(int ch, McCoding* out);

// Points one request may carry; 0 when the operation is not possible with that frame and
// access station type (the 1E random read is made of block reads instead).
int mcPointsPerRequest(McOperation op, McFrame frame, std::int32_t accessStnType, bool bitDevice);

extern const McLink kMcEthernetLink;
extern const McDriver kMcEthernet;
