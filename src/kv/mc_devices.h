// KV controllers through the MC protocol: the two KV MC drivers are the MC operations over the
// MC Ethernet link (3E, 4E) and over the MC serial link (the 1C frame), each with a device set
// of its own. The sets translate the KV device types (the type numbers of the upper link) into
// MC devices: their name or code, the offset added to the caller's number, the numbering, and
// which bits a bit write reaches. The two sets differ: CR is SM over Ethernet but B from
// 0x10000 on the serial line, ZF the ZR device or R from 100000, CM the SD device or D from
// 80000.
#pragma once

#include "core/drivers.h"
#include "mc/mc.h"
#include "mc/serial.h"

// Types 0 to 27; a type the set does not offer has an empty record (the MC layers then answer
// RESULT_BAD_DEVICE). Negative types count as above 27.
extern const McDeviceSet kKvMcEthernetDevices;
extern const McDeviceSet kKvMcSerialDevices;

// Points per request, whatever AccessStnType holds and whatever the device: 3E/4E block reads
// and writes 960 words, random reads 192 and random writes 160 records.
int kvMcEthernetLimits(McOperation op, McCoding coding, std::int32_t accessStnType, bool bitDevice);

// The line of a KV MC serial channel: Protocol 12 the 1C frame delimited as format 1, 13 as
// format 4, with NoSumCheckFlag; MCFormat, IsAscii and AccessStnType play no part. False for
// any other Protocol.
bool kvMcSerialLine(int ch, McSerialLine* out);

extern const McDriver kKvMcEthernet;
extern const McDriver kKvMcSerial;

// The entries of a KV MC driver: the MC operations' entries, with the shared not-supported
// entries for buffer memory and the CPU model. Inverting a timer or counter contact, which no
// bit write reaches, is refused before the word holding it is read: that read could only turn
// the refusal into a communication failure.
template <const McDriver& D>
struct KvMcEntries {
    using Entries = McEntries<D>;
    static ResultCode reverseBit(int ch, std::int32_t type, std::int32_t number, std::int32_t bit) {
        const McDevice* d = mcSetDevice(*D.devices, type);
        if (d != nullptr && d->bit && !d->bitWritable) return RESULT_BAD_DEVICE;
        return Entries::reverseBit(ch, type, number, bit);
    }
    static constexpr DriverOps ops() {
        DriverOps o =
            Entries::ops(notSupportedReadBuffer, notSupportedWriteBuffer, notSupportedCpuType);
        o.ReverseBitDevice = reverseBit;
        return o;
    }
};

// Installed for PLCVender 2 with Protocol 1 and 2, and with Protocol 12 and 13.
extern const DriverOps kKvMcEthernetOps;
extern const DriverOps kKvMcSerialOps;
