// The tests' side of plcwire-sim's control protocol (sim/common/control.h has the
// grammar): one TCP connection to the address in PLCWIRE_SIM_CONTROL, one command line out,
// one reply line back. Built on the library's platform layer only, so the same code runs
// natively and in the Windows tests under Wine.
//
// Every call is bounded in time (connect 3 s, each reply 5 s): a simulator that is gone or
// stuck makes a command fail with "error client: ...", never a test hang. After such a
// failure the connection is dropped and the next command connects again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

class SimClient {
public:
    struct Instance {
        int id = -1;
        int port = 0;
        bool valid() const { return id >= 0; }
    };

    // The address comes from PLCWIRE_SIM_CONTROL ("127.0.0.1:<port>").
    SimClient();
    // An explicit address "a.b.c.d:port".
    explicit SimClient(const std::string& address);
    ~SimClient();
    SimClient(const SimClient&) = delete;
    SimClient& operator=(const SimClient&) = delete;

    // Whether the control server answered at connect time.
    bool ok() const { return socket_ != kInvalidSocket; }
    // The last failure: a client problem or the server's "error ..." reply.
    const std::string& lastError() const { return lastError_; }

    // Sends one line (without "\n") and returns the reply line (without "\n").
    std::string command(const std::string& line);

    // "new <family> <options> <udp|tcp> [port]"; an invalid Instance on failure.
    Instance newInstance(const std::string& family, const std::string& options, bool tcp,
                         int port = 0);
    // "new mc <frame> <code> ...", e.g. newMc("3e", "binary", false).
    Instance newMc(const std::string& frame, const std::string& code, bool tcp, int port = 0);

    // "fault <id> <what>", e.g. fault(id, "late 800 once"); "none" clears.
    bool fault(int id, const std::string& what);
    // "set <id> <words>", e.g. set(id, "endcode C059").
    bool set(int id, const std::string& words);
    // "mem <id> <words>" with the reply words after "ok" (empty when there are none).
    bool mem(int id, const std::string& words, std::vector<std::string>* replyWords = nullptr);

    // Device memory through "mem <id> write|read <device> <address> ...". The address is
    // sent as 0x-prefixed hexadecimal, which every family reads as the number itself.
    bool memWrite(int id, const std::string& device, std::uint32_t address,
                  const std::vector<std::uint16_t>& values);
    bool memRead(int id, const std::string& device, std::uint32_t address, int count,
                 std::vector<std::uint16_t>& out);
    // Convenience: the words read, or an empty vector on failure.
    std::vector<std::uint16_t> memRead(int id, const std::string& device, std::uint32_t address,
                                       int count);

    // The requests the instance received, in order ("frames <id>"); empty on failure.
    std::vector<std::vector<std::uint8_t>> frames(int id);
    // What went back for each of them ("answers <id>"): an empty entry where nothing was
    // sent (and where an answer was still under way).
    std::vector<std::vector<std::uint8_t>> answers(int id);
    bool clear(int id);
    bool close(int id);

private:
    bool connect();
    void disconnect();
    bool expectOk(const std::string& line, std::vector<std::string>* words = nullptr);

    std::string address_;
    PlatSocket socket_ = kInvalidSocket;
    bool started_ = false;
    std::string pending_;
    std::string lastError_;
};
