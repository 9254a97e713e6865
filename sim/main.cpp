// plcwire-sim: controller simulators on loopback ports.
//
//   plcwire-sim --control <port>
//       Serves the control protocol (common/control.h) on 127.0.0.1:<port> (0: any free
//       port), prints "ready control=<port>" and runs until SIGINT or SIGTERM.
//   plcwire-sim --family <name> [family flags] (--udp | --tcp) [--port <port>]
//               [--seed <file>] [--verbose]
//       Serves one simulator, prints "ready port=<port>" and runs until SIGINT or SIGTERM.
//   plcwire-sim --family <name> [family flags] --pty [--com <n>] [--link <path>]
//               [--seed <file>] [--verbose]
//       Serves one serial controller on a new pseudo-terminal and prints
//       "ready pty=<slave path>", followed by " PLCWIRE_COM<n>=<slave path>" with --com:
//       the setting under which the library opens the slave as COM port n (1 to 256).
//       --link <path> makes a symbolic link there to the slave while the simulator runs.
//       mc flags: --frame <1e|3e|4e> --code <ascii|binary>; mc-serial flags: --frame
//       <1c|2c|3c|4c> --format <1..5> [--nosum]; kv-mc flags: --frame <3e|4e> --code
//       <ascii|binary>, or --frame 1c --format <1|4> [--nosum]; fa3 flags: --code <ascii|binary>;
//       hostlink flags: [--unit <0..31>]. --seed feeds each line
//       "DEVICE ADDRESS VALUE..." of the file to the engine as a memory write ("#" starts
//       a comment line). --verbose prints one line per request served:
//       "request <hex> answer <hex or -> fault <transport fault>".
//   --exit-with-parent (with either mode) stops the simulator when the process that
//       started it ends, even by SIGKILL, so a killed test harness leaves no simulator
//       behind.
// Unknown or misplaced flags end the program with status 2.
//
// The Windows build (plcwire-sim.exe) takes the same flags and serves every family over
// --udp and --tcp, and the control protocol; Windows has no pseudo-terminals, so --pty
// (and "new ... pty" on the control port) ends with an error there. It stops on Ctrl+C,
// Ctrl+Break or when its console closes; --exit-with-parent watches a Windows parent.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/control.h"
#include "common/families.h"
#include "common/os.h"
#include "common/server.h"
#include "common/text.h"

namespace {

const char kUsage[] =
    "usage: plcwire-sim --control <port>\n"
    "       plcwire-sim --family <name> [--frame <1e|3e|4e|1c|2c|3c|4c>] [--code <ascii|binary>]\n"
    "                   [--format <1..5>] [--nosum] [--unit <0..31>]\n"
    "                   (--udp | --tcp) [--port <port>] [--seed <file>] [--verbose]\n"
    "       plcwire-sim --family <name> [family flags]\n"
    "                   --pty [--com <n>] [--link <path>] [--seed <file>] [--verbose]\n"
    "       each with --exit-with-parent\n";

int usageError(const std::string& message) {
    std::fprintf(stderr, "plcwire-sim: %s\n%s%s", message.c_str(), kUsage, sim::os::usageNote());
    return 2;
}

bool parsePort(const char* text, std::uint16_t& out) {
    std::uint32_t v = 0;
    if (!sim::parseDecimal(text, v) || v > 65535) return false;
    out = static_cast<std::uint16_t>(v);
    return true;
}

bool seedMemory(sim::Instance& inst, const std::string& path, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read seed file '" + path + "'";
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::vector<std::string> words = sim::splitWords(line);
        if (words.empty() || words[0][0] == '#') continue;
        if (words.size() < 3) {
            error = path + ":" + std::to_string(number) + ": needs DEVICE ADDRESS VALUE...";
            return false;
        }
        words.insert(words.begin(), "write");
        std::string reply = inst.control(words);
        if (reply.rfind("ok", 0) != 0) {
            error = path + ":" + std::to_string(number) + ": " + reply;
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    sim::os::beginProgram();
    bool control = false, udp = false, tcp = false, verbose = false, portGiven = false;
    bool exitWithParent = false, pty = false;
    std::uint16_t port = 0;
    std::uint32_t com = 0;
    std::string family, frame, code, seed, link, format, unit;
    bool nosum = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            std::fputs(sim::os::usageNote(), stdout);
            return 0;
        } else if (a == "--version") {
            std::printf("plcwire-sim %s\n", PLCWIRE_SIM_VERSION);
            return 0;
        } else if (a == "--control") {
            if (!value(v) || !parsePort(v.c_str(), port))
                return usageError("--control needs a port");
            control = true;
        } else if (a == "--port") {
            if (!value(v) || !parsePort(v.c_str(), port)) return usageError("--port needs a port");
            portGiven = true;
        } else if (a == "--family") {
            if (!value(family)) return usageError("--family needs a name");
        } else if (a == "--frame") {
            if (!value(frame)) return usageError("--frame needs 1e, 3e or 4e");
        } else if (a == "--code") {
            if (!value(code)) return usageError("--code needs ascii or binary");
        } else if (a == "--format") {
            if (!value(format)) return usageError("--format needs 1 to 5");
        } else if (a == "--nosum") {
            nosum = true;
        } else if (a == "--unit") {
            if (!value(unit)) return usageError("--unit needs a unit number");
        } else if (a == "--seed") {
            if (!value(seed)) return usageError("--seed needs a file");
        } else if (a == "--udp") {
            udp = true;
        } else if (a == "--tcp") {
            tcp = true;
        } else if (a == "--pty") {
            pty = true;
        } else if (a == "--com") {
            if (!value(v) || !sim::parseDecimal(v, com) || com < 1 || com > 256) {
                return usageError("--com needs a port number from 1 to 256");
            }
        } else if (a == "--link") {
            if (!value(link) || link.empty()) return usageError("--link needs a path");
        } else if (a == "--verbose") {
            verbose = true;
        } else if (a == "--exit-with-parent") {
            exitWithParent = true;
        } else {
            return usageError("unknown flag '" + a + "'");
        }
    }

