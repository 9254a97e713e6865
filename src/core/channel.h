// The eight channels: their settings, run-time records, protocol settings and driver tables.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/platform.h"
#include "plcwire.h"

using ResultCode = std::uint32_t;

constexpr int kChannelCount = 8;
constexpr int kBufferSize = 4096;
constexpr int kIpAddressMax = 20;
constexpr int kBindAdapterMax = 132;
// Size of a cache line: each channel's records start on a line of their own, so that
// channels driven from different threads never write to a shared line.
constexpr std::size_t kCacheLine = 64;

// The carrier of a channel, named by its driver row: a socket (opened by openEthernet) or
// a COM port (opened by openSerial).
enum class Transport : std::uint8_t { Socket, Serial };

// A field that a host may read or write from another thread than the one running the
// channel's operations (Timeout, isOpen, lastProcessingTime). Each access is one atomic
// load or store of relaxed order: no other data is published through these fields, so
// no ordering is needed, and on every target it costs what a plain access does. Reads and
// writes look like those of the plain value, so the code around them is unchanged.
template <typename T>
class Relaxed {
public:
    constexpr Relaxed() = default;
    constexpr Relaxed(T v) : value_(v) {}
    Relaxed(const Relaxed& other) : value_(other.load()) {}
    Relaxed& operator=(const Relaxed& other) {
        store(other.load());
        return *this;
    }
    Relaxed& operator=(T v) {
        store(v);
        return *this;
    }
    operator T() const { return load(); }
    T load() const { return value_.load(std::memory_order_relaxed); }
    void store(T v) { value_.store(v, std::memory_order_relaxed); }

private:
    std::atomic<T> value_{};
};

struct alignas(kCacheLine) ChannelConfig {
    Relaxed<std::int32_t> Timeout;  // also set while another thread runs an operation
    char BindAdapter[kBindAdapterMax + 1];
    std::int32_t PLCVender;
    std::int32_t Protocol;
    std::int32_t MCFormat;
    std::int32_t IsUDP;
    std::int32_t IsAscii;
    std::int32_t PortNumber;
    char IPAddress[kIpAddressMax + 1];
    std::int32_t BindPort;
    std::int32_t COMPort;
    std::int32_t BaudRate;
    std::int32_t Parity;
    std::int32_t DataBit;
    std::int32_t StopBit;
    std::int32_t IsLogging;
};

struct alignas(kCacheLine) ChannelState {
    PlatSocket socket;
    PlatSockAddr peerAddress;
    PlatSerial serialHandle;
    Relaxed<std::int32_t> isOpen;  // also read by PLC_IsOpen from any thread
    std::uint8_t sendBuffer[kBufferSize];
    std::uint8_t receiveBuffer[kBufferSize];
    std::uint16_t frameSerialNumber;
    Relaxed<std::uint32_t> lastProcessingTime;  // also read from any thread
    Transport transport;  // of the driver row the channel was last opened with
    // The receive wait last given to the socket (the platform's record), -1 for a socket
    // not received on yet.
    int socketWaitSet = -1;
    // Receives clear only what earlier input left: bytes of receiveBuffer from its first
    // that may be nonzero (everything past them is zero), and the same of the driver's own
    // answer area last received into.
    int receiveDirty = kBufferSize;
    // The same of sendBuffer: clearSendBuffer makes it the whole buffer until the request
    // written after the clear is sent (`sendCleared` until then); that request's length is
    // then all an earlier request may have left.
    int sendDirty = kBufferSize;
    bool sendCleared = false;
    const std::uint8_t* areaBuffer = nullptr;
    int areaCapacity = 0;
    int areaDirty = 0;
};

struct McConfig {
    std::int32_t AccessStnType;
    std::int32_t NetworkNumber;
    std::int32_t PCNumber;
    std::int32_t RequestIONo;
    std::int32_t RequestStnNo;
    std::int32_t CpuWatchTimer;
    std::int32_t StnNoC24;
    std::int32_t NoSumCheckFlag;
};

struct FinsConfig {
    std::int32_t GCT;
    std::int32_t DNA;
    std::int32_t DA1;
    std::int32_t DA2;
    std::int32_t SNA;
    std::int32_t SA1;
    std::int32_t ActiveSA1;
    std::int32_t SA2;
    std::int32_t UnitNumber;
    std::int32_t ResponseWaitTime;
};

