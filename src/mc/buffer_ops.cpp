// Buffer memory of modules on the controller's base, addressed in bytes.
#include "mc/mc.h"

// Byte address of the buffer memory of each module kind, by module selector.
const std::uint32_t mcBufferBaseTable[kMcBufferModuleCount] = {
    0x4000,  0x1008,  0x1008,  0x2000, 0x10000, 0x1000,  0x2000,  0x1000,  0x2000,  0x8000,
    0x1008,  0x1008,  0x10000, 0x2000, 0x3C,    0x2000,  0x2000,  0x5000,  0x5000,  0x5000,
    0x10000, 0x10000, 0x10000, 0x1B4,  0x10000, 0x10000, 0x10000, 0x10000, 0x10000, 0x10000,
    0x10000, 0x80,    0x10,    0x10,   0x10,    0x10,    0x80,    0x80,    0x10,    0x10,
    0x10,    0x200,   0x80,    0x80,   0x20,    0x2000,  0x1000,  0x1000,  0x400,   0x800,
    0x800,   0x400,   0x20,    0x400,  0x400,   0x280,   0x280,   0x100,   0x100,   0x80,
    0x1800,  0x80,    0x200,   0x200,  0x800,   0x2000,  0x4000,  0x4000,  0x10,    0x10,
    0x10,    0x10,    0x400,   0x400,  0x400,   0x400,   0x80,    0x200,   0x800,   0x10,
    0x20,    0x20,    0x20,    0x20,   0x20,    0x20,    0x2000,  0x4000,  0x4000,  0x2000,
};

namespace {

constexpr std::uint16_t kBufferRead1E = 0x0E;
constexpr std::uint16_t kBufferWrite1E = 0x0F;
constexpr std::uint16_t kBufferRead = 0x0601;
constexpr std::uint16_t kBufferWrite = 0x1601;
constexpr std::uint16_t kNoSubcommand = 0x0000;
// The selector that addresses buffer memory by plain byte address, without a module table.
constexpr std::int32_t kPlainAddress = -1;
// 1E frames reach only the first module kinds of the table.
constexpr std::int32_t kLastSelector1E = 30;
constexpr std::uint32_t kAddressMask1E = 0xFFFFFF;

ResultCode checkBuffer(int ch, std::int32_t selector, std::int32_t start, std::int32_t count,
                       const void* values) {
    if (values == nullptr || start < 0 || count < 1) return RESULT_BAD_ARGUMENT;
    if (selector != kPlainAddress && (selector < 0 || selector >= kMcBufferModuleCount)) {
        return RESULT_BAD_MODULE;
    }
    if (mcCoding(ch).frame == McFrame::k1E && selector > kLastSelector1E) {
        return RESULT_BAD_DEVICE;
    }
    return RESULT_OK;
}

// Byte address of the word `start`; false when it does not fit the request's address field.
// 3E/4E carry all 32 bits, so a wider address would wrap to a low one and reach other memory;
// 1E carries only the low 24 bits whatever the address.
bool byteAddress(McCoding coding, std::int32_t selector, std::int64_t start,
                 std::uint32_t* address) {
    const std::uint64_t base = selector == kPlainAddress ? 0 : mcBufferBaseTable[selector];
    const std::uint64_t full = base + 2 * static_cast<std::uint64_t>(start);
    if (coding.frame != McFrame::k1E && full > 0xFFFFFFFFu) return false;
    *address = static_cast<std::uint32_t>(full);
    return true;
}

// Address, byte count and module number of a buffer request.
void putBufferFields(McWriter& w, McCoding coding, std::uint32_t address, int words,
                     std::int32_t module) {
    const auto bytes = static_cast<std::uint32_t>(2 * words);
    const auto moduleNumber = static_cast<std::uint32_t>(module);
    if (coding.frame == McFrame::k1E) {
        // One byte of count: 128 words (256 bytes) are written as 0.
        if (coding.ascii) {
            w.putHex(address & kAddressMask1E, 6);
            w.putHex(bytes & 0xFF, 2);
            w.putHex(moduleNumber & 0xFF, 2);
            w.putText("00");
        } else {
            w.putLe32((address & kAddressMask1E) | ((bytes & 0xFF) << 24));
            w.putLe16(static_cast<std::uint16_t>(moduleNumber & 0xFF));
        }
        return;
    }
    if (coding.ascii) {
        w.putHex(address, 8);
        w.putHex(bytes, 4);
        w.putHex(moduleNumber & 0xFFFF, 4);
    } else {
        w.putLe32(address);
        w.putLe16(static_cast<std::uint16_t>(bytes));
        w.putLe16(static_cast<std::uint16_t>(moduleNumber));
    }
}

// Buffer memory is byte-addressed: in ASCII a word travels as its low byte's two
// characters, then its high byte's two (0x1234 as "3412").
void putBufferWord(McWriter& w, McCoding coding, std::uint16_t value) {
    if (coding.ascii) {
        w.putHex(value & 0xFFu, 2);
        w.putHex(static_cast<std::uint32_t>(value) >> 8, 2);
    } else {
        w.putLe16(value);
    }
}

std::uint16_t bufferWord(McCoding coding, const std::uint8_t* data) {
    if (coding.ascii) {
        return static_cast<std::uint16_t>((mcHexField(data, 2) & 0xFF) |
                                          ((mcHexField(data + 2, 2) & 0xFF) << 8));
    }
    return static_cast<std::uint16_t>(data[0] | (data[1] << 8));
}

}  // namespace

