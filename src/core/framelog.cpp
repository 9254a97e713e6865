// The frame log. Each record opens and closes the hourly file of its channel, so no
// handle is kept and a record that cannot be written is simply lost.
#include "core/framelog.h"

#include <cstdio>
#include <cstring>

namespace {

// Bracketed names of the control codes 0x00..0x1F in the ASCII style, so that the text
// file never holds a raw control character from a frame.
constexpr const char* kControlNames[32] = {
    "[NUL]", "[SOH]", "[STX]", "[ETX]", "[EOT]", "[ENQ]", "[ACK]", "[BEL]",
    "[BS]",  "[HT]",  "[LF]",  "[VT]",  "[FF]",  "[CR]",  "[SO]",  "[SI]",
    "[DLE]", "[DC1]", "[DC2]", "[DC3]", "[DC4]", "[NAK]", "[SYN]", "[ETB]",
    "[CAN]", "[EM]",  "[SUB]", "[ESC]", "[FS]",  "[GS]",  "[RS]",  "[US]"};

PlatLocalTime (*g_clock)() = nullptr;
const char* g_folderOverride = nullptr;

// Appends to a fixed buffer and never writes past it.
class LineWriter {
public:
    LineWriter(char* out, std::size_t size) : out_(out), size_(size) { out_[0] = '\0'; }
    void put(const char* text) {
        while (*text != '\0' && used_ + 1 < size_) out_[used_++] = *text++;
        out_[used_] = '\0';
    }
    void putChar(char c) {
        if (used_ + 1 < size_) out_[used_++] = c;
        out_[used_] = '\0';
    }
    std::size_t used() const { return used_; }

private:
    char* out_;
    std::size_t size_;
    std::size_t used_ = 0;
};

}  // namespace

std::size_t formatLogRecord(char* out, std::size_t size, const PlatLocalTime& t, bool send,
                            const std::uint8_t* bytes, int count, bool ascii) {
    LineWriter line(out, size);
    char part[48];
    std::snprintf(part, sizeof part, "%02d:%02d:%02d.%03d %s: ", t.hour, t.minute, t.second,
                  t.millisecond, send ? "Send" : "Recv");
    line.put(part);
    for (int i = 0; i < count; ++i) {
        const std::uint8_t b = bytes[i];
        if (!ascii) {
            std::snprintf(part, sizeof part, "%02X ", b);
            line.put(part);
        } else if (b < 0x20) {
            line.put(kControlNames[b]);
        } else {
            line.putChar(static_cast<char>(b));
        }
    }
    std::snprintf(part, sizeof part, "(%dbyte)\n", count);
    line.put(part);
    return line.used();
}

void formatLogFileName(char* out, std::size_t size, int ch, const PlatLocalTime& t) {
    std::snprintf(out, size, "CN%d_%4u%02u%02u_%02u.log", ch, static_cast<unsigned>(t.year),
                  static_cast<unsigned>(t.month), static_cast<unsigned>(t.day),
                  static_cast<unsigned>(t.hour));
}

void logFrame(int ch, bool send, int count) {
    if (count > kBufferSize) count = kBufferSize;
    logFrameFrom(ch, send, send ? g_state[ch].sendBuffer : g_state[ch].receiveBuffer, count);
}

void writeLogRecord(int ch, bool send, const std::uint8_t* bytes, int count) {
    if (count > kLogFrameMax) count = kLogFrameMax;
    // One reading of the clock gives both the file's hour and the record's time.
    const PlatLocalTime t = g_clock != nullptr ? g_clock() : platLocalTime();
    char name[64];
    formatLogFileName(name, sizeof name, ch, t);
    char path[sizeof g_moduleFolder + sizeof name + 2];
    const char* folder = g_folderOverride != nullptr ? g_folderOverride : g_moduleFolder;
    std::snprintf(path, sizeof path, "%s%c%s", folder, platPathSeparator(), name);
    std::FILE* file = std::fopen(path, "a");
    if (file == nullptr) return;
    // Worst case per byte is a five-character control name.
    static thread_local char line[kLogFrameMax * 5 + 64];
    const std::size_t n =
        formatLogRecord(line, sizeof line, t, send, bytes, count, g_config[ch].IsAscii != 0);
    std::fwrite(line, 1, n, file);
    std::fclose(file);
}

void setLogClockForTest(PlatLocalTime (*clock)()) {
    g_clock = clock;
}
void setLogFolderForTest(const char* folder) {
    g_folderOverride = folder;
}
