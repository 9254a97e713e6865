// The simulated FA-M3 controller: the personal-computer link command set in ASCII or
// binary coding (the request layouts are in fa3_requests.h, the devices in
// fa3_devices.h).
//
// Answers:
//   ASCII   "1", the CPU digit, "OK", the data, CR LF. Word data are four upper-case
//           hexadecimal digits per word, bit data one "0"/"1" per bit. A refused request
//           is answered "1", the CPU digit, "ER", the error code in two hexadecimal digits,
//           CR LF (8 characters; fa3_requests.h lists the codes). The CPU digit is the
//           request's, or "0" when the request has no valid CPU number.
//   binary  request byte 0 + 0x80, status (0: success), number of data bytes (2), data:
//           two bytes per word high byte first, one byte 0/1 per bit. A refused request
//           is answered with the error code as status and no data.
// Every request with at least one byte is answered; a refused request changes nothing.
// Over a stream an ASCII request ends at LF (more than 1024 bytes without one are taken
// as one request and refused); a binary request is its 4-byte head and the bytes its
// length field counts (a length field above 1024 takes what has arrived, and it is
// refused).
//
// Control commands (the words after "set <id>" or "mem <id>", see engine.h):
//   error <hex> [<length>] [once | times <k>]        ASCII
//         answer the next requests with this error code instead of carrying them out:
//         <length> 8 gives "1cER" + 2 hex digits + CR LF (code up to FF), 10 gives
//         "1cER" + 4 hex digits + CR LF, 12 to 256 gives "1cER" + 4 hex digits + the
//         request's command padded with "0" to <length> - 10 characters + CR LF (so 13
//         is "11ER0302WRD" CR LF). Without <length>: 8 for codes up to FF, else 10.
//   error <hex> [detail <hex bytes>] [once | times <k>]   binary
//         the same with status <hex> (01 to FF), and with detail the length field counts
//         those bytes (1 to 16) and they follow it; without detail the length field is 0.
//   fewdata [<points>] [once | times <k>]
//         read answers carry <points> (default 1) words or bits fewer than asked; the
//         binary length field says so
//   cpu [<digit>] [once | times <k>]     ASCII: answers carry this CPU digit (default the
//                                        request's CPU number mod 4 + 1, so 1 gives "2")
//   header [once | times <k>]            a wrong head: ASCII answers begin "2" instead of
//                                        "1"; binary answers carry the request's byte 0
//                                        without the 0x80 bit
//   nocrlf [once | times <k>]            ASCII: answers lose their CR LF
//   clear (or none)                      all faults off and the fired record emptied;
//                                        memory is kept
//   faults   -> ok error=<..> fewdata=<..> cpu=<..> header=<..> nocrlf=<..>
//               each off, on (until cleared) or the answers it still has to hit
//   fired    -> ok <count> <entry>...   one entry per answer since the start or "clear"
//               (the latest 4096):
//               "none", or the faults that shaped it joined by "+" ("error",
//               "fewdata+cpu")
//   write <device> <address> <value>...     words; on a bit device value i is the 16 bits
//                                           from address + 16i, lowest bit first
//   read <device> <address> <count>         -> ok <value>...  (decimal)
//   writebits <device> <address> <0|1>...   bit devices only
//   readbits <device> <address> <count>     -> ok <0|1>...
//   zero                                    all device memory back to zero
// Devices are named as in ASCII requests, in any case; addresses, values and counts are
// decimal or 0x-prefixed hexadecimal. Without a limit a fault holds until "clear". Faults
// that need a coding the engine does not speak ("cpu" and "nocrlf" in binary) are refused.
// The error fault takes the place of the request's own answer; fewdata acts on (and is used
// up by) successful reads only; cpu, header and nocrlf act on every answer, error answers
// too, in that order. Silence, late, split and extra bytes are the server's transport
// faults ("fault <id> ...", common/server.h).
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "common/engine.h"
#include "fa3/fa3_devices.h"
#include "fa3/fa3_requests.h"

namespace sim {

class Fa3Engine : public Engine {
public:
    explicit Fa3Engine(bool ascii) : ascii_(ascii) {}

    std::size_t requestLength(const std::uint8_t* data, std::size_t n) override;
    std::vector<std::uint8_t> answer(const std::uint8_t* request, std::size_t n) override;
    std::string control(const std::vector<std::string>& words) override;

    // Entries the fired record keeps: a long run must not grow the simulator without end.
    static constexpr std::size_t kFiredKept = 4096;

private:
    struct Limited {
        bool on = false;
        int left = -1;  // -1: until cleared
        bool take();    // true when the fault applies to this answer (uses one up)
        std::string describe() const;
    };

    std::vector<std::uint8_t> okAnswer(const fa3::Request& r,
                                       const std::vector<std::uint16_t>& data) const;
    // `asciiLength` 8, 10 or 12 and more; `detail` the binary detail bytes.
    std::vector<std::uint8_t> errorAnswer(const fa3::Request& r, std::uint16_t code,
                                          std::uint32_t asciiLength,
                                          const std::vector<std::uint8_t>& detail) const;

    std::string controlFault(const std::vector<std::string>& words);
    std::string controlMemory(const std::vector<std::string>& words);

    const bool ascii_;
    fa3::Memory memory_;

    Limited errorFault_;
    std::uint16_t errorCode_ = 0;
    std::uint32_t errorLength_ = 8;
    std::vector<std::uint8_t> errorDetail_;
    Limited fewDataFault_;
    std::uint32_t fewPoints_ = 1;
    Limited cpuFault_;
    int cpuDigit_ = -1;  // -1: the request's CPU number mod 4 + 1
    Limited headerFault_;
    Limited noCrLfFault_;
    std::deque<std::string> fired_;  // the latest kFiredKept answers
};

std::unique_ptr<Engine> makeFa3Engine(bool ascii);

}  // namespace sim
