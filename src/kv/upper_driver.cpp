// The KV upper-link driver as the core sees it: its operation table, and over the COM port
// the link start at open and the link end at close.
#include "kv/upper_link.h"

const DriverOps kKvUpperLinkOps = {
    .ReadDeviceBlock = kvReadDeviceBlock,
    .WriteDeviceBlock = kvWriteDeviceBlock,
    .SetBitDevice = kvSetBitDevice,
    .ResetBitDevice = kvResetBitDevice,
    .ReverseBitDevice = kvReverseBitDevice,
    .ReadDeviceRandom = kvReadDeviceRandom,
    .WriteDeviceRandom = kvWriteDeviceRandom,
    // The upper link has no buffer-memory or CPU-model operations.
    .ReadBuffer = nullptr,
    .WriteBuffer = nullptr,
    .GetCpuType = nullptr,
};

const DriverHooks kKvUpperLinkSerialHooks = {
    .afterOpen = kvOpenLink,
    .beforeClose = kvCloseLink,
};
