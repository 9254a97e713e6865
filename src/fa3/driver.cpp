// The FA-M3 driver as the core sees it: its operation table.
#include "fa3/fa3.h"

const DriverOps kFa3EthernetOps = {
    .ReadDeviceBlock = fa3ReadDeviceBlock,
    .WriteDeviceBlock = fa3WriteDeviceBlock,
    .SetBitDevice = fa3SetBitDevice,
    .ResetBitDevice = fa3ResetBitDevice,
    .ReverseBitDevice = fa3ReverseBitDevice,
    .ReadDeviceRandom = fa3ReadDeviceRandom,
    .WriteDeviceRandom = fa3WriteDeviceRandom,
    // The personal-computer link has no buffer-memory or CPU-model operations: these
    // exports answer "not supported".
    .ReadBuffer = nullptr,
    .WriteBuffer = nullptr,
    .GetCpuType = nullptr,
};
