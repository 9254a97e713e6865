// plcwire demo: simulated controllers in this process, reached through the library's
// exports over loopback sockets and pseudo-terminals, one short session per leg.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "cli.h"
#include "common/families.h"
#include "common/server.h"

namespace cli {

namespace {

struct Leg {
    const char* title;
    const char* family;
    std::vector<std::string> engineOptions;
    sim::TransportKind transport;
    std::int32_t vendor, protocol;
    bool ascii;
    int format = 0;  // MC serial line format; 0 for a network leg
};

const Leg kLegs[] = {
    {"MC 3E binary over UDP",
     "mc",
     {"3e", "binary"},
     sim::TransportKind::Udp,
     VENDOR_MITSUBISHI,
     PROTOCOL_MC_3E,
     false},
    {"MC 4E ASCII over TCP",
     "mc",
     {"4e", "ascii"},
     sim::TransportKind::Tcp,
     VENDOR_MITSUBISHI,
     PROTOCOL_MC_4E,
     true},
    {"FINS over UDP",
     "fins",
     {},
     sim::TransportKind::Udp,
     VENDOR_OMRON,
     PROTOCOL_FINS_ETHERNET,
     false},
    {"FINS over TCP",
     "fins",
     {},
     sim::TransportKind::Tcp,
     VENDOR_OMRON,
     PROTOCOL_FINS_ETHERNET,
     false},
    {"FINS through Host Link over a serial line (pseudo-terminal)",
     "hostlink",
     {},
     sim::TransportKind::Pty,
     VENDOR_OMRON,
     PROTOCOL_FINS_HOST_LINK,
     false},
    {"FA-M3 binary over UDP",
     "fa3",
     {"binary"},
     sim::TransportKind::Udp,
     VENDOR_YOKOGAWA,
     PROTOCOL_FA3_ETHERNET,
     false},
    {"FA-M3 ASCII over TCP",
     "fa3",
     {"ascii"},
     sim::TransportKind::Tcp,
     VENDOR_YOKOGAWA,
     PROTOCOL_FA3_ETHERNET,
     true},
    {"KV upper link over TCP",
     "kv",
     {},
     sim::TransportKind::Tcp,
     VENDOR_KEYENCE,
     PROTOCOL_KV_UPPER_LINK_ETHERNET,
     false},
    {"KV upper link over a serial line (pseudo-terminal)",
     "kv",
     {},
     sim::TransportKind::Pty,
     VENDOR_KEYENCE,
     PROTOCOL_KV_UPPER_LINK_SERIAL,
     false},
    {"MC 4C format 4 over a pseudo-terminal",
     "mc-serial",
     {"4c", "4"},
     sim::TransportKind::Pty,
     VENDOR_MITSUBISHI,
     PROTOCOL_MC_4C,
     true,
     4},
    {"MC 4C format 5 (binary) over a pseudo-terminal",
     "mc-serial",
     {"4c", "5"},
     sim::TransportKind::Pty,
     VENDOR_MITSUBISHI,
     PROTOCOL_MC_4C,
     false,
     5},
    {"KV through MC 3E ASCII over UDP",
     "kv-mc",
     {"3e", "ascii"},
     sim::TransportKind::Udp,
     VENDOR_KEYENCE,
     PROTOCOL_MC_3E,
     true},
    {"KV through MC 1C over a pseudo-terminal",
     "kv-mc",
     {"1c", "1"},
     sim::TransportKind::Pty,
     VENDOR_KEYENCE,
     PROTOCOL_KV_MC_SERIAL,
     true},
};

// The devices a leg works on: a block of three words, a bit device (or a bit of a word)
// and the word that holds it, and the simulator's name of the word area.
struct LegDevices {
    const char* words;
    const char* bit;
    const char* bitWord;
    const char* area;
};

LegDevices devicesOf(std::int32_t vendor) {
    if (vendor == VENDOR_OMRON) return {"D100", "W0.05", "W0", "D"};
    if (vendor == VENDOR_KEYENCE) return {"DM100", "MR5", "MR0", "DM"};
    // FA-M3 bit devices are numbered from 1: M6 is bit 5 of the 16 bits from M1.
    if (vendor == VENDOR_YOKOGAWA) return {"D100", "M6", "M1", "D"};
    return {"D100", "M5", "M0", "D"};
}

// The COM port a serial leg opens: its number leads to the simulator's pseudo-terminal.
constexpr int kDemoComPort = 9;

constexpr std::uint16_t kWritten[3] = {1234, 5678, 9012};
constexpr const char* kCpuName = "PLCWIRE-DEMO";
constexpr std::uint16_t kCpuCode = 0x0361;
constexpr std::uint16_t kBufferWords[4] = {0x0102, 0x0304, 0xBEEF, 0x0000};

// Serves for display and for comparison: the result, such as "1234 5678 9012", has the same form
// as the simulator's reply to a read, so the two can be compared as strings.
std::string valuesText(const std::uint16_t* values, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += format("%s%u", i ? " " : "", values[i]);
    return out;
}

// Runs one leg's steps and reports each one; counts the steps that went wrong.
class Walk {
public:
    Walk(int channel, const Leg& leg, sim::Instance& simulator, bool verbose, bool json)
        : ch_(channel),
          leg_(leg),
          sim_(simulator),
          n_(notationFor(leg.vendor, leg.protocol)),
          verbose_(verbose),
          json_(json) {}

