// The FINS driver over Ethernet (UDP or TCP): its two links, its entries (the FINS
// operations over them) and the steps at open.
#pragma once

#include <cstdint>
#include <span>

#include "core/channel.h"
#include "fins/link.h"
#include "fins/response.h"

// True when the channel speaks FINS/TCP rather than plain FINS over UDP.
bool finsIsTcp(int ch);

// The link of a FINS Ethernet channel: FINS/TCP or FINS over UDP, as IsUDP says.
const FinsLink& finsEthernetLink(int ch);

// The driver's entries: the FINS operations over the channel's Ethernet link.
ResultCode finsReadDeviceBlock(int ch, std::int32_t type, std::int32_t address, std::int32_t count,
                               std::uint16_t* values, std::int32_t* done);
ResultCode finsWriteDeviceBlock(int ch, std::int32_t type, std::int32_t address, std::int32_t count,
                                const std::uint16_t* values, std::int32_t* done);
ResultCode finsSetBitDevice(int ch, std::int32_t type, std::int32_t address, std::int32_t bit);
ResultCode finsResetBitDevice(int ch, std::int32_t type, std::int32_t address, std::int32_t bit);
ResultCode finsReverseBitDevice(int ch, std::int32_t type, std::int32_t address, std::int32_t bit);
ResultCode finsReadDeviceRandom(int ch, const PlcDeviceEntry* list, std::int32_t count,
                                std::uint16_t* values, std::int32_t* done);
ResultCode finsWriteDeviceRandom(int ch, const PlcDeviceEntry* list, std::int32_t count,
                                 const std::uint16_t* values, std::int32_t* done);

// The source node number a UDP client takes: the last number of the first local address
// on the controller's subnet, 254 when there is none. Addresses in network byte order.
std::uint8_t finsLocalNode(std::uint32_t controllerAddress, std::span<const PlatAddressRow> rows);
// The same for a channel, from the system's local address table.
std::uint8_t finsUdpLocalNode(int ch);

// FINS/TCP: asks the controller for a client node and stores it in ActiveSA1.
ResultCode finsNodeAddressExchange(int ch);

// Runs after every Ethernet open of the driver: the source node starts as SA1, then the
// node-address exchange over TCP or the local node number over UDP sets it.
ResultCode finsAfterEthernetOpen(int ch);

extern const DriverOps kFinsEthernetOps;
extern const DriverHooks kFinsEthernetHooks;
