// KV controllers through 3E and 4E MC frames over UDP or TCP: the MC operations over the MC
// Ethernet link with the KV device set and limits of their own. Buffer memory and the CPU
// model are not offered.
#include "kv/mc_devices.h"

int kvMcEthernetLimits(McOperation op, McCoding, std::int32_t, bool) {
    switch (op) {
        case McOperation::kBlockRead:
        case McOperation::kBlockWrite:
            return 960;
        case McOperation::kRandomRead:
            return 192;
        case McOperation::kRandomWrite:
            return 160;
        case McOperation::kBitWrite:
            return 1;
        case McOperation::kBuffer:
            return 0;
    }
    return 0;
}

const McDriver kKvMcEthernet{&kMcEthernetLink, &kKvMcEthernetDevices, kvMcEthernetLimits};

const DriverOps kKvMcEthernetOps = KvMcEntries<kKvMcEthernet>::ops();
