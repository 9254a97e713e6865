// The FINS Ethernet driver as the core sees it: the FINS operations over the channel's
// Ethernet link, and its step at open.
#include "fins/ethernet.h"
#include "fins/operations.h"

namespace {

using EthernetCarrier = FinsCarrier<finsEthernetLink>;

}  // namespace

ResultCode finsReadDeviceBlock(int ch, std::int32_t type, std::int32_t address, std::int32_t count,
                               std::uint16_t* values, std::int32_t* done) {
    return EthernetCarrier::readBlock(ch, type, address, count, values, done);
}
ResultCode finsWriteDeviceBlock(int ch, std::int32_t type, std::int32_t address, std::int32_t count,
                                const std::uint16_t* values, std::int32_t* done) {
    return EthernetCarrier::writeBlock(ch, type, address, count, values, done);
}
ResultCode finsSetBitDevice(int ch, std::int32_t type, std::int32_t address, std::int32_t bit) {
    return EthernetCarrier::setBit(ch, type, address, bit);
}
ResultCode finsResetBitDevice(int ch, std::int32_t type, std::int32_t address, std::int32_t bit) {
    return EthernetCarrier::resetBit(ch, type, address, bit);
}
ResultCode finsReverseBitDevice(int ch, std::int32_t type, std::int32_t address, std::int32_t bit) {
    return EthernetCarrier::reverseBit(ch, type, address, bit);
}
ResultCode finsReadDeviceRandom(int ch, const PlcDeviceEntry* list, std::int32_t count,
                                std::uint16_t* values, std::int32_t* done) {
    return EthernetCarrier::readRandom(ch, list, count, values, done);
}
ResultCode finsWriteDeviceRandom(int ch, const PlcDeviceEntry* list, std::int32_t count,
                                 const std::uint16_t* values, std::int32_t* done) {
    return EthernetCarrier::writeRandom(ch, list, count, values, done);
}

// The source node starts as SA1 at every open; the carrier then gives its own.
ResultCode finsAfterEthernetOpen(int ch) {
    g_fins[ch].ActiveSA1 = g_fins[ch].SA1;
    if (!finsIsTcp(ch)) {
        g_fins[ch].ActiveSA1 = finsUdpLocalNode(ch);
        return RESULT_OK;
    }
    return finsNodeAddressExchange(ch);
}

const DriverOps kFinsEthernetOps = EthernetCarrier::ops;

const DriverHooks kFinsEthernetHooks = {
    .afterOpen = finsAfterEthernetOpen,
    .beforeClose = nullptr,
};
