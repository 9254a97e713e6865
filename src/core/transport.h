// Ethernet and serial transports of a channel.
#pragma once

#include "core/channel.h"

// Opens the channel's socket as its settings say (called by PLC_Open for a socket row),
// then runs the driver's open hook.
ResultCode openEthernet(int ch);
// The local address (network byte order) a channel's socket is bound to; 0 = any.
std::uint32_t resolveBindAddress(int ch);
// Sends the first `length` bytes of sendBuffer, logs them as a Send record whatever the
// outcome, and returns RESULT_OK or RESULT_SEND_ERROR.
ResultCode socketSend(int ch, int length);
// The same from `bytes` (a driver's own request area) instead of sendBuffer.
ResultCode socketSendFrom(int ch, const std::uint8_t* bytes, int length);
// Closes the channel's socket; releases the socket library when no channel holds one.
void closeEthernet(int ch);

// Opens the channel's COM port (called by PLC_Open for a serial row), then runs the
// driver's open hook.
ResultCode openSerial(int ch);
// Closes the channel's COM port (the serial half of closeChannel).
void closeSerial(int ch);
// Writes the first `length` bytes of sendBuffer to the COM port, logs them as a Send record
// whatever the outcome, and returns RESULT_OK when all were written, else RESULT_SEND_ERROR.
ResultCode serialSend(int ch, int length);
// The same from `bytes` (a driver's own request area) instead of sendBuffer.
ResultCode serialSendFrom(int ch, const std::uint8_t* bytes, int length);

// Runs a driver's open hook on a channel whose transport has just opened: a hook that
// fails closes the channel again (closeChannel) and its code is the open's result. A null
// hook succeeds.
ResultCode runOpenHook(int ch);

// Closes an open channel as PLC_Close does: the driver's close hook, then the socket or
// the COM port (by the transport its row named), then isOpen 0. Does nothing on a closed
// channel. Transports and drivers close through this, never through the export.
void closeChannel(int ch);

// Discards what already waits on the channel's socket or port before a new request: the
// late answer of an earlier request would otherwise be read as this request's answer.
// With logging on, the discarded bytes are logged as a Recv record. Everything that waits
// is read away within the channel's Timeout (at least 100 ms): RESULT_OK then, or
// RESULT_BAD_RESPONSE when input kept arriving for the whole of it (the request must then
// not be sent: its answer could not be told from the flood).
ResultCode discardStaleInput(int ch);

// True while any channel holds a socket, and whether the socket library is started
// (for tests of the start count).
bool socketsStarted();
