// A channel opened as an MC serial driver on a pseudo-terminal, and the frames it writes,
// read from the terminal's other side.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "mc/mc.h"
#include "test_peers.h"

using SerialBytes = std::vector<std::uint8_t>;

// Control bytes, then text: ctl({0x05}) + "00FF..." reads as the line does.
inline SerialBytes operator+(SerialBytes a, const char* text) {
    a.insert(a.end(), text, text + std::strlen(text));
    return a;
}
inline SerialBytes operator+(SerialBytes a, const SerialBytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline std::string serialHex(const SerialBytes& b) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (const std::uint8_t c : b) {
        s += digits[c >> 4];
        s += digits[c & 15];
        s += ' ';
    }
    return s;
}

class McSerialPortTest : public CoreTest {
protected:
    static constexpr int kCom = 11;

    // Opens channel 0 as PLCVender 0 with `protocol` and `format`, and returns the open frame.
    SerialBytes open(int protocol, int format, int ascii, int timeoutMs = 0) {
        setPLCVender(0, VENDOR_MITSUBISHI);
        setProtocol(0, protocol);
        setMCFormat(0, format);
        setIsAscii(0, ascii);
        setCOMPort(0, kCom);
        setTimeout(0, timeoutMs);
        EXPECT_EQ(PLC_Open(0), RESULT_OK);
        return drain();
    }
    // What the channel wrote so far.
    SerialBytes drain(int waitMs = 100) {
        SerialBytes got;
        for (;;) {
            pollfd p{port_.master(), POLLIN, 0};
            if (::poll(&p, 1, got.empty() ? waitMs : 20) <= 0) break;
            std::uint8_t b[512];
            const ssize_t k = ::read(port_.master(), b, sizeof b);
            if (k <= 0) break;
            got.insert(got.end(), b, b + k);
        }
        return got;
    }
    void answer(const SerialBytes& bytes) {
        ASSERT_EQ(::write(port_.master(), bytes.data(), bytes.size()),
                  static_cast<ssize_t>(bytes.size()));
    }

    PtyPort port_{kCom};
};
