// Stand-in for the shared frame writer until it lands (same interface); removed then.
#pragma once

#include <cstdint>

struct FrameWriter {
    std::uint8_t* buffer;
    int capacity;
    int pos;
    bool overflow;

    void putByte(std::uint8_t b) {
        if (overflow || pos >= capacity) {
            overflow = true;
            return;
        }
        buffer[pos++] = b;
    }
    void putText(const char* text) {
        for (; *text != '\0'; ++text) putByte(static_cast<std::uint8_t>(*text));
    }
    void putHex(std::uint32_t v, int width) {
        for (int shift = (width - 1) * 4; shift >= 0; shift -= 4) {
            putByte(static_cast<std::uint8_t>("0123456789ABCDEF"[(v >> shift) & 0xF]));
        }
    }
    void putHexUnpadded(std::uint32_t v) {
        int width = 1;
        while (width < 8 && (v >> (4 * width)) != 0) ++width;
        putHex(v, width);
    }
    void putDecUnpadded(std::int32_t v) {
        std::int64_t wide = v;
        if (wide < 0) {
            putByte('-');
            wide = -wide;
        }
        char digits[12];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + wide % 10);
            wide /= 10;
        } while (wide != 0);
        while (n > 0) putByte(static_cast<std::uint8_t>(digits[--n]));
    }
};

inline FrameWriter frameWriter(std::uint8_t* buffer, int capacity, int pos = 0) {
    return FrameWriter{buffer, capacity, pos, pos > capacity};
}
