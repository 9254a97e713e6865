// COM ports as Windows files: exclusive, synchronous, line settings through the device
// control block. Reads take only what the input queue reports, so they never block.
//
// Windows itself refuses a second open of a COM port. The library also remembers which
// ports it holds, so that its own channels see a held port as in use on every Windows
// implementation, including those that grant shared opens of a serial device.
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "platform/win32/win32.h"

namespace {

constexpr int kFirstPort = 1;
constexpr int kLastPort = 256;

// The DCB's flag bits live in one 32-bit word right after DCBlength and BaudRate.
constexpr std::size_t kFlagsOffset = 2 * sizeof(DWORD);
static_assert(offsetof(DCB, wReserved) == kFlagsOffset + sizeof(DWORD),
              "the DCB flag bits are one 32-bit word");

constexpr std::uint32_t kParityCheckBit = 0x2;  // fParity
// Keeps fBinary, fParity, the low bits of the DTR and RTS modes, the reserved bits; clears
// CTS/DSR flow, DSR sensitivity, XON/XOFF, error and null handling, abort-on-error.
constexpr std::uint32_t kFlagsKeep = 0xFFFF9093;
// fBinary, DTR enabled, transmit continues on XOFF, RTS enabled.
constexpr std::uint32_t kFlagsSet = 0x1091;

// PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR
constexpr DWORD kPurgeAll = 0x0F;

HANDLE toHandle(PlatSerial h) {
    return reinterpret_cast<HANDLE>(h);
}

// The handle each port is held by, indexed by port number; null when not held.
SRWLOCK g_heldLock = SRWLOCK_INIT;
HANDLE g_held[kLastPort + 1];

bool heldByLibrary(int number) {
    AcquireSRWLockShared(&g_heldLock);
    const bool held = g_held[number] != nullptr;
    ReleaseSRWLockShared(&g_heldLock);
    return held;
}

HANDLE openPort(int number) {
    char path[32];
    std::snprintf(path, sizeof path, "\\\\.\\COM%d", number);
    return CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
}

}  // namespace

PlatSerial platSerialOpen(int number) {
    if (number < kFirstPort || number > kLastPort) return kInvalidSerial;
    AcquireSRWLockExclusive(&g_heldLock);
    HANDLE h = INVALID_HANDLE_VALUE;
    if (g_held[number] == nullptr) {
        h = openPort(number);
        if (h != INVALID_HANDLE_VALUE) g_held[number] = h;
    }
    ReleaseSRWLockExclusive(&g_heldLock);
    if (h == INVALID_HANDLE_VALUE) return kInvalidSerial;
    return reinterpret_cast<PlatSerial>(h);
}

bool platSerialConfigure(PlatSerial h, int baud, int parity, int dataBits, int stopBits) {
    DCB dcb;
    std::memset(&dcb, 0, sizeof dcb);
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(toHandle(h), &dcb)) return false;

    std::uint32_t flags;
    std::memcpy(&flags, reinterpret_cast<const unsigned char*>(&dcb) + kFlagsOffset, sizeof flags);
    flags &= ~kParityCheckBit;
    if (parity != 0) flags |= kParityCheckBit;
    flags = (flags & kFlagsKeep) | kFlagsSet;
    std::memcpy(reinterpret_cast<unsigned char*>(&dcb) + kFlagsOffset, &flags, sizeof flags);

    dcb.BaudRate = static_cast<DWORD>(baud);
    dcb.ByteSize = static_cast<BYTE>(dataBits);
    dcb.Parity = static_cast<BYTE>(parity);
    dcb.StopBits = static_cast<BYTE>(stopBits);
    return SetCommState(toHandle(h), &dcb) != 0;
}

void platSerialPurge(PlatSerial h) {
    DWORD errors = 0;
    COMSTAT status;
    ClearCommError(toHandle(h), &errors, &status);
    PurgeComm(toHandle(h), kPurgeAll);
}

int platSerialBytesWaiting(PlatSerial h) {
    DWORD errors = 0;
    COMSTAT status;
    std::memset(&status, 0, sizeof status);
    if (!ClearCommError(toHandle(h), &errors, &status)) return -1;
    return static_cast<int>(status.cbInQue);
}

void platSerialWaitInput(PlatSerial h, int waitMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (platSerialBytesWaiting(h) != 0) return;  // input, or a port that cannot tell
        if (GetTickCount() - start >= static_cast<DWORD>(waitMs < 0 ? 0 : waitMs)) return;
        // A sleep of 1 ms gives the processor away for a scheduler tick; a sleep of 0
        // would return at once on an idle machine and spin.
        Sleep(1);
    }
}

int platSerialRead(PlatSerial h, void* buffer, int length) {
    if (length <= 0) return 0;
    DWORD got = 0;
    if (!ReadFile(toHandle(h), buffer, static_cast<DWORD>(length), &got, nullptr)) return -1;
    return static_cast<int>(got);
}

// ReadFile waits by the port's time-outs: only the bytes the queue holds are asked for.
int platSerialReadWaiting(PlatSerial h, void* buffer, int length) {
    const int waiting = platSerialBytesWaiting(h);
    if (waiting <= 0) return waiting;
    return platSerialRead(h, buffer, waiting < length ? waiting : length);
}

int platSerialReadWithin(PlatSerial h, void* buffer, int length, int waitMs) {
    if (length <= 0) return 0;
    if (waitMs > 0) platSerialWaitInput(h, waitMs);
    return platSerialReadWaiting(h, buffer, length);
}

int platSerialWrite(PlatSerial h, const void* data, int length) {
    if (length <= 0) return 0;
    DWORD put = 0;
    if (!WriteFile(toHandle(h), data, static_cast<DWORD>(length), &put, nullptr)) return -1;
    return static_cast<int>(put);
}

void platSerialClose(PlatSerial h) {
    if (h == kInvalidSerial) return;
    AcquireSRWLockExclusive(&g_heldLock);
    for (HANDLE& held : g_held) {
        if (held == toHandle(h)) held = nullptr;
    }
    CloseHandle(toHandle(h));
    ReleaseSRWLockExclusive(&g_heldLock);
}

bool platSerialAvailable(int number) {
    if (number < kFirstPort || number > kLastPort) return false;
    if (heldByLibrary(number)) return false;
    const HANDLE h = openPort(number);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
}
