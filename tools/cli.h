// The plcwire command-line tool: shared pieces of its commands.
//
// The tool talks to controllers only through the library's exports (plcwire.h). Options
// become settings of one channel, a command becomes one or a few operations on it, and
// every result is printed as a table (default) or as JSON (--json).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plcwire.h"

#define CLI_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))

namespace cli {

// Exit statuses of the tool.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;  // an operation returned a failure
constexpr int kExitUsage = 2;   // the command line is wrong

// ---- text helpers ----
std::string format(const char* fmt, ...) CLI_PRINTF(1, 2);
// A JSON string literal of `text`, quotes included.
std::string jsonString(const std::string& text);
// Strict integer parsing: decimal with an optional sign, or hexadecimal after 0x.
bool parseInteger(const std::string& word, long long& out);
// A 16-bit value: -32768..65535 in decimal, 0x0..0xFFFF, or 0b followed by up to 16 digits.
bool parseValue(const std::string& word, std::uint16_t& out);

// ---- result codes ----
// Name and plain-words sentence of a result code; a controller's own code (not a library
// code) has the name "controller end code 0x...." and an empty sentence.
struct ResultText {
    std::string name;
    std::string sentence;
    bool controller = false;
};
ResultText resultText(std::uint32_t code);

// ---- device notation ----
// Which device names a channel understands: the MC table for vendor 0, the FINS areas for
// vendor 1, the KV table for vendor 2, the FA-M3 devices for vendor 3, and only the numeric
// TYPE:ADDRESS form for families without a table here. KV controllers reached through MC
// frames (vendor 2 with protocol 1, 2, 12 or 13) take the KV names those drivers offer,
// numbered as their MC devices are.
enum class Notation { Mc, Fins, Kv, Fa3, NumericOnly, KvMcEthernet, KvMcSerial };
Notation notationFor(std::int32_t vendor);
Notation notationFor(std::int32_t vendor, std::int32_t protocol);
const char* notationName(Notation n);

struct Device {
    std::int32_t type = 0;
    std::int32_t address = 0;
    std::int32_t bit = 0;
    bool hasBit = false;  // the text carried a bit number (".N")
};

// Parses one device. MC: D100, X1F (hexadecimal where the device is numbered so), M0,
// ZR12345, D100.F (bit F of a word). FINS: D100/DM100, CIO10, W3, H5, A20, T5/TIM5,
// C5/CNT5, EM100 (current bank), E0_100 .. E18_100 (bank in hexadecimal) for word areas;
// a ".N" suffix (N 0..15) names the bit area twin at that word with bit N: CIO10.03.
// FA-M3: X201, Y201, M35 (bit devices, decimal numbers), D100, TS5, D100.3 (bit 3 of a word).
// Always: TYPE:ADDRESS[.BIT] with the library's numeric device type.
// On failure `error` says what is wrong and lists the valid names.
bool parseDevice(Notation n, const std::string& text, Device& out, std::string& error);

// The device table's kind of a type: a bit device (MC and FA-M3: each value is a word of 16
// bit devices; FINS: each value is one bit).
bool isBitType(Notation n, std::int32_t type);
// The name of (type, address) in the family's notation, "TYPE:ADDRESS" when it has none;
// `bit` >= 0 adds the bit of a FINS bit area or of an MC word.
std::string deviceName(Notation n, std::int32_t type, std::int32_t address, int bit = -1);
// The name of value `index` of a block transfer that starts at `start`.
std::string blockValueName(Notation n, const Device& start, int index);

// The FA-M3 pieces of the above (tools/fa3_devices.cpp).
bool parseFa3Device(const std::string& text, Device& out, std::string& error);
bool fa3IsBitType(std::int32_t type);
std::string fa3DeviceName(std::int32_t type, std::int32_t address, int bit);
// KV names (kv_devices.cpp): DM100, R1000 (channel 10, bit 00), B1F0, MR100, DM100.H (the
// word), DM100.F (bit F of a word); types sharing a mnemonic with a lower one as TYPE:ADDRESS.
bool parseKvDevice(const std::string& text, Device& out, std::string& error);
bool kvIsBitType(std::int32_t type);
std::string kvDeviceName(std::int32_t type, std::int32_t address, int bit = -1);
std::string kvBlockValueName(const Device& start, int index);
// KV names through MC (kv_mc_devices.cpp): DM100, EM100, R1F0, MR5, CR10, ZF7, DM100.F.
bool parseKvMcDevice(Notation n, const std::string& text, Device& out, std::string& error);
bool kvMcIsBitType(std::int32_t type);
std::string kvMcDeviceName(Notation n, std::int32_t type, std::int32_t address, int bit);

// ---- options and the channel ----
// How read and write show and take values: 16-bit words (unsigned, or signed with
// --signed), 32-bit integers or floats in two words (low word at the lower address), or
// text of a number of characters, two per word.
enum class ValueFormat { Word, Signed, Dword, Float, String };

struct Options {
    int channel = 0;
    bool json = false;
    bool verbose = false;
    int intervalMs = 1000;
    long long rounds = -1;  // watch: reads before stopping; -1 until interrupted
    ValueFormat format = ValueFormat::Word;
    int stringLength = 0;  // --string N: characters
};

// Parses the options of argv into settings of the channel (applied with the setters at
// once) and the tool's own options; the remaining words are the command and its arguments.
// Returns false with `error` set on bad usage.
bool parseOptions(int argc, char** argv, Options& options, std::vector<std::string>& words,
                  std::string& error);

// "127.0.0.1:5000/udp", "COM3 (PLCWIRE_COM3 or /dev/ttyS2)" and the like.
std::string peerText(int channel);
std::string vendorName(std::int32_t vendor);
std::string protocolName(std::int32_t protocol);

// A failure line: "<what>: <NAME> (0x........): <sentence>". `operation` is false for a
// failed open, which the library does not time.
std::string failureLine(int channel, const std::string& what, std::uint32_t code,
                        bool operation = true);

// The meaning of a controller's own end or error code in its family, or "" when this tool
// does not know the code.
std::string endCodeMeaning(std::int32_t vendor, std::uint32_t code);

// Turns on JSON for the usage errors of the commands: with --json a usage error also
// prints {"ok":false,"error":"usage","message":...} on standard output.
void setJsonUsage(bool on);
// Prints a usage error (and its JSON object when on); returns kExitUsage.
int usageError(const std::string& message);

// Warnings about options that the library would silently ignore: a --bind that is neither
// a local adapter nor a local address, and a --log whose folder cannot be written.
void warnAboutOptions(int channel, bool bindGiven, bool logGiven);

// ---- output ----
void printLine(const char* fmt, ...) CLI_PRINTF(1, 2);
void printError(const char* fmt, ...) CLI_PRINTF(1, 2);

// ---- commands ----
int runCommand(const Options& options, const std::vector<std::string>& words);
int runDemo(const Options& options);
void printUsage();

}  // namespace cli
