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

// The selector that addresses buffer memory by plain byte address, without a module table.
constexpr std::int32_t kPlainAddress = -1;
// 1E frames reach only the first module kinds of the table.
constexpr std::int32_t kLastSelector1E = 30;
constexpr std::uint32_t kAddressMask1E = 0xFFFFFF;

// Checks shared by both directions; on success *limit is the words per request.
ResultCode checkBuffer(int ch, std::int32_t selector, std::int32_t start, std::int32_t count,
                       const void* values, McCoding* codingOut, int* limit) {
    if (values == nullptr || start < 0 || count < 1) return RESULT_BAD_ARGUMENT;
    if (selector != kPlainAddress && (selector < 0 || selector >= kMcBufferModuleCount)) {
        return RESULT_BAD_MODULE;
    }
    const ResultCode known = mcChannelCoding(kMcEthernet, ch, codingOut);
    if (known != RESULT_OK) return known;
    const McCoding coding = *codingOut;
    if (coding.frame == McFrame::k1E && selector > kLastSelector1E) return RESULT_BAD_DEVICE;
    *limit = mcPointsPerRequest(McOperation::kBuffer, coding.frame, g_mc[ch].AccessStnType, false);
    return *limit > 0 ? RESULT_OK : RESULT_BAD_STATION_TYPE;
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

// Address, byte count and module number of the request for `words` words from the word
// `word`; an address the request cannot carry ends the transfer.
ResultCode putBufferFields(FrameWriter& w, McCoding coding, std::int32_t selector,
                           std::int32_t module, std::int64_t word, int words) {
    std::uint32_t address = 0;
    if (!byteAddress(coding, selector, word, &address)) return RESULT_BAD_ARGUMENT;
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
        return RESULT_OK;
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
    return RESULT_OK;
}

// Buffer memory is byte-addressed: in ASCII a word travels as its low byte's two
// characters, then its high byte's two (0x1234 as "3412").
void putBufferWord(FrameWriter& w, McCoding coding, std::uint16_t value) {
    if (coding.ascii) {
        w.putHex(value & 0xFFu, 2);
        w.putHex(static_cast<std::uint32_t>(value) >> 8, 2);
    } else {
        w.putLe16(value);
    }
}

void bufferWords(McCoding coding, const std::uint8_t* data, int n, std::uint16_t* out) {
    if (!coding.ascii) {
        mcDataWords(coding, data, n, out);
        return;
    }
    for (int k = 0; k < n; ++k) {
        const std::uint8_t* at = data + 4 * k;
        // Four digits are the two bytes, high-order first: swapped into place.
        const int digits = hexWordDigits(at);
        out[k] = digits >= 0 ? static_cast<std::uint16_t>((digits >> 8) | ((digits & 0xFF) << 8))
                             : static_cast<std::uint16_t>((hexField(at, 2) & 0xFF) |
                                                          ((hexField(at + 2, 2) & 0xFF) << 8));
    }
}

}  // namespace

ResultCode mcReadBuffer(int ch, std::int32_t selector, std::int32_t module, std::int32_t start,
                        std::int32_t count, std::uint16_t* values, std::int32_t* done) {
    if (done != nullptr) *done = 0;
    int limit = 0;
    McCoding coding{};
    const ResultCode checked = checkBuffer(ch, selector, start, count, values, &coding, &limit);
    if (checked != RESULT_OK) return checked;

    const auto fields = [&](FrameWriter& w, std::int32_t first, int words) {
        return putBufferFields(w, coding, selector, module, start + std::int64_t{first}, words);
    };
    return mcSplitTransfer(*kMcEthernet.link, ch, coding, McCommand::kBufferRead, count, limit,
                           fields, bufferWords, values, done);
}

ResultCode mcWriteBuffer(int ch, std::int32_t selector, std::int32_t module, std::int32_t start,
                         std::int32_t count, const std::uint16_t* values, std::int32_t* done) {
    if (done != nullptr) *done = 0;
    int limit = 0;
    McCoding coding{};
    const ResultCode checked = checkBuffer(ch, selector, start, count, values, &coding, &limit);
    if (checked != RESULT_OK) return checked;

    const auto fieldsAndWords = [&](FrameWriter& w, std::int32_t first, int words) {
        const ResultCode r =
            putBufferFields(w, coding, selector, module, start + std::int64_t{first}, words);
        if (r != RESULT_OK) return r;
        for (int k = 0; k < words; ++k) putBufferWord(w, coding, values[first + k]);
        return RESULT_OK;
    };
    return mcSplitTransfer(*kMcEthernet.link, ch, coding, McCommand::kBufferWrite, count, limit,
                           fieldsAndWords, nullptr, nullptr, done);
}
