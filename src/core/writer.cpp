// The bounded frame writer.
#include "core/writer.h"

namespace {
constexpr char kHexDigits[] = "0123456789ABCDEF";
}

void FrameWriter::putBytes(const std::uint8_t* bytes, int count) {
    if (overflow || count < 0 || count > capacity - pos) {
        overflow = true;
        return;
    }
    for (int i = 0; i < count; ++i) buffer[pos + i] = bytes[i];
    pos += count;
}

void FrameWriter::putLe32(std::uint32_t v) {
    putLe16(static_cast<std::uint16_t>(v));
    putLe16(static_cast<std::uint16_t>(v >> 16));
}

void FrameWriter::putBe32(std::uint32_t v) {
    putBe16(static_cast<std::uint16_t>(v >> 16));
    putBe16(static_cast<std::uint16_t>(v));
}

void FrameWriter::putText(const char* text) {
    for (; *text != '\0'; ++text) putByte(static_cast<std::uint8_t>(*text));
}

void FrameWriter::putHex(std::uint32_t v, int width) {
    // One bound check for the field, then the digits from the last one up.
    if (overflow || width < 0 || width > capacity - pos) {
        overflow = true;
        return;
    }
    for (int i = width - 1; i >= 0; --i) {
        buffer[pos + i] = static_cast<std::uint8_t>(kHexDigits[v & 0xF]);
        v >>= 4;
    }
    pos += width;
}

void FrameWriter::putHexUnpadded(std::uint32_t v) {
    int width = 1;
    while (width < 8 && (v >> (4 * width)) != 0) ++width;
    putHex(v, width);
}

void FrameWriter::putDec(std::uint32_t v, int width) {
    if (overflow || width < 0 || width > capacity - pos) {
        overflow = true;
        return;
    }
    for (int i = width - 1; i >= 0; --i) {
        buffer[pos + i] = static_cast<std::uint8_t>('0' + v % 10);
        v /= 10;
    }
    pos += width;
}

void FrameWriter::putDecUnpadded(std::int32_t v) {
    // Widened first, so that the most negative value has a magnitude.
    const std::int64_t wide = v;
    const auto magnitude = static_cast<std::uint32_t>(wide < 0 ? -wide : wide);
    int digits = 1;
    for (std::uint32_t rest = magnitude / 10; rest != 0; rest /= 10) ++digits;
    if (overflow || digits + (wide < 0 ? 1 : 0) > capacity - pos) {
        overflow = true;
        return;
    }
    if (wide < 0) putByte('-');
    putDec(magnitude, digits);
}
