// The FINS Ethernet driver as the core sees it: its operation table and its step at open.
#include "fins/ethernet.h"

ResultCode finsAfterEthernetOpen(int ch) {
    g_fins[ch].ActiveSA1 = g_fins[ch].SA1;
    if (!finsIsTcp(ch)) {
        g_fins[ch].ActiveSA1 = finsUdpLocalNode(ch);
        return RESULT_OK;
    }
    return finsNodeAddressExchange(ch);
}

const DriverOps kFinsEthernetOps = {
    .ReadDeviceBlock = finsReadDeviceBlock,
    .WriteDeviceBlock = finsWriteDeviceBlock,
    .SetBitDevice = finsSetBitDevice,
    .ResetBitDevice = finsResetBitDevice,
    .ReverseBitDevice = finsReverseBitDevice,
    .ReadDeviceRandom = finsReadDeviceRandom,
    .WriteDeviceRandom = finsWriteDeviceRandom,
    // FINS has no buffer-memory or CPU-model operations: these exports answer
    // "not supported".
    .ReadBuffer = nullptr,
    .WriteBuffer = nullptr,
    .GetCpuType = nullptr,
};

const DriverHooks kFinsEthernetHooks = {
    .afterOpen = finsAfterEthernetOpen,
    .beforeClose = nullptr,
};
