// The MC Ethernet driver's entries, as the channel's driver table takes them.
#include "mc/mc.h"

namespace {
using Entries = McEntries<kMcEthernet>;
}  // namespace

ResultCode mcReadDeviceBlock(int ch, std::int32_t type, std::int32_t start, std::int32_t count,
                             std::uint16_t* values, std::int32_t* done) {
    return Entries::readBlock(ch, type, start, count, values, done);
}
ResultCode mcWriteDeviceBlock(int ch, std::int32_t type, std::int32_t start, std::int32_t count,
                              const std::uint16_t* values, std::int32_t* done) {
    return Entries::writeBlock(ch, type, start, count, values, done);
}
ResultCode mcWriteBit(int ch, bool on, std::int32_t type, std::int32_t number) {
    return mcBitWrite(kMcEthernet, ch, on, type, number);
}
ResultCode mcSetBitDevice(int ch, std::int32_t type, std::int32_t number, std::int32_t bit) {
    return Entries::setBit(ch, type, number, bit);
}
ResultCode mcResetBitDevice(int ch, std::int32_t type, std::int32_t number, std::int32_t bit) {
    return Entries::resetBit(ch, type, number, bit);
}
ResultCode mcReverseBitDevice(int ch, std::int32_t type, std::int32_t number, std::int32_t bit) {
    return Entries::reverseBit(ch, type, number, bit);
}
ResultCode mcReadDeviceRandom(int ch, const PlcDeviceEntry* list, std::int32_t count,
                              std::uint16_t* values, std::int32_t* done) {
    return Entries::readRandom(ch, list, count, values, done);
}
ResultCode mcWriteDeviceRandom(int ch, const PlcDeviceEntry* list, std::int32_t count,
                               const std::uint16_t* values, std::int32_t* done) {
    return Entries::writeRandom(ch, list, count, values, done);
}

const DriverOps kMcEthernetOps = Entries::ops(mcReadBuffer, mcWriteBuffer, mcGetCpuType);
