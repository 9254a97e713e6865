// Device words of MC answers and requests.
#include "mc/mc.h"

std::uint16_t mcDataWord(McCoding coding, const std::uint8_t* data) {
    if (coding.ascii) return static_cast<std::uint16_t>(signedHexField(data, 4));
    return static_cast<std::uint16_t>(data[0] | (data[1] << 8));
}

void mcPutDataWord(FrameWriter& w, McCoding coding, std::uint16_t value) {
    if (coding.ascii) {
        w.putHex(value, 4);
    } else {
        w.putLe16(value);
    }
}
