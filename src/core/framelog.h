// The frame log: one text line per frame sent or received, in an hourly file per channel.
#pragma once

#include <cstddef>

#include "core/channel.h"

// Appends a record of the first `count` bytes of sendBuffer (send) or receiveBuffer (!send)
// of channel `ch` when its IsLogging is 1. Never fails visibly.
void logFrame(int ch, bool send, int count);
// The largest frame one record holds: the channel's buffers, or a driver's larger areas.
constexpr int kLogFrameMax = 8192;
// Writes the record of logFrameFrom; the channel's IsLogging is 1 and `count` positive.
void writeLogRecord(int ch, bool send, const std::uint8_t* bytes, int count);
// The same record of the first `count` bytes (at most kLogFrameMax) at `bytes`, for a
// driver that builds and receives frames in areas of its own. The test of IsLogging is
// inline: every frame passes here, logged or not.
inline void logFrameFrom(int ch, bool send, const std::uint8_t* bytes, int count) {
    if (g_config[ch].IsLogging != 0 && count > 0) writeLogRecord(ch, send, bytes, count);
}

// Formats a record line (without opening any file): used by logFrame and by tests.
// Returns the number of characters written to `out` (always NUL-terminated).
std::size_t formatLogRecord(char* out, std::size_t size, const PlatLocalTime& t, bool send,
                            const std::uint8_t* bytes, int count, bool ascii);
// The file name for a channel and local time, e.g. "CN0_20210303_06.log".
void formatLogFileName(char* out, std::size_t size, int ch, const PlatLocalTime& t);

// Test seams: a clock to use instead of the local time, and a folder instead of the
// module folder. Null restores the default.
void setLogClockForTest(PlatLocalTime (*clock)());
void setLogFolderForTest(const char* folder);
