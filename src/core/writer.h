// A bounded cursor for building a frame in place. Drivers write requests from the first
// byte of the channel's sendBuffer; the capacity is a parameter so that a driver may build
// into a larger area of its own.
#pragma once

#include <cstdint>

// Writes at `pos` and never past `capacity`. Once a write does not fit, `overflow` is set
// and stays set, and nothing more is written; the field that did not fit may be written in
// part. The caller checks `overflow` once when the frame is done; `pos` is the length
// written so far.
struct FrameWriter {
    std::uint8_t* buffer;
    int capacity;
    int pos;
    bool overflow;

    // The writes of single bytes and 16-bit fields are inline: every frame is made of them.
    void putByte(std::uint8_t b) {
        if (overflow || pos >= capacity) {
            overflow = true;
            return;
        }
        buffer[pos++] = b;
    }
    void putBytes(const std::uint8_t* bytes, int count);
    void putLe16(std::uint16_t v) {
        putByte(static_cast<std::uint8_t>(v));
        putByte(static_cast<std::uint8_t>(v >> 8));
    }
    void putLe32(std::uint32_t v);
    void putBe16(std::uint16_t v) {
        putByte(static_cast<std::uint8_t>(v >> 8));
        putByte(static_cast<std::uint8_t>(v));
    }
    void putBe32(std::uint32_t v);
    // The characters of a NUL-terminated text, without the NUL.
    void putText(const char* text);
    // `width` upper-case hexadecimal digits of the low bits of `v` ("%0*X" cut to width).
    void putHex(std::uint32_t v, int width);
    // Upper-case hexadecimal digits of `v` without leading zeros ("%X").
    void putHexUnpadded(std::uint32_t v);
    // `width` decimal digits of the low digits of `v`, zero-padded ("%0*u" cut to width).
    void putDec(std::uint32_t v, int width);
    // Decimal digits of `v` without leading zeros, a minus sign first when negative ("%d").
    void putDecUnpadded(std::int32_t v);
};

// A writer over `capacity` bytes of `buffer`, from `pos` on.
inline FrameWriter frameWriter(std::uint8_t* buffer, int capacity, int pos = 0) {
    return FrameWriter{buffer, capacity, pos, pos > capacity};
}
