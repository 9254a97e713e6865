// The control protocol of plcwire-sim: tests in other processes (native, or Windows
// programs under Wine) create simulator instances, inject faults, read and write device
// memory and read the request record over a TCP connection to 127.0.0.1.
//
// Lines are ASCII, ended by "\n" (a "\r" before it is ignored); words are separated by
// spaces. Every line gets exactly one reply line: "ok" with results, or "error <reason>".
// Unknown commands, unknown options and surplus words are errors; nothing is ignored.
//
//   ping                                  -> ok pong
//   families                              -> ok mc fins     (the families of this build)
//   new <family> <options...> <udp|tcp> [port]
//                                         -> ok <id> <port>
//        mc:   new mc <1e|3e|4e> <ascii|binary> <udp|tcp> [port]
//        fins: new fins <udp|tcp> [port]  (TCP carries the FINS/TCP framing)
//        hostlink: new hostlink [unit <0..31>] <udp|tcp> [port]  (Host Link text frames;
//              unit 0 by default; a TCP stream is cut at CR as a serial line would be)
//        fa3:  new fa3 <ascii|binary> <udp|tcp> [port]
//        kv:   new kv <udp|tcp> [port]    (upper-link lines, the same on every transport)
//        mc-serial: new mc-serial <1c|2c|3c|4c> <format 1..5> [nosum] <transport> [port]
//              (format 5 is binary and 4c only; nosum: frames without sum check)
//        kv-mc: new kv-mc <3e|4e> <ascii|binary> <transport> [port]
//               new kv-mc 1c <1|4> [nosum] <transport> [port]
//              (a KV controller through MC frames, usually 1c on a pty; sim/mc/kv_mc.h)
//        The port defaults to 0: any free port; the reply gives the real one.
//   new <family> <options...> pty [link <path>]
//                                         -> ok <id> <slave path>
//        A serial controller on a pseudo-terminal: the host opens the slave path as its
//        COM port (PLCWIRE_COM<n>=<slave path>). With "link <path>", a symbolic link at
//        <path> points at the slave (an existing link is replaced; anything else there is
//        an error) and is removed when the instance closes, e.g. "link $DIR/com20" for a
//        Wine prefix whose COM20 is wired to $DIR/com20 (scripts/wine-com.sh).
//        The options are the family's, as for udp and tcp. Windows has no
//        pseudo-terminals: there the reply is an error line saying so.
//   list                                  -> ok <id>...
//   fault <id>                            -> ok <fault> [times <k>]
//        The fault in force ("none"), with the answers it still has to hit when limited.
//   fault <id> <fault> [once | times <k>] -> ok
//        <fault>: none | silent | late <ms> | split <firstBytes> <pauseMs> | extra <n>
//                 | truncate <n> | garbage <n> | dribble <ms>   (see server.h)
//        The same faults act on every transport, pty included.
//   set <id> <words...>                   -> the engine's reply (protocol faults, settings)
//   mem <id> <words...>                   -> the engine's reply (device memory)
//        Both hand the engine the words after the id (engine.h); the two names only say
//        what a test means: "set 3 endcode C059", "mem 3 write D 100 1 2 3". The words of
//        each family are listed in sim/mc/mc_engine.h, sim/mc/mc_serial_engine.h,
//        sim/mc/kv_mc.h (KV device names in "mem", e.g. "mem 3 write DM 100 1 2"),
//        sim/fins/fins_engine.h, sim/fins/hostlink_engine.h, sim/fa3/fa3_engine.h and
//        sim/kv/kv_engine.h.
//   frames <id>                           -> ok <count> <hex>...
//        The requests received since the start or the last clear, in order, each as
//        upper-case hexadecimal without separators; only the latest ones when there were
//        more than the record's limit (see record).
//   answers <id>                          -> ok <count> <answer>...
//        For each recorded request what went back: its bytes in hexadecimal, "-" when
//        nothing was sent, "?" while a late or split answer is still under way.
//   faults <id>                           -> ok <count> <fault>...
//        For each recorded request the transport fault applied, with spaces as "_"
//        ("none", "late_800", "split_5_200").
//   clear <id>                            -> ok             (empties the record, count 0)
//   record <id>                           -> ok <seen> <kept> <limit>
//        The requests seen since the start or the last clear, how many of the latest the
//        record holds (what frames, answers and faults list), and how many it may hold.
//   record <id> limit <n>                 -> ok
//        Keeps the latest <n> requests (1 to 1000000; 4096 at the start), dropping the
//        oldest beyond it at once.
//   close <id>                            -> ok             (stops the instance; a pty
//                                                              and its link go away)
//   quit                                  -> ok, then the connection is closed
//
// <id> is the decimal number from "new"; ids are never reused within one run.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/os.h"
#include "common/server.h"

namespace sim {

// The command interpreter, without sockets; shared by every control connection.
class Controller {
public:
    Controller() = default;
    ~Controller();
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    // One command line to its reply line (without "\n").
    std::string execute(const std::string& line);

    // Closes every instance.
    void closeAll();

private:
    std::shared_ptr<Instance> find(const std::string& idWord, std::string& error);

    std::mutex mutex_;
    std::map<int, std::shared_ptr<Instance>> instances_;
    int nextId_ = 1;
};

// Serves the control protocol on 127.0.0.1:<port>, several connections at a time.
class ControlServer {
public:
    explicit ControlServer(Controller& controller) : controller_(controller) {}
    ~ControlServer();
    ControlServer(const ControlServer&) = delete;
    ControlServer& operator=(const ControlServer&) = delete;

    // Binds and starts accepting. False with `error` set when the port cannot be had.
    bool start(std::uint16_t port, std::string& error);
    std::uint16_t port() const { return port_; }
    // Stops accepting, closes every control connection and waits for their threads.
    void stop();

private:
    void acceptLoop();
    void serveConnection(os::Handle fd, std::atomic<bool>& finished);

    Controller& controller_;
    os::Handle listen_ = os::kNoHandle;
    os::Wake wake_;  // signalled by stop()
    std::uint16_t port_ = 0;
    std::thread acceptThread_;
    struct Connection {
        std::thread thread;
        os::Handle fd;
        std::shared_ptr<std::atomic<bool>> finished;
    };
    std::mutex connectionsMutex_;
    std::vector<Connection> connections_;
    std::atomic<bool> stopping_{false};
};

}  // namespace sim
