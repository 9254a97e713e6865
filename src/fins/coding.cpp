// The two codings of FINS bytes: binary, and two hexadecimal characters per byte.
#include "core/text_fields.h"
#include "core/word_runs.h"
#include "fins/link.h"

namespace {

void putBinary(FrameWriter& w, std::uint32_t value, int bytes) {
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) {
        w.putByte(static_cast<std::uint8_t>(value >> shift));
    }
}

std::uint32_t getBinary(const std::uint8_t* at, int bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value = (value << 8) | at[i];
    return value;
}

bool bitBinary(const std::uint8_t* at) {
    return at[0] != 0;
}

void putText(FrameWriter& w, std::uint32_t value, int bytes) {
    w.putHex(value, 2 * bytes);
}

std::uint32_t getText(const std::uint8_t* at, int bytes) {
    return hexField(at, 2 * bytes);
}

bool bitText(const std::uint8_t* at) {
    return at[1] != '0';
}

// The block points in tight loops: a block carries up to a thousand of them.
void putWordsBinary(FrameWriter& w, const std::uint16_t* values, int n) {
    for (int i = 0; i < n; ++i) w.putBe16(values[i]);
}
void putBitsBinary(FrameWriter& w, const std::uint16_t* values, int n) {
    for (int i = 0; i < n; ++i) w.putByte(values[i] != 0 ? 1 : 0);
}
void takeWordsBinary(const std::uint8_t* at, int n, std::uint16_t* values) {
    bigEndianWords(at, n, values);
}
void takeBitsBinary(const std::uint8_t* at, int n, std::uint16_t* values) {
    for (int i = 0; i < n; ++i) values[i] = at[i] != 0 ? 1 : 0;
}

void putWordsText(FrameWriter& w, const std::uint16_t* values, int n) {
    for (int i = 0; i < n; ++i) w.putHex(values[i], 4);
}
void putBitsText(FrameWriter& w, const std::uint16_t* values, int n) {
    for (int i = 0; i < n; ++i) w.putText(values[i] != 0 ? "01" : "00");
}
void takeWordsText(const std::uint8_t* at, int n, std::uint16_t* values) {
    hexWords(at, n, values);
}
void takeBitsText(const std::uint8_t* at, int n, std::uint16_t* values) {
    for (int i = 0; i < n; ++i) values[i] = bitText(at + 2 * i) ? 1 : 0;
}

}  // namespace

const FinsCoding kFinsBinaryCoding = {
    .unit = 1,
    .put = putBinary,
    .get = getBinary,
    .bitSet = bitBinary,
    .putWords = putWordsBinary,
    .putBits = putBitsBinary,
    .takeWords = takeWordsBinary,
    .takeBits = takeBitsBinary,
};
const FinsCoding kFinsTextCoding = {
    .unit = 2,
    .put = putText,
    .get = getText,
    .bitSet = bitText,
    .putWords = putWordsText,
    .putBits = putBitsText,
    .takeWords = takeWordsText,
    .takeBits = takeBitsText,
};
