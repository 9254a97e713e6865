// A bounded cursor for building requests in place.
#include "mc/mc.h"

namespace {
constexpr char kHexDigits[] = "0123456789ABCDEF";
}

// Once a byte does not fit, the overflow flag stays set and every later put is dropped, so a
// caller can build a whole request and test the flag once, as mcSplitTransfer does.
void McWriter::putByte(std::uint8_t b) {
    if (overflow || pos >= capacity) {
        overflow = true;
        return;
    }
    buffer[pos++] = b;
}

void McWriter::putLe16(std::uint16_t v) {
    putByte(static_cast<std::uint8_t>(v));
    putByte(static_cast<std::uint8_t>(v >> 8));
}

void McWriter::putLe32(std::uint32_t v) {
    putLe16(static_cast<std::uint16_t>(v));
    putLe16(static_cast<std::uint16_t>(v >> 16));
}

void McWriter::putText(const char* text) {
    for (; *text != '\0'; ++text) putByte(static_cast<std::uint8_t>(*text));
}

// Sends the highest digit first and keeps only the low width digits: 0x1A2B with width 2 gives
// "2B".
void McWriter::putHex(std::uint32_t v, int width) {
    for (int shift = (width - 1) * 4; shift >= 0; shift -= 4) {
        putByte(static_cast<std::uint8_t>(kHexDigits[(v >> shift) & 0xF]));
    }
}

void McWriter::putDec(std::uint32_t v, int width) {
    // Digits are filled in from the right, so the whole field must fit before the first is stored;
    // a field that does not fit writes nothing.
    if (overflow || pos + width > capacity) {
        overflow = true;
        return;
    }
    for (int i = width - 1; i >= 0; --i) {
        buffer[pos + i] = static_cast<std::uint8_t>('0' + v % 10);
        v /= 10;
    }
    pos += width;
}

// In binary the low byte comes first: 0x34, 0x12 reads as 0x1234.
std::uint16_t mcDataWord(McCoding coding, const std::uint8_t* data) {
    if (coding.ascii) return static_cast<std::uint16_t>(mcSignedHexField(data, 4));
    return static_cast<std::uint16_t>(data[0] | (data[1] << 8));
}

void mcPutDataWord(McWriter& w, McCoding coding, std::uint16_t value) {
    if (coding.ascii) {
        w.putHex(value, 4);
    } else {
        w.putLe16(value);
    }
}
