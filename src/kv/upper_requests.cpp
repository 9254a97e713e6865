// Upper-link request lines.
#include "kv/upper_link.h"

namespace {

constexpr std::uint8_t kCr = 0x0D;

void putDevice(FrameWriter& w, const KvDevice& device, std::int32_t number) {
    w.putText(device.mnemonic);
    if (device.hex) {
        w.putHexUnpadded(static_cast<std::uint32_t>(number));
    } else {
        w.putDecUnpadded(number);
    }
}

// The device, its word suffix and the count of a block request.
void putBlockHead(FrameWriter& w, const char* command, const KvDevice& device, std::int32_t number,
                  int count) {
    w.putText(command);
    w.putByte(' ');
    putDevice(w, device, number);
    w.putText(".H ");
    w.putDecUnpadded(count);
}

}  // namespace

int kvMaxPoints(const KvDevice& device, bool ethernet) {
    return ethernet ? device.maxEthernet : device.maxSerial;
}

void kvPutReadBlock(FrameWriter& w, const KvDevice& device, std::int32_t number, int count) {
    putBlockHead(w, "RDS", device, number, count);
    w.putByte(kCr);
}

void kvPutWriteBlock(FrameWriter& w, const KvDevice& device, std::int32_t number, int count,
                     const std::uint16_t* values) {
    putBlockHead(w, "WRS", device, number, count);
    for (int i = 0; i < count; ++i) {
        w.putByte(' ');
        w.putHex(values[i], 4);
    }
    w.putByte(kCr);
}

void kvPutWriteBit(FrameWriter& w, const KvDevice& device, std::int32_t number, bool on) {
    w.putText("WR ");
    putDevice(w, device, number);
    w.putText(on ? " 1" : " 0");
    w.putByte(kCr);
}

void kvPutCommand(FrameWriter& w, const char* command) {
    w.putText(command);
    w.putByte(kCr);
}

std::int32_t kvRunStep(std::int32_t type) {
    const KvDevice* device = kvDevice(type);
    return device != nullptr ? kvValueStep(*device) : 1;
}
