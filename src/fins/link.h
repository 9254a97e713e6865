// A FINS link: the carrier the FINS operations run over. The operations build the command
// parameters and read the answer data through the link's coding, and leave the envelope
// (header, trailer, exchange, answer check) and the per-request limits to the link. FINS
// over UDP and FINS/TCP carry binary bytes; Host Link carries each byte as two characters.
#pragma once

#include <cstdint>

#include "core/answer.h"
#include "core/channel.h"
#include "core/writer.h"
#include "fins/limits.h"

// How the bytes of a FINS command and answer travel on a link.
struct FinsCoding {
    // Characters on the line per FINS byte: 1 binary, 2 hexadecimal text.
    int unit;
    // Writes `value` as a number of `bytes` FINS bytes, high byte first.
    void (*put)(FrameWriter& w, std::uint32_t value, int bytes);
    // Reads a number of `bytes` FINS bytes at `at` (bytes * unit characters).
    std::uint32_t (*get)(const std::uint8_t* at, int bytes);
    // Whether the one-byte bit point at `at` is set.
    bool (*bitSet)(const std::uint8_t* at);
    // The points of a block: `n` words of two bytes, or `n` bits of one byte each (1 when
    // the value is nonzero), written after the parameters or taken from an answer's data.
    void (*putWords)(FrameWriter& w, const std::uint16_t* values, int n);
    void (*putBits)(FrameWriter& w, const std::uint16_t* values, int n);
    void (*takeWords)(const std::uint8_t* at, int n, std::uint16_t* values);
    void (*takeBits)(const std::uint8_t* at, int n, std::uint16_t* values);
};

// Bytes as themselves; a bit point is set when its byte is nonzero.
extern const FinsCoding kFinsBinaryCoding;
// Each byte as two upper-case hexadecimal digits; a bit point is set when its second
// character is not "0".
extern const FinsCoding kFinsTextCoding;

struct FinsLink {
    const FinsLimits* limits;
    const FinsCoding* coding;
    // Clears sendBuffer and writes the envelope's header with `command`; returns where
    // the parameters begin. Every request of one operation reuses the header.
    int (*begin)(int ch, std::uint16_t command);
    // Finishes the frame written so far (from sendBuffer's first byte to `frame.pos`),
    // exchanges it and checks the answer. RESULT_OK leaves in `answer` where the data lie,
    // at least `expectedData` of them (in the coding's characters).
    ResultCode (*request)(int ch, FrameWriter& frame, int expectedData, Answer& answer);
};

// A writer over the channel's sendBuffer from `pos` on (the parameters after a header).
inline FrameWriter finsFrameWriter(int ch, int pos) {
    return frameWriter(g_state[ch].sendBuffer, kBufferSize, pos);
}
