/*
 * Turns text command lines into operations on running simulator instances and carries those lines
 * over loopback TCP. One thread accepts connections and gives each its own thread, which cuts the
 * incoming bytes into lines and passes them to the one shared Controller::execute(). The
 * id-to-instance map is therefore guarded by a mutex, held for lookups and changes but released
 * before an instance is stopped. A single wake signal, polled next to the sockets, ends the accept
 * loop and the connection threads on shutdown.
 */
#include "common/control.h"

#include "common/families.h"
#include "common/text.h"

namespace sim {

namespace {

// Limit in bytes (1048576) on the unterminated text a connection may accumulate while its newline
// is awaited.
constexpr std::size_t kMaxLine = 1 << 20;

// Keeps a described fault to one word, since replies separate their items by spaces: "late 800"
// becomes "late_800".
std::string faultWord(const std::string& described) {
    std::string out = described;
    for (char& c : out) {
        if (c == ' ') c = '_';
    }
    return out;
}

}  // namespace

Controller::~Controller() {
    closeAll();
}

// Swaps the map out under the lock and stops the instances after releasing it, so other commands
// are not held up meanwhile. A second call finds an empty map and does nothing.
void Controller::closeAll() {
    std::map<int, std::shared_ptr<Instance>> gone;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        gone.swap(instances_);
    }
    for (auto& [id, inst] : gone) inst->stop();
}

