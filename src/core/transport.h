// Ethernet and serial transports of a channel.
#pragma once

#include "core/channel.h"

// Opens the channel's socket as its settings say (called by PLC_Open for protocols 0..5).
ResultCode openEthernet(int ch);
// The local address (network byte order) a channel's socket is bound to; 0 = any.
std::uint32_t resolveBindAddress(int ch);
// Sends the first `length` bytes of sendBuffer, logs them as a Send record whatever the
// outcome, and returns RESULT_OK or RESULT_SEND_ERROR.
ResultCode socketSend(int ch, int length);
// Closes the channel's socket; releases the socket library when no channel holds one.
void closeEthernet(int ch);

// Opens the channel's COM port (called by PLC_Open for protocols above 5).
ResultCode openSerial(int ch);
// Closes the channel's COM port (the serial half of PLC_Close).
void closeSerial(int ch);

// Discards what already waits on the channel's socket or port before a new request: the
// late answer of an earlier request would otherwise be read as this request's answer.
// With logging on, the discarded bytes are logged as a Recv record.
void discardStaleInput(int ch);

// True while any channel holds a socket, and whether the socket library is started
// (for tests of the start count).
bool socketsStarted();