struct Fa3Config {
    std::int32_t CPUNumber;
    std::int32_t StationNo;
    std::int32_t WaitTimer;
};

// A driver's ten operation entries. Each takes the channel index (already in 0..7) and the
// export's remaining arguments unchanged. A null entry is "empty"; unnamed slots of a
// designated initializer stay empty.
struct DriverOps {
    ResultCode (*ReadDeviceBlock)(int ch, std::int32_t type, std::int32_t address,
                                  std::int32_t count, std::uint16_t* values,
                                  std::int32_t* done) = nullptr;
    ResultCode (*WriteDeviceBlock)(int ch, std::int32_t type, std::int32_t address,
                                   std::int32_t count, const std::uint16_t* values,
                                   std::int32_t* done) = nullptr;
    ResultCode (*SetBitDevice)(int ch, std::int32_t type, std::int32_t address,
                               std::int32_t bit) = nullptr;
    ResultCode (*ResetBitDevice)(int ch, std::int32_t type, std::int32_t address,
                                 std::int32_t bit) = nullptr;
    ResultCode (*ReverseBitDevice)(int ch, std::int32_t type, std::int32_t address,
                                   std::int32_t bit) = nullptr;
    ResultCode (*ReadDeviceRandom)(int ch, const PlcDeviceEntry* list, std::int32_t count,
                                   std::uint16_t* values, std::int32_t* done) = nullptr;
    ResultCode (*WriteDeviceRandom)(int ch, const PlcDeviceEntry* list, std::int32_t count,
                                    const std::uint16_t* values, std::int32_t* done) = nullptr;
    ResultCode (*ReadBuffer)(int ch, std::int32_t selector, std::int32_t module, std::int32_t start,
                             std::int32_t count, std::uint16_t* values,
                             std::int32_t* done) = nullptr;
    ResultCode (*WriteBuffer)(int ch, std::int32_t selector, std::int32_t module,
                              std::int32_t start, std::int32_t count, const std::uint16_t* values,
                              std::int32_t* done) = nullptr;
    ResultCode (*GetCpuType)(int ch, char* name, std::uint16_t* code) = nullptr;
};

// Steps a driver may add to the transport's open and close. Either may be null.
struct DriverHooks {
    // After the transport has opened and set isOpen; a failure closes the channel again
    // (running beforeClose) and is the result of PLC_Open.
    ResultCode (*afterOpen)(int ch) = nullptr;
    // Before the transport of an open channel is closed; its result is not reported.
    void (*beforeClose)(int ch) = nullptr;
};

// One row of the driver selection: (PLCVender, Protocol) -> transport and driver.
struct DriverRow {
    std::int32_t vendor;
    std::int32_t protocol;
    Transport transport;
    const DriverOps* ops;
    const DriverHooks* hooks;  // may be null
};

extern ChannelConfig g_config[kChannelCount];
extern ChannelState g_state[kChannelCount];
extern McConfig g_mc[kChannelCount];
extern FinsConfig g_fins[kChannelCount];
extern Fa3Config g_fa3[kChannelCount];
extern DriverOps g_ops[kChannelCount];
extern const DriverHooks* g_hooks[kChannelCount];
// A channel's busy mark, alone on its cache line.
struct alignas(kCacheLine) BusyFlag : std::atomic<int> {
    using std::atomic<int>::operator=;
};
extern BusyFlag g_busy[kChannelCount];
extern char g_moduleFolder[512];

// Clears the channel's sendBuffer before a request is written into it: only what earlier
// requests may have left (the buffer is all zero past it).
void clearSendBuffer(int ch);
// Records that `length` bytes from `bytes` went out as a request of the channel.
void noteRequestSent(int ch, const std::uint8_t* bytes, int length);

// An index outside 0..7 is taken as channel 0.
inline int channelIndex(std::int32_t ch) {
    return (ch < 0 || ch >= kChannelCount) ? 0 : ch;
}

// Default settings of all channels and records; called at load.
void libraryLoad();
// Closes channels 0 to 7; called at unload.
void libraryUnload();
// Gives one channel its default settings (used by load and by tests).
void resetChannelDefaults(int ch);
