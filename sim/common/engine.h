// A simulated controller family: parses request frames and builds answers from the
// protocol's answer layouts. The server in sim/common carries frames to and from an
// engine over UDP or TCP and applies the transport-level faults (silence, late and split
// answers, extra or missing bytes); the engine owns device memory and the
// protocol-level faults (end codes, wrong headers, ...).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sim {

class Engine {
public:
    virtual ~Engine() = default;

    // Stream transports (TCP): the length of the first complete request in `data`, or 0
    // while more bytes are needed. Datagram transports pass each datagram whole to answer().
    virtual std::size_t requestLength(const std::uint8_t* data, std::size_t n) = 0;

    // The answer to one request; an empty vector means no answer at all.
    virtual std::vector<std::uint8_t> answer(const std::uint8_t* request, std::size_t n) = 0;

    // A control command of this family (device memory, protocol-level faults). `words` is
    // the command line split at spaces. Returns a reply line: "ok ..." or "error ...".
    // An unknown command or option must give "error ...", never be ignored.
    //
    // The control server (control.h) passes the words after "set <id>" or "mem <id>", so
    // words[0] is the engine's own command word:
    //   "set <id> endcode C059"     -> {"endcode", "C059"}
    //   "mem <id> write D 100 1 2"  -> {"write", "D", "100", "1", "2"}
    //   "mem <id> read D 100 2"     -> {"read", "D", "100", "2"}, reply "ok 1 2"
    // The direct mode of plcwire-sim seeds memory by passing each line
    // "DEVICE ADDRESS VALUE..." of its seed file as {"write", DEVICE, ADDRESS, VALUE...}.
    // The calls are serialised with answer() and requestLength().
    virtual std::string control(const std::vector<std::string>& words) = 0;
};

}  // namespace sim
