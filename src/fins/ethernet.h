// The FINS driver over Ethernet (UDP or TCP): its receive, the request-answer exchange
// shared by all operations, the seven operations and the steps at open.
#pragma once

#include <cstdint>
#include <span>

#include "core/channel.h"
#include "fins/response.h"

// True when the channel speaks FINS/TCP rather than plain FINS over UDP.
bool finsIsTcp(int ch);

// Clears sendBuffer and writes the header of `command`; returns the header length.
int finsBeginFrame(int ch, std::uint16_t command);

// Sends the first `frameLength` bytes of sendBuffer, receives the answer and checks it.
// RESULT_OK leaves the answer's data position in `answer`, with at least `expectedData`
// bytes of data.
ResultCode finsRequest(int ch, int frameLength, int fullLength, int shortLength, int expectedData,
                       Answer& answer);

ResultCode finsReadDeviceBlock(int ch, std::int32_t type, std::int32_t address, std::int32_t count,
                               std::uint16_t* values, std::int32_t* done);
ResultCode finsWriteDeviceBlock(int ch, std::int32_t type, std::int32_t address, std::int32_t count,
                                const std::uint16_t* values, std::int32_t* done);
// Writes one bit of a bit device: `value` 1 sets it, 0 resets it.
ResultCode finsWriteBit(int ch, std::uint8_t value, std::int32_t type, std::int32_t address,
                        std::int32_t bit);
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