// Returns a shared reference, not a bare pointer: another connection may close the same id while
// the caller is still using the instance. On failure the result is null and `error` holds the
// complete reply, "error" prefix included.
std::shared_ptr<Instance> Controller::find(const std::string& idWord, std::string& error) {
    std::uint32_t id = 0;
    if (!parseDecimal(idWord, id)) {
        error = "error bad instance id '" + idWord + "'";
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = instances_.find(static_cast<int>(id));
    if (it == instances_.end()) {
        error = "error no instance " + idWord;
        return nullptr;
    }
    return it->second;
}

std::string Controller::execute(const std::string& line) {
    std::vector<std::string> w = splitWords(line);
    if (w.empty()) return "error empty command";
    const std::string& cmd = w[0];

    if (cmd == "ping" || cmd == "families" || cmd == "list" || cmd == "quit") {
        if (w.size() != 1) return "error " + cmd + " takes no arguments";
        if (cmd == "ping") return "ok pong";
        if (cmd == "families") return "ok " + familyNames();
        if (cmd == "quit") return "ok";
        std::lock_guard<std::mutex> lock(mutex_);
        std::string out = "ok";
        for (const auto& [id, inst] : instances_) out += " " + std::to_string(id);
        return out;
    }

    if (cmd == "new") {
        // new <family> <options...> <udp|tcp> [port]  |  new <family> <options...> pty [link
        // <path>]
        std::size_t t = 0;
        // The search starts behind the family word, so a match has index 2 or more and t == 0 can
        // mean "no transport". For "new mc 3e binary tcp 5000", t is 4, the options are "3e" and
        // "binary", and 5000 is the port.
        for (std::size_t i = 2; i < w.size(); ++i) {
            if (w[i] == "udp" || w[i] == "tcp" || w[i] == "pty") {
                t = i;
                break;
            }
        }
        if (w.size() < 2) return "error new needs a family";
        if (t == 0) return "error new needs a transport (udp, tcp or pty)";
        TransportKind kind = w[t] == "udp"   ? TransportKind::Udp
                             : w[t] == "tcp" ? TransportKind::Tcp
                                             : TransportKind::Pty;
        std::uint32_t port = 0;
        std::string link;
        if (kind == TransportKind::Pty) {
            // After "pty" either nothing or exactly "link <path>" may follow. "pty link" has t + 2
            // words and fails for the missing path; a word after the path is caught by the next
            // test.
            if (w.size() > t + 1 && (w[t + 1] != "link" || w.size() < t + 3)) {
                return w[t + 1] == "link" ? "error link needs a path"
                                          : "error unexpected '" + w[t + 1] + "'";
            }
            if (w.size() > t + 3) return "error unexpected '" + w[t + 3] + "'";
            if (w.size() == t + 3) link = w[t + 2];
        } else {
            if (w.size() > t + 2) return "error unexpected '" + w[t + 2] + "'";
            if (w.size() == t + 2 && (!parseDecimal(w[t + 1], port) || port > 65535)) {
                return "error bad port '" + w[t + 1] + "'";
            }
        }
        std::vector<std::string> options(w.begin() + 2, w.begin() + static_cast<long>(t));
        std::string error;
        auto engine = makeFamilyEngine(w[1], options, kind, error);
        if (!engine) return "error " + error;
        auto inst =
            kind == TransportKind::Pty
                ? Instance::startPty(std::move(engine), link, error)
                : Instance::start(std::move(engine), kind, static_cast<std::uint16_t>(port), error);
        if (!inst) return "error " + error;
        // Locked only once the instance runs, so a slow start does not block other connections and
        // a failed "new" uses up no id.
        std::lock_guard<std::mutex> lock(mutex_);
        int id = nextId_++;
        // Must be read before `inst` is moved into the map below.
        std::string where =
            kind == TransportKind::Pty ? inst->ptyPath() : std::to_string(inst->port());
        instances_[id] = std::shared_ptr<Instance>(std::move(inst));
        return "ok " + std::to_string(id) + " " + where;
    }

    static const char* const kInstanceCommands[] = {"fault",  "set",   "mem",   "frames", "answers",
                                                    "faults", "clear", "close", "record"};
    // Tested before the id, so a mistyped command is reported as unknown rather than as lacking an
    // id.
    bool known = false;
    for (const char* c : kInstanceCommands) known = known || cmd == c;
    if (!known) return "error unknown command '" + cmd + "'";
    if (w.size() < 2) return "error " + cmd + " needs an instance id";
    std::string error;
    auto inst = find(w[1], error);
    if (!inst) return error;

    if (cmd == "fault") {
        if (w.size() == 2) return "ok " + describeFault(inst->fault());
        Fault fault;
        // Parsing begins at word 2, behind the command and id. An empty result means success;
        // otherwise the instance keeps its present fault.
        std::string why = parseFault(w, 2, fault);
        if (!why.empty()) return "error " + why;
        inst->setFault(fault);
        return "ok";
    }
    if (cmd == "set" || cmd == "mem") {
        if (w.size() < 3) return "error " + cmd + " needs a command for the engine";
        std::vector<std::string> words(w.begin() + 2, w.end());
        std::string reply = inst->control(words);
        // Holds engines to the reply format: "ok" alone, "ok " with results, or text starting with
        // "error". Something like "okay" matches none of these and is wrapped in an error line.
        if (reply != "ok" && reply.rfind("ok ", 0) != 0 && reply.rfind("error", 0) != 0) {
            return "error engine gave '" + reply + "'";
        }
        return reply;
    }
    if (cmd == "record") {
        if (w.size() == 2) {
            return "ok " + std::to_string(inst->seen()) + " " +
                   std::to_string(inst->exchanges().size()) + " " +
                   std::to_string(inst->recordLimit());
        }
        std::uint32_t limit = 0;
        if (w[2] != "limit") return "error unexpected '" + w[2] + "'";
        // The word count is tested first because w[3] exists only when there are four words.
        if (w.size() != 4 || !parseDecimal(w[3], limit) || limit < 1 ||
            limit > Instance::kMaxRecordLimit) {
            return "error record limit needs a count from 1 to " +
                   std::to_string(Instance::kMaxRecordLimit);
        }
        inst->setRecordLimit(limit);
        return "ok";
    }
    if (w.size() != 2) return "error " + cmd + " takes only the instance id";
    if (cmd == "frames") {
        auto frames = inst->frames();
        std::string out = "ok " + std::to_string(frames.size());
        for (const auto& f : frames) out += " " + toHex(f);
        return out;
    }
    if (cmd == "answers" || cmd == "faults") {
        auto record = inst->exchanges();
        std::string out = "ok " + std::to_string(record.size());
        for (const auto& e : record) {
            // The order matters: an exchange still under way must show "?" before `answered` is
            // consulted, or it could be listed as "-".
            if (cmd == "faults") {
                out += " " + faultWord(e.fault);
            } else if (!e.done) {
                out += " ?";
            } else if (!e.answered) {
                out += " -";
            } else {
                out += " " + toHex(e.sent);
            }
        }
        return out;
    }
    if (cmd == "clear") {
        inst->clearRecord();
        return "ok";
    }
    // close
    {
        // Removing the entry first hides the id from new commands; `inst` keeps the object alive
        // for stop(), which runs outside the lock.
        std::lock_guard<std::mutex> lock(mutex_);
        instances_.erase(static_cast<int>(std::stoul(w[1])));
    }
    inst->stop();
    return "ok";
}

ControlServer::~ControlServer() {
    stop();
}

// The wake object must be open before the thread starts, since acceptLoop() polls it at once. If
// opening it fails, the listening socket stays open until stop() closes it.
bool ControlServer::start(std::uint16_t port, std::string& error) {
    listen_ = os::openLoopback(false, port, port_, error);
    if (listen_ == os::kNoHandle) {
        error = "control port: " + error;
        return false;
    }
    if (!wake_.open(error)) return false;
    acceptThread_ = std::thread([this] { acceptLoop(); });
    return true;
}

// The order is essential: joining the accept thread first ensures no connection is added after the
// swap, and the listening socket and wake object are closed only when no thread polls them.
// `stopping_` is never reset, so later calls, such as the destructor's, return at once and an
// object serves for one run.
void ControlServer::stop() {
    if (stopping_.exchange(true)) return;
    wake_.signal();
    if (acceptThread_.joinable()) acceptThread_.join();
    std::vector<Connection> connections;
    {
        std::lock_guard<std::mutex> lock(connectionsMutex_);
        connections.swap(connections_);
    }
    for (auto& c : connections) {
        if (c.thread.joinable()) c.thread.join();
    }
    os::closeHandle(listen_);
    listen_ = os::kNoHandle;
    wake_.close();
}

void ControlServer::acceptLoop() {
    for (;;) {
        os::Watch w[2] = {wake_.watch(), os::readWatch(listen_)};
        if (!os::poll(w, 2, -1)) return;
        if (os::Wake::woke(w[0])) return;
        if (!w[1].readable) continue;
        os::Handle fd = os::acceptConnection(listen_, false);
        if (fd == os::kNoHandle) continue;
        // A client that stops reading must not hold a reply thread (and stop()) forever.
        os::setSendLimit(fd, 5000);
        std::lock_guard<std::mutex> lock(connectionsMutex_);
        // Join the threads of connections that have ended, so they do not pile up.
        for (auto it = connections_.begin(); it != connections_.end();) {
            if (it->finished->load()) {
                it->thread.join();
                it = connections_.erase(it);
            } else {
                ++it;
            }
        }
        // Held by shared pointer because Connection entries move when the vector grows or shrinks,
        // while the thread keeps a reference to the flag.
        auto finished = std::make_shared<std::atomic<bool>>(false);
        Connection c;
        c.fd = fd;
        c.finished = finished;
        c.thread = std::thread([this, fd, finished] { serveConnection(fd, *finished); });
        connections_.push_back(std::move(c));
    }
}

// `pending` carries incomplete lines between reads: after "pi" and then "ng\nli", "ping" is
// executed and "li" waits for more. Several lines in one read are answered in order.
void ControlServer::serveConnection(os::Handle fd, std::atomic<bool>& finished) {
    std::string pending;
    char buffer[4096];
    bool open = true;
    while (open) {
        os::Watch w[2] = {wake_.watch(), os::readWatch(fd)};
        if (!os::poll(w, 2, -1)) break;
        if (os::Wake::woke(w[0])) break;
        // A hangup also goes on to the read, whose result of zero or less ends the loop.
        if (!w[1].readable && !w[1].hangup) continue;
        long r = os::receive(fd, buffer, sizeof buffer, true);
        if (r <= 0) break;
        pending.append(buffer, static_cast<std::size_t>(r));
        std::size_t nl;
        while (open && (nl = pending.find('\n')) != std::string::npos) {
            std::string line = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            std::string reply = controller_.execute(line) + "\n";
            std::size_t done = 0;
            // One transmit may take only part of a long reply, so the rest is sent from where it
            // stopped.
            while (done < reply.size()) {
                long s = os::transmit(fd, reply.data() + done, reply.size() - done, true);
                if (s <= 0) {
                    open = false;
                    break;
                }
                done += static_cast<std::size_t>(s);
            }
            // Only a lone "quit" closes the connection; "quit now" gets an error reply and the
            // session goes on.
            if (splitWords(line) == std::vector<std::string>{"quit"}) open = false;
        }
        // Complete lines are already removed here, so only an unfinished one counts towards the
        // limit.
        if (pending.size() > kMaxLine) {
            const char tooLong[] = "error line too long\n";
            os::transmit(fd, tooLong, sizeof tooLong - 1, true);
            break;
        }
    }
    os::closeHandle(fd);
    // Set last, so that when the accept loop sees the flag, its join() has almost nothing left to
    // wait for.
    finished.store(true);
}

}  // namespace sim
