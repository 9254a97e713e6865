// What the simulated controller answers when it cannot carry out a request: the error kinds
// it detects and the end code (3E/4E) or completion code (1E) of each.
#pragma once

#include <cstdint>

namespace sim {

enum class McError {
    None,
    Ascii,    // a character that is not an upper-case hexadecimal (or decimal) digit
    Length,   // the frame is shorter or longer than its fields say
    Command,  // command or subcommand not served
    Device,   // unknown device, a device without 1E code, or numbers past the device's end
    Points,   // a point count of 0 or above the limit of one request
    Content,  // a field value the command does not allow (bit access to a word device, ...)
};

struct McErrorCode {
    McError error;
    std::uint16_t code3E;  // end code of 3E/4E answers
    std::uint8_t code1E;   // completion code of 1E answers
};

constexpr McErrorCode kMcErrorCodes[] = {
    {McError::Ascii, 0xC050, 0x54},   {McError::Length, 0xC061, 0x57},
    {McError::Command, 0xC059, 0x50}, {McError::Device, 0xC056, 0x56},
    {McError::Points, 0xC051, 0x57},  {McError::Content, 0xC05C, 0x58},
};

inline std::uint16_t mcEndCode3E(McError e) {
    for (const auto& c : kMcErrorCodes) {
        if (c.error == e) return c.code3E;
    }
    return 0;
}

inline std::uint8_t mcEndCode1E(McError e) {
    for (const auto& c : kMcErrorCodes) {
        if (c.error == e) return c.code1E;
    }
    return 0;
}

}  // namespace sim
