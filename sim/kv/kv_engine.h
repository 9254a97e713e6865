// The simulated KV controller of the upper link: ASCII request lines ended by CR,
// answered by ASCII lines ended by CR LF, the same over UDP, TCP and a serial line.
//
// Requests (words separated by one space, upper case):
//   RDS <device>[.<suffix>] <count>             read <count> values from the device on
//   WRS <device>[.<suffix>] <count> <value>...  write exactly <count> values     -> OK
//   WR <device>[.<suffix>] <value>              WRS with a count of 1            -> OK
//   CR                                          link start                       -> CC
//   CQ                                          link end                         -> CF
// <device> is a mnemonic with its address: decimal (R1000, DM100) or, for B, VB and W,
// hexadecimal (B1F0, W3A). The device set and numbering are in kv_devices.h: R, MR, LR and
// CR are channel × 100 + bit 00 to 15, B and VB channel × 16 + bit 0 to F; DM EM FM ZF W TM
// Z (Z1 to Z12) AT CM VM are words; T, C, CTH and CTC are records of a contact, a current
// value and a set value; TC, CC name the current values and TS, CS the set values.
// Suffixes and the value of each answer record (records separated by one space):
//   none  relays: one relay per value, "0" or "1"; other devices as .U
//   .H    16 bits as 4 upper-case hexadecimal digits ("00FF"); a relay value is the 16
//         relays from the address on, the first one in bit 0 (R1000.H is channel 10)
//   .U    16 bits as 5 decimal digits ("00255")
//   .D    32 bits as 10 decimal digits, from two words (relays: 32 relays), low word first;
//         relays and words only
// T, C, CTH and CTC answer each value as "<contact>,<current>,<set>" with the values in
// the suffix's form ("1,000A,0064" for .H); their writes set the current values. Values of
// WRS and WR: "0"/"1" (relays without suffix), 1 to 4 hexadecimal digits (.H), decimal up
// to 65535 (.U or none) or up to 4294967295 (.D). A count is 1 to 1000 (.D: 1 to 500;
// T, TC, TS, C, CC, CS, CTH, CTC: 1 to 120).
//
// Error answers, two characters and CR LF; a refused request changes nothing:
//   E0  unknown device, an address that names no device (R1016, DM65535, Z0) or a run of
//       values past the end of the device
//   E1  anything else malformed: unknown command, wrong spacing or word count, a bad
//       suffix, count or value, a line with bytes other than printable ASCII, or without
//       its CR at the end (a datagram or line carries exactly one request)
//   E4  a write to AT (read-only)
//
// Control commands (the words after "set <id>" or "mem <id>", see engine.h):
//   error <XY> [once | times <k>]   answer "<XY>" CR LF (two printable characters, E1 for
//                                   example) instead of carrying the request out
//   short [<n>] [once | times <k>]  answers lose the last <n> characters (default 1)
//                                   before their CR LF
//   nolf [once | times <k>]         answers end with CR alone
//   flood [<n>] [once | times <k>]  answers are <n> characters (default 5000) of digits
//                                   and spaces without any line end
//   clear (or none)                 no protocol fault; memory is kept
//   faults                          -> ok <fault in force as set, or none> [times <k>]
//   fired                           -> ok <count> <fault>...: each protocol fault as it
//                                      fired, in order ("error_E1", "short_1", "nolf",
//                                      "flood_5000"); the latest 4096
//   fired clear                     empties that record
// Only one protocol fault is in force: setting one replaces the other. Without a limit it
// holds until "clear". It acts on every answer, CC and CF included.
//   write <device> <address> <value>...     16-bit values in the request's units: relays
//                                           16 relays a value, T/C/CTH/CTC the current
//                                           values, TC/CC current, TS/CS set values; AT
//                                           can be written here
//   read <device> <address> <count>         -> ok <value>...   (decimal)
//   writebits <device> <address> <0|1>...   relays, or the contacts of T/C/CTH/CTC
//   readbits <device> <address> <count>     -> ok <0|1>...
//   record <device> <number> <contact> <current> <set>   one T/C/CTH/CTC record
//   record <device> <number>                -> ok <contact> <current> <set>
//   zero                                    every device back to zero
// <device> is the bare mnemonic (any case), <address> in its notation (R 1015, B 1F0);
// values and counts are decimal or 0x-prefixed hexadecimal.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "common/engine.h"
#include "kv/kv_devices.h"
#include "kv/kv_memory.h"

namespace sim {

class KvEngine : public Engine {
public:
    std::size_t requestLength(const std::uint8_t* data, std::size_t n) override;
    std::vector<std::uint8_t> answer(const std::uint8_t* request, std::size_t n) override;
    std::string control(const std::vector<std::string>& words) override;

    kv::Memory& memory() { return memory_; }

    // Entries the fired record keeps: a long run must not grow the simulator without end.
    static constexpr std::size_t kFiredKept = 4096;

private:
    enum class Form { Bits, Hex, Unsigned, Double };
    struct Target {
        const kv::Device* device = nullptr;
        std::uint32_t index = 0;  // relays: bit index; others: position in the device
        Form form = Form::Unsigned;
    };
    struct ProtocolFault {
        enum class Kind { None, Error, Short, NoLf, Flood };
        Kind kind = Kind::None;
        std::string code;     // Error: the two characters
        std::uint32_t n = 0;  // Short: characters dropped; Flood: characters sent
        int left = -1;        // answers still to be hit; -1: until cleared
    };

    // The answer text of one request line without its CR, before CR LF is added.
    std::string serve(const std::string& line);
    std::string readValues(const std::vector<std::string>& words);
    std::string writeValues(const std::string& device, const std::string& count,
                            const std::vector<std::string>& values);
    // Parses "<mnemonic><address>[.<suffix>]"; "" when good, else the error answer.
    std::string parseTarget(const std::string& word, Target& out) const;
    // Parses a count for the target and checks the run fits the device; "" when good.
    std::string checkRun(const Target& t, const std::string& word, std::uint32_t& count) const;
    // Device positions one value of the target takes.
    static std::uint32_t unit(const Target& t);
    std::string formatValue(const Target& t, std::uint32_t at) const;
    static bool parseValue(Form form, const std::string& word, std::uint32_t& out);
    void storeValue(const Target& t, std::uint32_t at, std::uint32_t value);

    // The answer bytes of the text: CR LF added, or, when the fault in force fires, the
    // fault's form of it; a fired fault is recorded and one answer of its limit used up.
    std::vector<std::uint8_t> finish(std::string text, bool fires);

    std::string controlFault(const std::vector<std::string>& words);
    std::string controlMemory(const std::vector<std::string>& words);

    kv::Memory memory_;
    ProtocolFault fault_;
    std::deque<std::string> fired_;  // the latest kFiredKept faults
};

std::unique_ptr<Engine> makeKvEngine();

}  // namespace sim