    int run() {
        setPLCVender(ch_, leg_.vendor);
        setProtocol(ch_, leg_.protocol);
        setIsUDP(ch_, leg_.transport == sim::TransportKind::Udp ? 1 : 0);
        setIsAscii(ch_, leg_.ascii ? 1 : 0);
        setIPAddress(ch_, "127.0.0.1");
        setPortNumber(ch_, sim_.port());
        if (leg_.transport == sim::TransportKind::Pty) {
            ::setenv(format("PLCWIRE_COM%d", kDemoComPort).c_str(), sim_.ptyPath().c_str(), 1);
            setCOMPort(ch_, kDemoComPort);
            if (leg_.format > 0) setMCFormat(ch_, leg_.format);
        }
        setTimeout(ch_, 2000);
        if (!json_) printLine("== %s, channel %d to %s", leg_.title, ch_, peerText(ch_).c_str());

        std::uint32_t r = PLC_Open(ch_);
        timed_ = false;  // opening is no operation: the library times operations only
        bool opened = check("open", r, "");
        timed_ = true;
        if (!opened) return failures_;
        linkLine("CR");

        bool mc = leg_.vendor == VENDOR_MITSUBISHI;
        const LegDevices names = devicesOf(leg_.vendor);
        Device d100 = device(names.words);
        Device m5 = device(names.bit);
        Device m0 = device(names.bitWord);  // the word that holds M5 / W0.05 / MR5
        const std::string first = deviceName(n_, d100.type, d100.address);
        const std::string third = deviceName(n_, d100.type, d100.address + 2);

        // Write three words and read them back; the simulator's memory must agree.
        std::uint16_t values[3] = {0, 0, 0};
        std::int32_t done = 0;
        r = PLC_WriteDeviceBlock(ch_, d100.type, d100.address, 3, kWritten, &done);
        std::string held = simulatorWords(names.area, 100, 3);
        check("write " + first + ".." + third + " = " + valuesText(kWritten, 3), r,
              "simulator holds " + held, held == valuesText(kWritten, 3));

        r = PLC_ReadDeviceBlock(ch_, d100.type, d100.address, 3, values, &done);
        check("read " + first + ".." + third, r, valuesText(values, 3),
              done == 3 && valuesText(values, 3) == valuesText(kWritten, 3));

        // Set the bit, then invert it: the word that holds it shows bit 5 on, then off.
        std::string bitName = deviceName(n_, m5.type, m5.address, m5.bit);
        std::string wordName = deviceName(n_, m0.type, m0.address);
        std::uint16_t word = 0xFFFF;
        r = PLC_SetBitDevice(ch_, m5.type, m5.address, m5.bit);
        if (check("set " + bitName, r, "")) {
            r = PLC_ReadDeviceBlock(ch_, m0.type, m0.address, 1, &word, nullptr);
            check("  read " + wordName, r, format("0x%04X (bit 5 on)", word), word == 0x0020);
        }
        r = PLC_ReverseBitDevice(ch_, m5.type, m5.address, m5.bit);
        if (check("invert " + bitName, r, "")) {
            word = 0xFFFF;
            r = PLC_ReadDeviceBlock(ch_, m0.type, m0.address, 1, &word, nullptr);
            check("  read " + wordName, r, format("0x%04X (bit 5 off)", word), word == 0x0000);
        }

        // A random read of scattered words, out of order.
        PlcDeviceEntry list[3] = {{d100.type, d100.address + 2, 0},
                                  {d100.type, d100.address, 0},
                                  {m0.type, m0.address, 0}};
        std::uint16_t scattered[3] = {0, 0, 0};
        r = PLC_ReadDeviceRandom(ch_, list, 3, scattered, &done);
        std::uint16_t expected[3] = {kWritten[2], kWritten[0], 0};
        check("random read " + third + " " + first + " " + wordName, r, valuesText(scattered, 3),
              valuesText(scattered, 3) == valuesText(expected, 3));

        if (mc && !serial()) {
            // Buffer memory of the module at I/O 0x30, filled by the simulator.
            std::string seed = sim_.control({"bufwrite", "3", "0x20", "258", "772", "48879", "0"});
            std::uint16_t buffer[4] = {0, 0, 0, 0};
            r = PLC_ReadBuffer(ch_, -1, 3, 0x10, 4, buffer, &done);
            std::string got =
                format("0x%04X 0x%04X 0x%04X 0x%04X", buffer[0], buffer[1], buffer[2], buffer[3]);
            check("buffer read module 3, words 16..19", r, got,
                  seed.compare(0, 2, "ok") == 0 &&
                      valuesText(buffer, 4) == valuesText(kBufferWords, 4));

            sim_.control({"cpu", kCpuName, format("%04X", kCpuCode)});
            char name[16];
            std::uint16_t code = 0;
            r = PLC_GetCpuType(ch_, name, &code);
            std::string model(name, 16);
            while (!model.empty() && model.back() == ' ') model.pop_back();
            check("cpu model", r, format("%s, code 0x%04X", model.c_str(), code),
                  model == kCpuName && code == kCpuCode);
        } else {
            // FINS, FA-M3, the KV upper link, MC over a serial line and KV controllers through MC
            // offer neither buffer memory nor the CPU model.
            std::uint16_t buffer[1];
            r = PLC_ReadBuffer(ch_, -1, 0, 0, 1, buffer, &done);
            expectCode("buffer read", r, RESULT_NOT_SUPPORTED);
            r = PLC_GetCpuType(ch_, nullptr, &word);
            expectCode("cpu model", r, RESULT_NOT_SUPPORTED);
        }
        PLC_Close(ch_);
        linkLine("CQ");
        return failures_;
    }

