// The two codings of FINS bytes: binary, and two hexadecimal characters per byte.
#include "core/text_fields.h"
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

}  // namespace

const FinsCoding kFinsBinaryCoding = {
    .unit = 1, .put = putBinary, .get = getBinary, .bitSet = bitBinary};
const FinsCoding kFinsTextCoding = {.unit = 2, .put = putText, .get = getText, .bitSet = bitText};
