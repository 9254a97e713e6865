// The serial transport: open a COM port with the channel's line settings, run the
// driver's open-time sequence, and close it.
#include "core/transport.h"

ResultCode openSerial(int ch) {
    ChannelConfig& c = g_config[ch];
    ChannelState& s = g_state[ch];
    s.serialHandle = platSerialOpen(c.COMPort);
    if (s.serialHandle == kInvalidSerial) return RESULT_COM_OPEN_ERROR;
    if (!platSerialConfigure(s.serialHandle, c.BaudRate, c.Parity, c.DataBit, c.StopBit)) {
        platSerialClose(s.serialHandle);
        // With the handle reset, a later closeSerial does not close the same port a second time.
        s.serialHandle = kInvalidSerial;
        return RESULT_COM_SETUP_ERROR;
    }
    platSerialPurge(s.serialHandle);
    // The flag is set before the hook runs, so the driver's open-time sequence already finds the
    // channel marked open.
    s.isOpen = 1;
    if (g_hooks[ch] != nullptr && g_hooks[ch]->afterSerialOpen != nullptr) {
        const ResultCode result = g_hooks[ch]->afterSerialOpen(ch);
        if (result != RESULT_OK) {
            // A failed hook undoes the whole open, and the caller gets the hook's own result.
            PLC_Close(ch);
            return result;
        }
    }
    return RESULT_OK;
}

void closeSerial(int ch) {
    ChannelState& s = g_state[ch];
    // The hook runs while the handle is still held, so the driver can still use the port.
    if (g_hooks[ch] != nullptr && g_hooks[ch]->beforeSerialClose != nullptr) {
        g_hooks[ch]->beforeSerialClose(ch);
    }
    if (s.serialHandle != kInvalidSerial) platSerialClose(s.serialHandle);
    s.serialHandle = kInvalidSerial;
}
