// The narrow operating-system layer of plcwire. Everything the library needs from the
// system goes through these functions; posix/ and win32/ implement all of them.
//
// Surface:
//   sockets      platSocketsStart/Release, platSocketCreate (non-blocking), platSocketBind,
//                platUdpConnect, platTcpConnect (connect loop with a millisecond budget),
//                platSocketWaitReadable, platSocketRecv, platSocketRecvWait, platSocketSend,
//                platSocketClose,
//                platSocketLocalAddress, platParseIPv4
//   adapters     platReadAdapters (description and first IPv4 address of each adapter)
//   addresses    platReadAddressTable (local IPv4 address and mask of each row)
//   serial       platSerialOpen (exclusive), platSerialConfigure, platSerialPurge,
//                platSerialBytesWaiting, platSerialWaitInput, platSerialRead,
//                platSerialReadWaiting, platSerialReadWithin, platSerialWrite,
//                platSerialClose, platSerialAvailable
//   time         platTickMs, platLocalTime, platSleepMs
//   module       platModuleFolder, platPathSeparator
//   lock         platLibraryLock/Unlock (one library-wide mutex)
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

using PlatSocket = std::uintptr_t;
constexpr PlatSocket kInvalidSocket = ~static_cast<PlatSocket>(0);

using PlatSerial = std::uintptr_t;
constexpr PlatSerial kInvalidSerial = ~static_cast<PlatSerial>(0);

// IPv4 address and port, both in network byte order, as the socket calls take them.
struct PlatSockAddr {
    std::uint32_t address = 0;
    std::uint16_t port = 0;
};

// ---- sockets ----
bool platSocketsStart();                // start the socket library (Winsock 2.2); true on success
void platSocketsRelease();              // release it
PlatSocket platSocketCreate(bool udp);  // IPv4, non-blocking; kInvalidSocket on failure
bool platSocketBind(PlatSocket s, const PlatSockAddr& local);
void platUdpConnect(PlatSocket s, const PlatSockAddr& peer);
// Repeats connect attempts (at most one per 50 ms) until connected or budgetMs is spent.
// budgetMs 0 gives one attempt that succeeds only when it completes without waiting.
bool platTcpConnect(PlatSocket s, const PlatSockAddr& peer, int budgetMs);
// 1 readable, 0 time-out, -1 failure of the wait itself.
int platSocketWaitReadable(PlatSocket s, int waitMs);
// >0 bytes received; 0 connection closed; -1 nothing (would block) or failure. Never
// waits.
int platSocketRecv(PlatSocket s, void* buffer, int length);
// Receives what arrives within `waitMs` (at least 1) in one call where the system allows:
// >0 bytes received; 0 nothing arrived within the wait; -1 the wait itself failed; -2 the
// socket turned readable with nothing to give (a closed or reset stream, an empty
// datagram, a refused datagram). `waitSet` is the caller's record of the receive wait
// last given to this socket, -1 for a socket not received on yet; the platform keeps it,
// so that an unchanged wait costs no extra call.
int platSocketRecvWait(PlatSocket s, void* buffer, int length, int waitMs, int* waitSet);
// The system's send result: bytes sent, or 0/-1.
int platSocketSend(PlatSocket s, const void* data, int length);
void platSocketClose(PlatSocket s);
bool platSocketLocalAddress(PlatSocket s, PlatSockAddr& local);
// Dotted IPv4 text to a network-order address; 0xFFFFFFFF when it does not parse.
std::uint32_t platParseIPv4(const char* text);

// ---- adapters and local addresses ----
struct PlatAdapter {
    char description[132];  // at most 131 characters and a NUL
    char address[16];       // first IPv4 address as dotted text, "" when none
};
bool platReadAdapters(std::vector<PlatAdapter>& out);  // false when the list cannot be read

struct PlatAddressRow {
    std::uint32_t address;  // network byte order
    std::uint32_t mask;     // network byte order
};
bool platReadAddressTable(std::vector<PlatAddressRow>& out);

// ---- serial ports ----
// Opens COM port `number` for reading and writing, exclusively; kInvalidSerial on failure.
PlatSerial platSerialOpen(int number);
// Applies the line settings (parity 0 none, 1 odd, 2 even, 3 mark, 4 space; stop bits
// 0 one, 1 one and a half, 2 two). False when the port rejects them.
bool platSerialConfigure(PlatSerial h, int baud, int parity, int dataBits, int stopBits);
void platSerialPurge(PlatSerial h);        // clear errors, drop both queues
int platSerialBytesWaiting(PlatSerial h);  // bytes in the input queue; -1 on failure
// Sleeps until input arrives or waitMs passes (never spins); returns at once on input.
void platSerialWaitInput(PlatSerial h, int waitMs);
int platSerialRead(PlatSerial h, void* buffer, int length);       // bytes read or -1
// Reads what waits in the input queue (at most `length` bytes) without waiting, as
// platSerialBytesWaiting and then platSerialRead of that many would: bytes read, 0 when
// nothing waits, -1 when the port cannot tell or the read fails. Where the system allows,
// input that waits costs one call.
int platSerialReadWaiting(PlatSerial h, void* buffer, int length);
// Waits for input at most `waitMs` (0 or less: not at all) and reads what waits, at most
// `length` bytes: bytes read, 0 when nothing came, -1 as platSerialReadWaiting. It may
// return with nothing before `waitMs` passed (a caller waiting longer asks again), and
// returns at once when input arrives. Where the system allows, a wait that brings input
// costs one call.
int platSerialReadWithin(PlatSerial h, void* buffer, int length, int waitMs);
int platSerialWrite(PlatSerial h, const void* data, int length);  // bytes written or -1
void platSerialClose(PlatSerial h);
bool platSerialAvailable(int number);  // exists and can be opened now

// ---- time ----
std::uint32_t platTickMs();  // millisecond tick, wrapping
struct PlatLocalTime {
    int year, month, day, hour, minute, second, millisecond;
};
PlatLocalTime platLocalTime();
void platSleepMs(int ms);

// ---- module ----
// The folder of the library's own file, without a trailing separator.
bool platModuleFolder(char* out, std::size_t size);
char platPathSeparator();

// ---- lock ----
void platLibraryLock();
void platLibraryUnlock();
