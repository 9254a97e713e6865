// A hostile stretch of wire between the library and a simulator: a relay on 127.0.0.1 that
// passes requests and answers through unchanged, and on demand puts unasked bytes in front
// of the library (stale datagrams, megabytes on a stream, an endless flood), hangs up or
// resets the library's connection instead of passing an answer back, or spoils the header
// of the next answer. The library's channel points at the relay's port; the relay speaks to
// the simulator instance behind it. It serves on one thread of its own and stops with its
// destructor.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

class Relay {
public:
    Relay(bool tcp, int simPort);
    // A serial line: between a pseudo-terminal of its own, whose slave the library opens as
    // COM port `comPort` (PLCWIRE_COM<n> is set to it), and the simulator's pseudo-terminal
    // at `simPath`. HangUp and Reset do not apply.
    Relay(const std::string& simPath, int comPort);
    ~Relay();
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;

    int port() const { return port_; }

    // Puts `bytes` in front of the library `times` times, ahead of whatever the simulator
    // sends next: over UDP each copy is one datagram (the library's address must be known:
    // it has sent something), over TCP and the serial line the copies join the stream.
    void inject(const Bytes& bytes, int times = 1);
    // True once everything injected has been handed to the library's socket or line.
    bool injectedAll();
    // While on, a datagram (UDP) or 4096 bytes (TCP) of `bytes` go to the library every
    // millisecond.
    void flood(const Bytes& bytes);
    void stopFlood();

    // What the relay does with the next answer of the simulator.
    enum class Next { Pass, HangUp, Reset, SpoilHeader };
    // HangUp and Reset close the library's connection (TCP) when the answer arrives,
    // with a FIN or with a reset; SpoilHeader XORs byte `at` of the answer with `mask`.
    void onNextAnswer(Next what, int at = 0, std::uint8_t mask = 0);

    // The last answer (or piece of one) the simulator sent through the relay.
    Bytes lastAnswer();
    // Chunks (datagrams, stream reads) the library sent through the relay.
    int requestChunks();

private:
    void serveUdp();
    void serveTcp();
    // Passes one byte stream each way between `library` and `sim` until stopped; over TCP
    // also accepts the library's connections and hangs up on demand.
    void serveStream(int library, int sim);
    Bytes applyNext(Bytes answer, bool& hangUp, bool& reset);

    bool tcp_;
    bool serial_ = false;
    int serialMaster_ = -1, serialKeep_ = -1, serialSim_ = -1;
    int simPort_;
    int listen_ = -1;  // UDP: the socket the library talks to; TCP: the listener
    int wakeRead_ = -1, wakeWrite_ = -1;
    int port_ = 0;
    std::thread thread_;

    std::mutex mutex_;
    // UDP: the library's address once known; TCP: the bytes waiting to go to the library.
    bool libraryKnown_ = false;
    std::uint32_t libraryAddress_ = 0;
    std::uint16_t libraryPort_ = 0;
    std::deque<std::uint8_t> toLibrary_;
    Bytes flood_;
    Next next_ = Next::Pass;
    int nextAt_ = 0;
    std::uint8_t nextMask_ = 0;
    Bytes lastAnswer_;
    int requestChunks_ = 0;
};
