// Simulator instances: one engine behind one transport on a loopback port, with the
// request record and the transport-level faults.
//
// An instance binds 127.0.0.1:<port> (port 0 picks a free one; port() reports it) and
// serves on a thread of its own:
//   UDP  every datagram is one request; the answer goes back to its sender.
//   TCP  connections are accepted (several at a time); Engine::requestLength cuts requests
//        from each connection's byte stream, and answers go back on that connection.
// A pseudo-terminal transport for the serial families will join TransportKind later.
//
// Every request is recorded when it arrives (its bytes, in order of arrival), together with
// what was sent back once the answer has gone out, so a test can check that a fault fired.
// Over TCP, bytes that never make a whole request are recorded as one more frame, without
// answer, when their connection closes (or when more than 16 KiB pile up, which also ends
// the connection).
//
// Transport faults (Fault, parsed by parseFault from the words after "fault <id>"):
//   none                        clear the fault
//   silent                      send no answer
//   late <ms>                   send the answer after <ms> milliseconds
//   split <firstBytes> <ms>     send the first <firstBytes> bytes, pause <ms>, then the rest
//                               (over UDP: two datagrams)
//   extra <n>                   append <n> bytes 0xEE to the answer
//   truncate <n>                drop the last <n> bytes of the answer (all of it: no answer)
//   garbage <n>                 send <n> bytes of noise instead of the answer
// Each but "none" may end with a limit:
//   once                        only the next answer
//   times <k>                   the next <k> answers (k >= 1)
// Without a limit the fault holds until it is replaced or cleared. A fault is used up only
// by requests that the engine answers. Faults act on the engine's answer as it stands,
// after any protocol-level fault of the engine.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/engine.h"

namespace sim {

enum class TransportKind { Udp, Tcp };

struct Fault {
    enum class Kind { None, Silent, Late, Split, Extra, Truncate, Garbage };
    Kind kind = Kind::None;
    int first = 0;       // late: ms; split: first bytes; extra, truncate, garbage: n
    int pauseMs = 0;     // split: the pause between the two pieces
    int remaining = -1;  // answers still to be hit; -1: until cleared
};

// Parses words[from...] into a fault. Returns "" on success, else what is wrong.
std::string parseFault(const std::vector<std::string>& words, std::size_t from, Fault& out);
// The fault in the grammar of parseFault, with its limit: "late 800 times 2", "none".
std::string describeFault(const Fault& fault);

// One request as served.
struct Exchange {
    std::vector<std::uint8_t> request;
    std::vector<std::uint8_t> sent;  // the bytes sent back, all pieces joined
    bool answered = false;           // something was sent
    bool done = false;               // the answer (or the decision not to answer) is final
    std::string fault;               // the transport fault applied, "none" if none
};

class Instance {
public:
    // Binds and starts serving. On failure returns null and sets `error`.
    static std::unique_ptr<Instance> start(std::unique_ptr<Engine> engine, TransportKind kind,
                                           std::uint16_t port, std::string& error);
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    std::uint16_t port() const { return port_; }
    TransportKind kind() const { return kind_; }

    void setFault(const Fault& fault);
    Fault fault() const;

    std::vector<std::vector<std::uint8_t>> frames() const;
    std::vector<Exchange> exchanges() const;
    void clearRecord();

    // Engine::control, serialised with the serving thread.
    std::string control(const std::vector<std::string>& words);

    // Called on the serving thread after each request is served (for verbose output).
    void setObserver(std::function<void(const Exchange&)> observer);

    // Stops the serving thread and closes every socket; also done by the destructor.
    void stop();

private:
    Instance(std::unique_ptr<Engine> engine, TransportKind kind);
    void serveUdp();
    void serveTcp();
    // Records the request, asks the engine, applies the fault and sends through `send`.
    void serve(const std::uint8_t* data, std::size_t n,
               const std::function<bool(const std::uint8_t*, std::size_t)>& send);
    // Records stream bytes that never made a whole request (nothing is answered).
    void recordUnanswered(const std::vector<std::uint8_t>& bytes);
    // Waits ms milliseconds or until stop; false when stopping.
    bool pause(int ms);

    std::unique_ptr<Engine> engine_;
    TransportKind kind_;
    int socket_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::uint16_t port_ = 0;

    mutable std::mutex mutex_;  // engine, fault, record, observer
    Fault fault_;
    std::vector<Exchange> record_;
    std::uint64_t recordEpoch_ = 0;  // bumped by clearRecord, so late answers land nowhere
    std::function<void(const Exchange&)> observer_;
    std::uint32_t noise_ = 0x2545F491u;

    std::mutex stopMutex_;
    std::condition_variable stopCv_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace sim
