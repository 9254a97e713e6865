// The serial transport: open a COM port with the channel's line settings, run the
// driver's open-time sequence, and close it.
#include "core/framelog.h"
#include "core/transport.h"

ResultCode openSerial(int ch) {
    ChannelConfig& c = g_config[ch];
    ChannelState& s = g_state[ch];
    s.serialHandle = platSerialOpen(c.COMPort);
    if (s.serialHandle == kInvalidSerial) return RESULT_COM_OPEN_ERROR;
    if (!platSerialConfigure(s.serialHandle, c.BaudRate, c.Parity, c.DataBit, c.StopBit)) {
        platSerialClose(s.serialHandle);
        s.serialHandle = kInvalidSerial;
        return RESULT_COM_SETUP_ERROR;
    }
    platSerialPurge(s.serialHandle);
    s.isOpen = 1;
    return runOpenHook(ch);
}

void closeSerial(int ch) {
    ChannelState& s = g_state[ch];
    if (s.serialHandle != kInvalidSerial) platSerialClose(s.serialHandle);
    s.serialHandle = kInvalidSerial;
}

ResultCode serialSend(int ch, int length) {
    if (length > kBufferSize) length = kBufferSize;
    return serialSendFrom(ch, g_state[ch].sendBuffer, length);
}

ResultCode serialSendFrom(int ch, const std::uint8_t* bytes, int length) {
    const int written = length > 0 ? platSerialWrite(g_state[ch].serialHandle, bytes, length) : -1;
    noteRequestSent(ch, bytes, length);
    logFrameFrom(ch, true, bytes, length);
    return written == length ? RESULT_OK : RESULT_SEND_ERROR;
}