    int steps() const { return steps_; }

private:
    bool serial() const { return leg_.transport == sim::TransportKind::Pty; }

    Device device(const char* text) {
        Device d;
        std::string error;
        parseDevice(n_, text, d, error);
        return d;
    }

    // On a serial KV leg, the link start at open and the link end at close as the
    // simulator received and answered them: "CR" -> "CC", "CQ" -> "CF".
    void linkLine(const std::string& command) {
        if (leg_.protocol != PROTOCOL_KV_UPPER_LINK_SERIAL) return;
        const std::string expected = command == "CR" ? "CC" : "CF";
        std::string answer = "(not received)";
        for (const sim::Exchange& e : sim_.exchanges()) {
            if (std::string(e.request.begin(), e.request.end()) != command + "\r") continue;
            answer = std::string(e.sent.begin(), e.sent.end());
        }
        const bool right = answer == expected + "\r\n";
        while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) {
            answer.pop_back();
        }
        ++steps_;
        report(command == "CR" ? "link start at open" : "link end at close",
               format("%s -> %s", command.c_str(), answer.c_str()), RESULT_OK, right);
        if (!right) ++failures_;
    }

    // The words of the simulator's memory, for comparing with what the library wrote.
    std::string simulatorWords(const char* area, int address, int count) {
        std::string reply =
            sim_.control({"read", area, std::to_string(address), std::to_string(count)});
        // A good reply such as "ok 1234 5678 9012" loses its first three characters. Anything else
        // is put in parentheses, which can never equal a list of numbers but still shows the
        // reason in the output.
        return reply.compare(0, 3, "ok ") == 0 ? reply.substr(3) : "(" + reply + ")";
    }