    if (exitWithParent && !sim::os::watchParent()) return 0;  // the parent has already ended

    if (control) {
        if (!family.empty() || !frame.empty() || !code.empty() || !seed.empty() || udp || tcp ||
            !format.empty() || nosum || !unit.empty() || verbose || portGiven || pty || com != 0 ||
            !link.empty()) {
            return usageError("--control takes no other flags");
        }
        sim::Controller controller;
        sim::ControlServer server(controller);
        std::string error;
        if (!server.start(port, error)) {
            std::fprintf(stderr, "plcwire-sim: %s\n", error.c_str());
            return 1;
        }
        std::printf("ready control=%u\n", static_cast<unsigned>(server.port()));
        std::fflush(stdout);
        sim::os::waitForStop();
        server.stop();
        controller.closeAll();
        return 0;
    }

    if (family.empty()) return usageError("give --control or --family");
    if (int(udp) + int(tcp) + int(pty) != 1)
        return usageError("give one of --udp, --tcp and --pty");
    if (pty && portGiven) return usageError("--port belongs to --udp and --tcp");
    if (!pty && (com != 0 || !link.empty())) return usageError("--com and --link belong to --pty");
    std::vector<std::string> options;
    if (family != "mc-serial" && family != "kv-mc" && (!format.empty() || nosum)) {
        return usageError("--format and --nosum belong to the mc-serial and kv-mc families");
    }
    if (family != "hostlink" && !unit.empty()) {
        return usageError("--unit belongs to the hostlink family");
    }
    if (family == "mc-serial") {
        if (frame.empty() || format.empty() || !code.empty()) {
            return usageError("mc-serial needs --frame and --format, and no --code");
        }
        options = {frame, format};
        if (nosum) options.push_back("nosum");
    } else if (family == "kv-mc") {
        // 3E/4E with a code, or 1C with a format: the engine checks the values.
        if (frame == "1c") {
            if (format.empty() || !code.empty())
                return usageError("kv-mc --frame 1c needs --format, and no --code");
            options = {frame, format};
            if (nosum) options.push_back("nosum");
        } else {
            if (frame.empty() || code.empty() || !format.empty() || nosum)
                return usageError("kv-mc needs --frame and --code, or --frame 1c and --format");
            options = {frame, code};
        }
    } else if (family == "hostlink") {
        if (!frame.empty() || !code.empty())
            return usageError("hostlink takes no --frame or --code");
        if (!unit.empty()) options = {"unit", unit};
    } else if (family == "mc") {
        if (frame.empty() || code.empty()) return usageError("mc needs --frame and --code");
        options = {frame, code};
    } else if (family == "fa3") {
        if (code.empty() || !frame.empty()) return usageError("fa3 needs --code and no --frame");
        options = {code};
    } else if (!frame.empty() || !code.empty()) {
        return usageError("--frame and --code belong to the mc and fa3 families");
    }
    sim::TransportKind kind = udp   ? sim::TransportKind::Udp
                              : tcp ? sim::TransportKind::Tcp
                                    : sim::TransportKind::Pty;
    std::string error;
    auto engine = sim::makeFamilyEngine(family, options, kind, error);
    if (!engine) return usageError(error);
    auto inst = pty ? sim::Instance::startPty(std::move(engine), link, error)
                    : sim::Instance::start(std::move(engine), kind, port, error);
    if (!inst) {
        std::fprintf(stderr, "plcwire-sim: %s\n", error.c_str());
        return 1;
    }
    if (!seed.empty() && !seedMemory(*inst, seed, error)) {
        std::fprintf(stderr, "plcwire-sim: %s\n", error.c_str());
        return 1;
    }
    if (verbose) {
        inst->setObserver([](const sim::Exchange& e) {
            std::printf("request %s answer %s fault %s\n", sim::toHex(e.request).c_str(),
                        e.answered ? sim::toHex(e.sent).c_str() : "-", e.fault.c_str());
            std::fflush(stdout);
        });
    }
    if (pty) {
        std::string ready = "ready pty=" + inst->ptyPath();
        if (com != 0) ready += " PLCWIRE_COM" + std::to_string(com) + "=" + inst->ptyPath();
        std::printf("%s\n", ready.c_str());
    } else {
        std::printf("ready port=%u\n", static_cast<unsigned>(inst->port()));
    }
    std::fflush(stdout);
    sim::os::waitForStop();
    inst->stop();
    return 0;
}
