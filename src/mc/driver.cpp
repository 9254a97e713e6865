// The MC Ethernet driver's entries, as the channel's driver table takes them.
#include "mc/mc.h"

const DriverOps kMcEthernetOps = {
    .ReadDeviceBlock = mcReadDeviceBlock,
    .WriteDeviceBlock = mcWriteDeviceBlock,
    .SetBitDevice = mcSetBitDevice,
    .ResetBitDevice = mcResetBitDevice,
    .ReverseBitDevice = mcReverseBitDevice,
    .ReadDeviceRandom = mcReadDeviceRandom,
    .WriteDeviceRandom = mcWriteDeviceRandom,
    .ReadBuffer = mcReadBuffer,
    .WriteBuffer = mcWriteBuffer,
    .GetCpuType = mcGetCpuType,
};