    // One line per step: what was done, what came back, and whether it was right.
    bool check(const std::string& what, std::uint32_t r, const std::string& shown,
               bool right = true) {
        ++steps_;
        bool ok = r == RESULT_OK && right;
        std::string result = r == RESULT_OK ? shown : failureLine(ch_, what, r, timed_);
        report(what, result, r, ok);
        if (!ok) ++failures_;
        return r == RESULT_OK;
    }

    void expectCode(const std::string& what, std::uint32_t r, std::uint32_t expected) {
        ++steps_;
        ResultText text = resultText(r);
        bool ok = r == expected;
        report(what, format("%s (not offered)", text.name.c_str()), r, ok);
        if (!ok) ++failures_;
    }

    // One step as a table line, or with --json as one object.
    void report(const std::string& what, const std::string& result, std::uint32_t r, bool ok) {
        if (json_) {
            printLine(
                "{\"command\":\"demo\",\"leg\":%s,\"step\":%s,\"ok\":%s,\"result\":\"0x%08X\","
                "\"shown\":%s%s}",
                jsonString(leg_.title).c_str(), jsonString(what).c_str(), ok ? "true" : "false", r,
                jsonString(result).c_str(),
                verbose_ && timed_ ? format(",\"time_ms\":%d", GetLastProcesssingTime(ch_)).c_str()
                                   : "");
            return;
        }
        printLine("  %-38s %-36s %s%s", what.c_str(), result.c_str(), ok ? "ok" : "WRONG",
                  timeText().c_str());
    }

    // The library's time of the step's last operation, with --verbose.
    std::string timeText() const {
        // Left empty for the open step, where no operation has been timed yet and the number would
        // mean nothing.
        return verbose_ && timed_ ? format("  (%d ms)", GetLastProcesssingTime(ch_)) : "";
    }

    int ch_;
    const Leg& leg_;
    sim::Instance& sim_;
    Notation n_;
    bool verbose_;
    bool json_;
    bool timed_ = true;
    int steps_ = 0;
    int failures_ = 0;
};

}  // namespace

int runDemo(const Options& options) {
    auto started = std::chrono::steady_clock::now();
    if (!options.json) {
        printLine(
            "plcwire demo: simulated controllers on 127.0.0.1 and on pseudo-terminals in this "
            "process, reached through libplcwire");
    }
    int steps = 0, failures = 0, channel = 0;
    for (const Leg& leg : kLegs) {
        std::string error;
        std::unique_ptr<sim::Engine> engine =
            sim::makeFamilyEngine(leg.family, leg.engineOptions, leg.transport, error);
        std::unique_ptr<sim::Instance> instance;
        if (engine) instance = sim::Instance::start(std::move(engine), leg.transport, 0, error);
        if (!instance) {
            if (options.json) {
                printLine(
                    "{\"command\":\"demo\",\"leg\":%s,\"step\":\"simulator\",\"ok\":false,"
                    "\"shown\":%s}",
                    jsonString(leg.title).c_str(), jsonString(error).c_str());
            } else {
                printLine("== %s: the simulator did not start: %s", leg.title, error.c_str());
            }
            ++steps;
            ++failures;
            continue;
        }
        // One channel per leg, round the eight channels: each leg closes its own.
        Walk walk(channel++ % 8, leg, *instance, options.verbose, options.json);
        failures += walk.run();
        steps += walk.steps();
        instance->stop();
        if (!options.json) printLine("%s", "");
    }
    long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now() - started)
                       .count();
    if (options.json) {
        printLine("{\"ok\":%s,\"command\":\"demo\",\"steps\":%d,\"failures\":%d,\"ms\":%lld}",
                  failures == 0 ? "true" : "false", steps, failures, ms);
        return failures == 0 ? kExitOk : kExitFailed;
    }
    if (failures == 0) {
        printLine("demo: all %d steps gave the expected values (%lld ms)", steps, ms);
        return kExitOk;
    }
    printLine("demo: %d of %d steps went wrong (%lld ms)", failures, steps, ms);
    return kExitFailed;
}

}  // namespace cli
