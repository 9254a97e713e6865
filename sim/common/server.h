// Simulator instances: one engine behind one transport (a loopback port or a
// pseudo-terminal), with the request record and the transport-level faults.
//
// A network instance binds 127.0.0.1:<port> (port 0 picks a free one; port() reports it);
// a serial instance creates a pseudo-terminal (ptyPath() names its slave, the device a host
// opens as its COM port). Each serves on a thread of its own:
//   UDP  every datagram is one request; the answer goes back to its sender. An answer held
//        back by a fault holds back no other.
//   TCP  connections are accepted (several at a time); Engine::requestLength cuts requests
//        from each connection's byte stream, and answers go back on that connection.
//        Each connection is served on its own: a client that does not read stops only its
//        own requests from being read, and an answer held back by a fault (late, split,
//        dribble) holds back only the answers behind it on the same connection.
//   PTY  the master side, in raw mode, is one byte stream cut by Engine::requestLength as
//        over TCP (a serial engine returns the length of one frame up to its terminator).
//        The host may close and reopen the slave at any time: the instance keeps serving,
//        and bytes of a request cut short by the close are recorded without answer. While
//        no slave is open the master is looked at every 20 ms (it reports a hang-up at
//        once, so waiting on it would spin). Answers are written without blocking: a host
//        that does not read only delays its own answers.
//
// Every request is recorded when it arrives (its bytes, in order of arrival), together with
// what was sent back once the answer has gone out, so a test can check that a fault fired.
// The record keeps the latest requests only (recordLimit(), 4096 unless set), and counts
// every request since the start or the last clear (seen()), kept or not.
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
//   dribble <ms>                send the answer one byte at a time, <ms> milliseconds
//                               between bytes (over UDP: one datagram per byte)
// Each but "none" may end with a limit:
//   once                        only the next answer
//   times <k>                   the next <k> answers (k >= 1)
// Without a limit the fault holds until it is replaced or cleared. A fault is used up only
// by requests that the engine answers. Faults act on the engine's answer as it stands,
// after any protocol-level fault of the engine.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/engine.h"
#include "common/os.h"

namespace sim {

enum class TransportKind { Udp, Tcp, Pty };

struct Fault {
    enum class Kind { None, Silent, Late, Split, Extra, Truncate, Garbage, Dribble };
    Kind kind = Kind::None;
    int first = 0;       // late, dribble: ms; split: first bytes; extra, truncate, garbage: n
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
    std::uint64_t number = 0;        // counts every request of the instance's life, from 1
};

class Instance {
public:
    using Clock = std::chrono::steady_clock;

    // Binds and starts serving. On failure returns null and sets `error`. A Pty kind
    // creates a pseudo-terminal as startPty does, without a link.
    static std::unique_ptr<Instance> start(std::unique_ptr<Engine> engine, TransportKind kind,
                                           std::uint16_t port, std::string& error);
    // Creates a pseudo-terminal and serves its master side. With a `link` path, a symbolic
    // link there points at the slave (an existing link is replaced) and is removed again
    // when the instance stops, if it still points there.
    static std::unique_ptr<Instance> startPty(std::unique_ptr<Engine> engine,
                                              const std::string& link, std::string& error);
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    std::uint16_t port() const { return port_; }             // 0 for a pseudo-terminal
    const std::string& ptyPath() const { return ptyPath_; }  // "" for a network instance
    TransportKind kind() const { return kind_; }

    void setFault(const Fault& fault);
    Fault fault() const;

    static constexpr std::size_t kDefaultRecordLimit = 4096;
    static constexpr std::size_t kMaxRecordLimit = 1000000;

    // The kept requests, oldest first.
    std::vector<std::vector<std::uint8_t>> frames() const;
    std::vector<Exchange> exchanges() const;
    // Empties the record and sets the count back to 0; the limit stays.
    void clearRecord();
    // Requests seen since the start or the last clear, kept or not.
    std::uint64_t seen() const;
    std::size_t recordLimit() const;
    // Keeps at most `limit` requests (1 to kMaxRecordLimit), dropping the oldest at once.
    void setRecordLimit(std::size_t limit);

    // Engine::control, serialised with the serving thread.
    std::string control(const std::vector<std::string>& words);

    // Called on the serving thread after each request is served (for verbose output).
    void setObserver(std::function<void(const Exchange&)> observer);

    // Stops the serving thread and closes every socket; also done by the destructor.
    void stop();

private:
    // An answer on its way out. The record entry is made final when the last piece starts
    // to go out, so that a client that has the whole answer finds it in the record.
    struct Delivery {
        std::uint64_t number = 0;
        std::vector<std::uint8_t> request;  // for the observer, should the entry have gone
        std::string fault;
        std::vector<std::uint8_t> sent;
    };
    struct Piece {
        std::vector<std::uint8_t> bytes;
        Clock::time_point due;  // not sent before
        std::shared_ptr<Delivery> delivery;
        bool last = false;  // the delivery's last piece
    };
    struct Stream;  // one byte stream being served (a TCP connection, a pty master)

    Instance(std::unique_ptr<Engine> engine, TransportKind kind);
    bool startThread(std::string& error);
    void serveUdp();
    void serveTcp();
    void servePty();
    // Records the request, asks the engine and applies the fault: the pieces to send, each
    // with the time it may go. No pieces when nothing is to be sent (the record is then
    // already final).
    std::vector<Piece> take(const std::uint8_t* data, std::size_t n, Clock::time_point now);
    // Makes the record entry of a delivery final, with what was sent.
    void finish(const Delivery& delivery);
    // Records stream bytes that never made a whole request (nothing is answered).
    void recordUnanswered(const std::vector<std::uint8_t>& bytes);
    // Adds to the record, dropping the oldest beyond the limit (mutex_ held).
    void keep(Exchange&& e);
    bool stopping();

    // The stream helpers, each false when the peer has gone: serve what poll reported
    // (read, cut, write); read what waits and cut it; cut the whole requests in the input
    // and take them, while the answers queued stay below a bound; write what is due without
    // blocking. dropStream forgets the stream's bytes, making its undelivered answers final
    // as they stand.
    bool serviceStream(Stream& s, const os::Watch& found);
    bool readStream(Stream& s);
    bool cutStream(Stream& s);
    bool writeStream(Stream& s, Clock::time_point now);
    void dropStream(Stream& s);

    std::unique_ptr<Engine> engine_;
    TransportKind kind_;
    os::Handle socket_ = os::kNoHandle;  // the UDP or listening TCP socket, or the pty master
    os::Wake wake_;                      // signalled by stop()
    std::uint16_t port_ = 0;
    std::string ptyPath_;
    std::string link_;

    mutable std::mutex mutex_;  // engine, fault, record
    Fault fault_;
    std::deque<Exchange> record_;
    std::size_t recordLimit_ = kDefaultRecordLimit;
    std::uint64_t seen_ = 0;
    std::uint64_t nextNumber_ = 1;
    std::uint32_t noise_ = 0x2545F491u;

    std::mutex observerMutex_;  // held while the observer runs, never with mutex_
    std::function<void(const Exchange&)> observer_;

    std::mutex stopMutex_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace sim