ResultCode mcReadBuffer(int ch, std::int32_t selector, std::int32_t module, std::int32_t start,
                        std::int32_t count, std::uint16_t* values, std::int32_t* done) {
    if (done != nullptr) *done = 0;
    const ResultCode checked = checkBuffer(ch, selector, start, count, values);
    if (checked != RESULT_OK) return checked;

    const McCoding coding = mcCoding(ch);
    const int limit =
        mcPointsPerRequest(McOperation::kBuffer, coding.frame, g_mc[ch].AccessStnType, false);
    if (limit < 1) return RESULT_BAD_STATION_TYPE;
    int lengthOffset = 0;
    const int header = mcBuildHeader(ch, coding.frame == McFrame::k1E ? kBufferRead1E : kBufferRead,
                                     kNoSubcommand, 0, &lengthOffset);
    std::int64_t word = start;
    std::int32_t stored = 0;
    while (stored < count) {
        const int n = count - stored < limit ? count - stored : limit;
        std::uint32_t address = 0;
        if (!byteAddress(coding, selector, word, &address)) return RESULT_BAD_ARGUMENT;
        McWriter w = mcWriterAt(ch, header);
        putBufferFields(w, coding, address, n, module);
        if (w.overflow) return RESULT_BAD_ARGUMENT;
        mcSetRequestLength(g_state[ch].sendBuffer, coding, lengthOffset, w.pos);

        const int size = mcWordDataSize(coding, 1);
        int offset = 0;
        const ResultCode r = mcExchange(ch, w.pos, n * size, &offset);
        if (r != RESULT_OK) return r;
        const std::uint8_t* data = g_state[ch].receiveBuffer + offset;
        for (int k = 0; k < n; ++k) values[stored + k] = bufferWord(coding, data + k * size);
        stored += n;
        if (done != nullptr) *done = stored;
        word += n;
    }
    return RESULT_OK;
}

ResultCode mcWriteBuffer(int ch, std::int32_t selector, std::int32_t module, std::int32_t start,
                         std::int32_t count, const std::uint16_t* values, std::int32_t* done) {
    if (done != nullptr) *done = 0;
    const ResultCode checked = checkBuffer(ch, selector, start, count, values);
    if (checked != RESULT_OK) return checked;

    const McCoding coding = mcCoding(ch);
    const int limit =
        mcPointsPerRequest(McOperation::kBuffer, coding.frame, g_mc[ch].AccessStnType, false);
    if (limit < 1) return RESULT_BAD_STATION_TYPE;
    int lengthOffset = 0;
    const int header =
        mcBuildHeader(ch, coding.frame == McFrame::k1E ? kBufferWrite1E : kBufferWrite,
                      kNoSubcommand, 0, &lengthOffset);
    std::int64_t word = start;
    std::int32_t written = 0;
    while (written < count) {
        const int n = count - written < limit ? count - written : limit;
        std::uint32_t address = 0;
        if (!byteAddress(coding, selector, word, &address)) return RESULT_BAD_ARGUMENT;
        McWriter w = mcWriterAt(ch, header);
        putBufferFields(w, coding, address, n, module);
        for (int k = 0; k < n; ++k) putBufferWord(w, coding, values[written + k]);
        if (w.overflow) return RESULT_BAD_ARGUMENT;
        mcSetRequestLength(g_state[ch].sendBuffer, coding, lengthOffset, w.pos);

        int offset = 0;
        const ResultCode r = mcExchange(ch, w.pos, 0, &offset);
        if (r != RESULT_OK) return r;
        written += n;
        if (done != nullptr) *done = written;
        word += n;
    }
    return RESULT_OK;
}
