// How an MC request is coded: its envelope (the Ethernet frames 1E, 3E and 4E, or the serial
// frames 1C to 4C), ASCII or binary, and the style of its device fields that follows from them.
#pragma once

#include <cstdint>

enum class McFrame : std::uint8_t { k1E, k3E, k4E, k1C, k2C, k3C, k4C };

// The device fields and counts of a request: 1E codes with 32-bit numbers; the two-character
// names or binary codes with 24-bit numbers of 3E and 4E (which 2C, 3C, 4C and the binary serial
// frame carry too); the 1C names, whose width depends on the command form.
enum class McFieldStyle : std::uint8_t { k1E, k3E, k1C };

struct McCoding {
    McFrame frame;
    bool ascii;
    // 1C only: the command forms with the short device field ("WR", "WW", "BW", "WT").
    bool shortForm = false;
    // Serial frames only: how the frame is delimited on the line (1 to 5).
    std::uint8_t format = 0;
};

inline bool mcIsSerialFrame(McFrame f) {
    return f >= McFrame::k1C;
}

inline McFieldStyle mcFieldStyle(McCoding coding) {
    if (coding.frame == McFrame::k1E) return McFieldStyle::k1E;
    if (coding.frame == McFrame::k1C) return McFieldStyle::k1C;
    return McFieldStyle::k3E;
}

// The Ethernet envelope of a protocol number: 0 1E, 1 3E, 2 4E. False for any other number:
// an unknown protocol is never taken for one of them.
bool mcEthernetFrame(std::int32_t protocol, McFrame* frame);
