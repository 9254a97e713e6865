// PLC_Open, PLC_Close and the ten operation exports. Each operation brings the channel
// index into range, refuses a closed channel, an empty entry or a busy channel (in that
// order), and times the driver's call into lastProcessingTime.
#include "core/channel.h"
#include "core/drivers.h"
#include "core/transport.h"

namespace {

// Marks the channel busy for the life of the guard; `acquired` is false when another
// operation already holds the mark.
class BusyMark {
public:
    // The exchange from 0 to 1 is one atomic step, so of two threads only one acquires the mark;
    // the other is refused at once and does not wait.
    explicit BusyMark(int ch) : ch_(ch) {
        int expected = 0;
        acquired_ = g_busy[ch].compare_exchange_strong(expected, 1);
    }
    // Only the guard that took the mark clears it. Otherwise a refused operation would free the
    // channel while the first one is still running.
    ~BusyMark() {
        if (acquired_) g_busy[ch_].store(0);
    }
    // A copy would clear the mark a second time, possibly after another operation had taken it.
    BusyMark(const BusyMark&) = delete;
    BusyMark& operator=(const BusyMark&) = delete;
    bool acquired() const { return acquired_; }

private:
    int ch_;
    bool acquired_;
};

// The member pointer names the slot to call, so the exports share one set of checks. The channel
// is passed separately because the driver must receive the corrected index: channel 9 becomes 0,
// and both the checks and the driver then work on channel 0.
template <typename Entry, typename... Args>
ResultCode runOperation(std::int32_t channel, Entry DriverOps::*slot, Args... args) {
    const int ch = channelIndex(channel);
    // PLC_Close leaves g_ops filled, so this flag, not an empty slot, is what stops calls on a
    // channel that was closed.
    if (g_state[ch].isOpen == 0) return RESULT_NOT_OPEN;
    const Entry entry = g_ops[ch].*slot;
    if (entry == nullptr) return RESULT_NOT_SUPPORTED;
    // The guard lives until the function returns, so the mark also covers the write of
    // lastProcessingTime. Refused operations leave the earlier time in place.
    BusyMark busy(ch);
    if (!busy.acquired()) return RESULT_BUSY;
    const std::uint32_t start = platTickMs();
    const ResultCode result = entry(ch, args...);
    // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x00000010
    // gives 0x20, or 32 ms. The time is stored for failed results too.
    g_state[ch].lastProcessingTime = platTickMs() - start;
    return result;
}

}  // namespace

ResultCode runOpenHook(int ch) {
    const DriverHooks* hooks = g_hooks[ch];
    if (hooks == nullptr || hooks->afterOpen == nullptr) return RESULT_OK;
    const ResultCode result = hooks->afterOpen(ch);
    if (result != RESULT_OK) closeChannel(ch);
    return result;
}

void closeChannel(int ch) {
    ChannelState& s = g_state[ch];
    if (s.isOpen == 0) return;
    const DriverHooks* hooks = g_hooks[ch];
    if (hooks != nullptr && hooks->beforeClose != nullptr) hooks->beforeClose(ch);
    if (s.transport == Transport::Serial) {
        closeSerial(ch);
    } else {
        closeEthernet(ch);
    }
    s.isOpen = 0;
}

extern "C" {

PLCWIRE_API std::uint32_t PLCWIRE_CALL PLC_Open(std::int32_t channel) {
    const int ch = channelIndex(channel);
    if (g_state[ch].isOpen != 0) return RESULT_OK;
    g_ops[ch] = DriverOps{};
    g_hooks[ch] = nullptr;
    const DriverRow* row = findDriver(g_config[ch].PLCVender, g_config[ch].Protocol);
    if (row == nullptr) return RESULT_NO_DRIVER;
    g_ops[ch] = *row->ops;
    g_hooks[ch] = row->hooks;
    g_state[ch].transport = row->transport;
    return row->transport == Transport::Serial ? openSerial(ch) : openEthernet(ch);
}

PLCWIRE_API std::uint32_t PLCWIRE_CALL PLC_Close(std::int32_t channel) {
    closeChannel(channelIndex(channel));
    return RESULT_OK;
}

PLCWIRE_API std::uint32_t PLCWIRE_CALL PLC_ReadDeviceBlock(std::int32_t ch, std::int32_t type,
                                                           std::int32_t address, std::int32_t count,
                                                           std::uint16_t* values,
                                                           std::int32_t* done) {
    // The pointers and count go to the driver unchecked; runOperation looks only at the channel
    // and the slot.
    return runOperation(ch, &DriverOps::ReadDeviceBlock, type, address, count, values, done);
}

PLCWIRE_API std::uint32_t PLCWIRE_CALL PLC_WriteDeviceBlock(std::int32_t ch, std::int32_t type,
                                                            std::int32_t address,
                                                            std::int32_t count,
                                                            const std::uint16_t* values,
                                                            std::int32_t* done) {
    return runOperation(ch, &DriverOps::WriteDeviceBlock, type, address, count, values, done);
}

PLCWIRE_API std::uint32_t PLCWIRE_CALL PLC_SetBitDevice(std::int32_t ch, std::int32_t type,
                                                        std::int32_t address, std::int32_t bit) {
    return runOperation(ch, &DriverOps::SetBitDevice, type, address, bit);
}

PLCWIRE_API std::uint32_t PLCWIRE_CALL PLC_ResetBitDevice(std::int32_t ch, std::int32_t type,
                                                          std::int32_t address, std::int32_t bit) {
    return runOperation(ch, &DriverOps::ResetBitDevice, type, address, bit);
}

PLCWIRE_API std::uint32_t PLCWIRE_CALL PLC_ReverseBitDevice(std::int32_t ch, std::int32_t type,
                                                            std::int32_t address,
                                                            std::int32_t bit) {
    return runOperation(ch, &DriverOps::ReverseBitDevice, type, address, bit);
}

PLCWIRE_API std::uint32_t PLCWIRE_CALL PLC_ReadDeviceRandom(std::int32_t ch,
                                                            const PlcDeviceEntry* list,
                                                            std::int32_t count,
                                                            std::uint16_t* values,
                                                            std::int32_t* done) {
    // The one count is the only length the driver receives for both list and values.
    return runOperation(ch, &DriverOps::ReadDeviceRandom, list, count, values, done);
}

PLCWIRE_API std::uint32_t PLCWIRE_CALL PLC_WriteDeviceRandom(std::int32_t ch,
                                                             const PlcDeviceEntry* list,
                                                             std::int32_t count,
                                                             const std::uint16_t* values,
                                                             std::int32_t* done) {
    return runOperation(ch, &DriverOps::WriteDeviceRandom, list, count, values, done);
}

PLCWIRE_API std::uint32_t PLCWIRE_CALL PLC_ReadBuffer(std::int32_t ch, std::int32_t selector,
                                                      std::int32_t module, std::int32_t start,
                                                      std::int32_t count, std::uint16_t* values,
                                                      std::int32_t* done) {
    // An empty slot is refused before the busy check, while notSupportedReadBuffer is reached
    // after it, so on a busy channel the latter yields RESULT_BUSY.
    return runOperation(ch, &DriverOps::ReadBuffer, selector, module, start, count, values, done);
}

PLCWIRE_API std::uint32_t PLCWIRE_CALL PLC_WriteBuffer(std::int32_t ch, std::int32_t selector,
                                                       std::int32_t module, std::int32_t start,
                                                       std::int32_t count,
                                                       const std::uint16_t* values,
                                                       std::int32_t* done) {
    return runOperation(ch, &DriverOps::WriteBuffer, selector, module, start, count, values, done);
}

PLCWIRE_API std::uint32_t PLCWIRE_CALL PLC_GetCpuType(std::int32_t ch, char* name,
                                                      std::uint16_t* code) {
    // No size travels with name, so the caller must provide room for whatever the driver writes.
    return runOperation(ch, &DriverOps::GetCpuType, name, code);
}

}  // extern "C"
