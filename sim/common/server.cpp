/*
 * Runs an engine on a serving thread of its own behind a UDP socket, a TCP listener or a
 * pseudo-terminal master. Request bytes go through take, which records them, asks the engine,
 * applies the transport fault and returns timed pieces; the serve loop sends these when due, and
 * finish completes the record entry and calls the observer. TCP and the pseudo-terminal share the
 * stream helpers, which cut requests from buffered input and queue the answers. Callers on other
 * threads meet the serving thread at mutex_, which guards engine, fault and record, and end it
 * through the wake handle that the loops poll.
 */
#include "common/server.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <map>

#include "common/text.h"

namespace sim {

namespace {

// A TCP connection that has buffered this much without yielding a request is not speaking
// the protocol; its bytes are recorded as one frame and the connection is dropped.
constexpr std::size_t kMaxPendingStream = 16384;
constexpr std::uint8_t kExtraByte = 0xEE;
// A stream whose answers pile up beyond this (its peer does not read) is not read from
// until they have gone: its own requests wait, nobody else's.
constexpr std::size_t kMaxQueuedAnswers = 65536;
// While no slave of a pseudo-terminal is open its master reports a hang-up at once; it is
// looked at again after this many milliseconds.
constexpr int kHangupPollMs = 20;

// One word of the fault grammar; arguments is how many numbers must follow it.
struct FaultName {
    const char* word;
    Fault::Kind kind;
    int arguments;
};

// Both parseFault and describeFault look words up here, but describeFault's own switch decides
// which numbers are printed and take's switch what a kind does, so a new kind has to be added in
// all three places.
constexpr FaultName kFaultNames[] = {
    {"none", Fault::Kind::None, 0},       {"silent", Fault::Kind::Silent, 0},
    {"late", Fault::Kind::Late, 1},       {"split", Fault::Kind::Split, 2},
    {"extra", Fault::Kind::Extra, 1},     {"truncate", Fault::Kind::Truncate, 1},
    {"garbage", Fault::Kind::Garbage, 1}, {"dribble", Fault::Kind::Dribble, 1},
};

}  // namespace

// Builds the result in a local and assigns out only at the end, so a failed parse leaves the
// caller's fault as it was. With from at "split" in "split 3 50 once", first becomes 3, pauseMs 50
// and remaining 1.
std::string parseFault(const std::vector<std::string>& words, std::size_t from, Fault& out) {
    if (from >= words.size()) return "missing fault kind";
    const FaultName* name = nullptr;
    for (const auto& f : kFaultNames) {
        if (words[from] == f.word) name = &f;
    }
    if (name == nullptr) return "unknown fault '" + words[from] + "'";
    Fault fault;
    fault.kind = name->kind;
    std::size_t i = from + 1;
    // Two slots match the largest argument count in kFaultNames; a kind with more would write past
    // the end. Slots not read stay 0.
    std::uint32_t values[2] = {0, 0};
    for (int a = 0; a < name->arguments; ++a, ++i) {
        if (i >= words.size()) return std::string("fault ") + name->word + " needs a number";
        // The same ceiling holds for milliseconds and byte counts, and keeps the later casts to
        // int in range.
        if (!parseDecimal(words[i], values[a]) || values[a] > 3600000) {
            return "bad number '" + words[i] + "'";
        }
    }
    fault.first = static_cast<int>(values[0]);
    fault.pauseMs = static_cast<int>(values[1]);
    // writeStream finishes a piece only after a transmit of more than zero bytes, so an empty
    // first piece could never leave the queue.
    if (fault.kind == Fault::Kind::Split && fault.first == 0) {
        return "split needs at least one byte in its first piece";
    }
    if (i < words.size()) {
        if (fault.kind == Fault::Kind::None) return "fault none takes no limit";
        if (words[i] == "once") {
            fault.remaining = 1;
            ++i;
        } else if (words[i] == "times") {
            std::uint32_t k = 0;
            // The bound is tested first, so words[i + 1] is read only when it exists; a bare
            // "times" gets the same message as a bad count.
            if (i + 1 >= words.size() || !parseDecimal(words[i + 1], k) || k < 1 || k > 1000000) {
                return "times needs a count of at least 1";
            }
            fault.remaining = static_cast<int>(k);
            i += 2;
        } else {
            return "unexpected '" + words[i] + "'";
        }
    }
    // Whatever follows a complete limit is refused too, as the last word of "late 5 once 7" is.
    if (i < words.size()) return "unexpected '" + words[i] + "'";
    out = fault;
    return "";
}

std::string describeFault(const Fault& fault) {
    std::string out;
    for (const auto& f : kFaultNames) {
        if (f.kind == fault.kind) out = f.word;
    }
    switch (fault.kind) {
        case Fault::Kind::Late:
        case Fault::Kind::Extra:
        case Fault::Kind::Truncate:
        case Fault::Kind::Garbage:
        case Fault::Kind::Dribble:
            out += " " + std::to_string(fault.first);
            break;
        case Fault::Kind::Split:
            out += " " + std::to_string(fault.first) + " " + std::to_string(fault.pauseMs);
            break;
        default:
            break;
    }
    // A limit of one is printed as "times 1" even if it was given as "once"; parseFault reads both
    // as remaining 1. A negative remaining means no limit and prints nothing.
    if (fault.kind != Fault::Kind::None && fault.remaining >= 0) {
        out += " times " + std::to_string(fault.remaining);
    }
    return out;
}

Instance::Instance(std::unique_ptr<Engine> engine, TransportKind kind)
    : engine_(std::move(engine)), kind_(kind) {}

// The socket is open and port_ is set before the thread starts, so the caller finds the final port
// as soon as it has the instance. On a failure after construction inst is destroyed, and its
// destructor releases what was opened through stop. For Pty the port is ignored.
std::unique_ptr<Instance> Instance::start(std::unique_ptr<Engine> engine, TransportKind kind,
                                          std::uint16_t port, std::string& error) {
    if (kind == TransportKind::Pty) return startPty(std::move(engine), "", error);
    if (!engine) {
        error = "no engine";
        return nullptr;
    }
    std::unique_ptr<Instance> inst(new Instance(std::move(engine), kind));
    inst->socket_ = os::openLoopback(kind == TransportKind::Udp, port, inst->port_, error);
    if (inst->socket_ == os::kNoHandle) return nullptr;
    if (!inst->startThread(error)) return nullptr;
    return inst;
}

std::unique_ptr<Instance> Instance::startPty(std::unique_ptr<Engine> engine,
                                             const std::string& link, std::string& error) {
    if (!engine) {
        error = "no engine";
        return nullptr;
    }
    std::unique_ptr<Instance> inst(new Instance(std::move(engine), TransportKind::Pty));
    inst->socket_ = os::openPty(inst->ptyPath_, error);
    if (inst->socket_ == os::kNoHandle) return nullptr;
    if (!link.empty()) {
        if (!os::makeLink(link, inst->ptyPath_, error)) return nullptr;
        // Set only once the link exists, so that stop does not try to remove a link this instance
        // failed to make.
        inst->link_ = link;
    }
    if (!inst->startThread(error)) return nullptr;
    return inst;
}

bool Instance::startThread(std::string& error) {
    // Must come before the thread, since each serve loop polls wake_ from its first pass.
    if (!wake_.open(error)) return false;
    thread_ = std::thread([this] {
        switch (kind_) {
            case TransportKind::Udp:
                serveUdp();
                break;
            case TransportKind::Tcp:
                serveTcp();
                break;
            case TransportKind::Pty:
                servePty();
                break;
        }
    });
    return true;
}

Instance::~Instance() {
    stop();
}

// The order matters: set the flag, wake the poll, join, and only then close the handles, which the
// serving thread uses until it ends. A later call finds no joinable thread and returns. It must
// not be called from the observer, which runs on the serving thread and would be joining itself.
void Instance::stop() {
    {
        std::lock_guard<std::mutex> lock(stopMutex_);
        if (stopping_ && !thread_.joinable()) return;
        stopping_ = true;
    }
    wake_.signal();
    if (thread_.joinable()) thread_.join();
    os::closeHandle(socket_);
    socket_ = os::kNoHandle;
    wake_.close();
    if (!link_.empty()) {
        os::removeLink(link_, ptyPath_);
        link_.clear();
    }
}

bool Instance::stopping() {
    std::lock_guard<std::mutex> lock(stopMutex_);
    return stopping_;
}

// Acts on requests taken from now on; pieces already queued keep the fault they were cut with. A
// count still running on the old fault is lost.
void Instance::setFault(const Fault& fault) {
    std::lock_guard<std::mutex> lock(mutex_);
    fault_ = fault;
}

Fault Instance::fault() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return fault_;
}

std::vector<std::vector<std::uint8_t>> Instance::frames() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::vector<std::uint8_t>> out;
    out.reserve(record_.size());
    for (const auto& e : record_) out.push_back(e.request);
    return out;
}

std::vector<Exchange> Instance::exchanges() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return {record_.begin(), record_.end()};
}

// nextNumber_ is left alone: an answer still on its way when the record is emptied then cannot
// match a newer entry in finish.
void Instance::clearRecord() {
    std::lock_guard<std::mutex> lock(mutex_);
    record_.clear();
    seen_ = 0;
}

std::uint64_t Instance::seen() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
}

std::size_t Instance::recordLimit() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return recordLimit_;
}

void Instance::setRecordLimit(std::size_t limit) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A limit of 0 becomes 1, so the newest request is kept whatever the caller asks for.
    recordLimit_ = std::clamp<std::size_t>(limit, 1, kMaxRecordLimit);
    while (record_.size() > recordLimit_) record_.pop_front();
}

// Callers draw nextNumber_ and call this under one hold of mutex_, so the numbers in record_ are
// consecutive; finish relies on that to turn a number into an index.
void Instance::keep(Exchange&& e) {
    ++seen_;
    record_.push_back(std::move(e));
    while (record_.size() > recordLimit_) record_.pop_front();
}

std::string Instance::control(const std::vector<std::string>& words) {
    std::lock_guard<std::mutex> lock(mutex_);
    return engine_->control(words);
}

// Waits for a running observer to return, so the old one is not called again once this is done.
// For the same reason an observer must not call this itself: it would wait for a mutex its own
// thread holds.
void Instance::setObserver(std::function<void(const Exchange&)> observer) {
    std::lock_guard<std::mutex> lock(observerMutex_);
    observer_ = std::move(observer);
}

std::vector<Instance::Piece> Instance::take(const std::uint8_t* data, std::size_t n,
                                            Clock::time_point now) {
    // Shared by all pieces of this answer, so the bytes sent add up in one place and outlive a
    // record entry that is dropped early.
    auto delivery = std::make_shared<Delivery>();
    std::vector<std::uint8_t> answer;
    Fault fault;
    std::vector<std::uint8_t> noise;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Exchange e;
        e.request.assign(data, data + n);
        e.fault = "none";
        e.number = nextNumber_++;
        delivery->number = e.number;
        answer = engine_->answer(data, n);
        // An empty answer neither uses up the fault nor is marked with it.
        if (!answer.empty() && fault_.kind != Fault::Kind::None) {
            fault = fault_;
            // The copy loses its limit so that the record names only what was done: "late 800",
            // not "late 800 times 2".
            fault.remaining = -1;
            // With remaining 2 the first answer leaves 1 and the second reaches 0, which resets
            // the fault to none. An unlimited fault, at -1, fails the first test and is never
            // counted down.
            if (fault_.remaining > 0 && --fault_.remaining == 0) fault_ = Fault{};
            e.fault = describeFault(fault);
        }
        delivery->fault = e.fault;
        keep(std::move(e));
        if (!answer.empty() && fault.kind == Fault::Kind::Garbage) {
            noise.resize(static_cast<std::size_t>(fault.first));
            for (auto& b : noise) {
                // xorshift: noise that differs from answer to answer, but reproducibly
                noise_ ^= noise_ << 13;
                noise_ ^= noise_ >> 17;
                noise_ ^= noise_ << 5;
                b = static_cast<std::uint8_t>(noise_ >> 24);
            }
        }
    }
    delivery->request.assign(data, data + n);

    // The pieces, each with the pause before it.
    std::vector<std::pair<std::vector<std::uint8_t>, int>> cut;
    // A request the engine does not answer is treated as silent whatever the fault, so garbage,
    // for one, adds no bytes to it.
    switch (answer.empty() ? Fault::Kind::Silent : fault.kind) {
        case Fault::Kind::None:
            cut.push_back({answer, 0});
            break;
        case Fault::Kind::Silent:
            break;
        case Fault::Kind::Late:
            cut.push_back({answer, fault.first});
            break;
        case Fault::Kind::Split: {
            // A 10 byte answer under "split 4 50" becomes 4 bytes now and 6 bytes 50 ms later. The
            // minimum keeps the cut inside the answer: with first at 12, everything goes in one
            // piece.
            auto at = answer.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(
                                           static_cast<std::size_t>(fault.first), answer.size()));
            cut.push_back({{answer.begin(), at}, 0});
            if (at != answer.end()) cut.push_back({{at, answer.end()}, fault.pauseMs});
            break;
        }
        case Fault::Kind::Extra:
            answer.insert(answer.end(), static_cast<std::size_t>(fault.first), kExtraByte);
            cut.push_back({answer, 0});
            break;
        case Fault::Kind::Truncate: {
            std::size_t drop =
                std::min<std::size_t>(static_cast<std::size_t>(fault.first), answer.size());
            // Dropping 3 of 8 bytes sends 5; dropping 8 or more leaves cut empty, which ends as no
            // answer.
            if (drop < answer.size()) cut.push_back({{answer.begin(), answer.end() - drop}, 0});
            break;
        }
        case Fault::Kind::Garbage:
            if (!noise.empty()) cut.push_back({noise, 0});
            break;
        case Fault::Kind::Dribble:
            for (std::size_t i = 0; i < answer.size(); ++i) {
                cut.push_back({{answer[i]}, i == 0 ? 0 : fault.first});
            }
            break;
    }
    // With no piece to send, no sender would ever complete this exchange, so it is made final
    // here.
    if (cut.empty()) {
        finish(*delivery);
        return {};
    }
    std::vector<Piece> pieces;
    Clock::time_point due = now;
    for (auto& [bytes, pauseMs] : cut) {
        // Pauses add up, each counted from the piece before: a 3 byte answer under "dribble 100"
        // is due at now, now + 100 ms and now + 200 ms.
        due += std::chrono::milliseconds(pauseMs);
        Piece p;
        p.bytes = std::move(bytes);
        p.due = due;
        p.delivery = delivery;
        pieces.push_back(std::move(p));
    }
    pieces.back().last = true;
    return pieces;
}

// Updates the entry under mutex_ and copies it, so that the observer runs after that lock is
// released and may itself call methods such as exchanges.
void Instance::finish(const Delivery& delivery) {
    Exchange copy;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Exchange* e = nullptr;
        // With 5 at the front, number 7 is at index 2. A number below the front has already been
        // dropped, and the unsigned subtraction would wrap for it.
        if (!record_.empty() && delivery.number >= record_.front().number) {
            std::size_t i = static_cast<std::size_t>(delivery.number - record_.front().number);
            if (i < record_.size() && record_[i].number == delivery.number) e = &record_[i];
        }
        if (e != nullptr) {
            e->sent = delivery.sent;
            e->answered = !delivery.sent.empty();
            e->done = true;
            copy = *e;
        } else {  // cleared from the record meanwhile
            copy.request = delivery.request;
            copy.fault = delivery.fault;
            copy.number = delivery.number;
            copy.sent = delivery.sent;
            copy.answered = !delivery.sent.empty();
            copy.done = true;
        }
    }
    std::lock_guard<std::mutex> lock(observerMutex_);
    if (observer_) observer_(copy);
}

// The entry is final from the start and does not pass through finish, so the observer is not
// called for it, and the current fault is not used up.
void Instance::recordUnanswered(const std::vector<std::uint8_t>& bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    Exchange e;
    e.request = bytes;
    e.done = true;
    e.fault = "none";
    e.number = nextNumber_++;
    keep(std::move(e));
}

// ---- byte streams: TCP connections and the pty master ----

struct Instance::Stream {
    // Not closed by the stream: serveTcp closes its connections, and the pty master is the
    // instance's socket_, closed by stop.
    os::Handle fd = os::kNoHandle;
    bool socket = true;  // send and recv; else write and read (a pty master)
    std::vector<std::uint8_t> input;
    std::deque<Piece> output;
    std::size_t offset = 0;  // bytes of the first piece already written
    // Equals the sizes of all pieces in output less offset; reading and cutting are held back by
    // this count, so every push, write and clear must keep it exact.
    std::size_t queued = 0;  // bytes of output not yet written
    bool blocked = false;    // the last write found no room
    bool waiting = false;    // whole requests wait in input for the answers before them to go

    // What to wait for, and how long at most (-1: nothing timed).
    os::Watch watch(Clock::time_point now) const {
        os::Watch w;
        w.handle = fd;
        w.read = queued < kMaxQueuedAnswers && !waiting;
        // A piece partly written goes on as soon as there is room, whatever its due time.
        w.write = !output.empty() && (offset > 0 || output.front().due <= now);
        return w;
    }
    // Returns -1 when only writability matters, as in the middle of a piece or after a blocked
    // write, because 0 would make the loop spin. Rounding up does the same for short waits: 0.4 ms
    // left becomes 1, not 0.
    int timeoutMs(Clock::time_point now) const {
        if (output.empty() || offset > 0) return -1;
        auto due = output.front().due;
        if (due <= now) return blocked ? -1 : 0;
        return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(due - now).count());
    }
};

bool Instance::readStream(Stream& s) {
    std::uint8_t buffer[16384];
    long r = os::receive(s.fd, buffer, sizeof buffer, s.socket);
    if (r == 0 || r == os::kFailed) return false;
    // Nothing to read just now is no reason to drop the stream; only an end or a failure is.
    if (r == os::kAgain) return true;
    s.input.insert(s.input.end(), buffer, buffer + r);
    return cutStream(s);
}

bool Instance::cutStream(Stream& s) {
    const Clock::time_point now = Clock::now();
    std::size_t used = 0;
    s.waiting = false;
    while (used < s.input.size() && !stopping()) {
        // Tested before each request, not after its answer, so the queue can pass the bound by the
        // answer to one request.
        if (s.queued >= kMaxQueuedAnswers) {
            s.waiting = true;  // the rest is cut once the answers before it have gone
            break;
        }
        std::size_t len = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Taken under mutex_ because control may be working on the same engine from another
            // thread.
            len = engine_->requestLength(s.input.data() + used, s.input.size() - used);
        }
        // No whole request yet: the bytes stay in input until more arrive.
        if (len == 0 || len > s.input.size() - used) break;
        for (Piece& p : take(s.input.data() + used, len, now)) {
            s.queued += p.bytes.size();
            s.output.push_back(std::move(p));
        }
        used += len;
    }
    // Erased once after the loop, so the pointers handed to the engine and to take stay valid
    // while it runs, and a partial request moves to the front.
    s.input.erase(s.input.begin(), s.input.begin() + static_cast<std::ptrdiff_t>(used));
    // While waiting is set, the bytes left may be whole requests that were not cut yet, so their
    // amount says nothing about the peer.
    if (!s.waiting && s.input.size() > kMaxPendingStream) {
        recordUnanswered(s.input);
        s.input.clear();
        return !s.socket;  // a connection is dropped; a serial line just goes on
    }
    return true;
}

bool Instance::serviceStream(Stream& s, const os::Watch& found) {
    // Data comes before a hang-up: requests sent just before the peer closed are still read, and
    // the close is acted on in a later pass.
    if (found.readable) {
        if (!readStream(s)) return false;
    } else if (found.hangup) {
        return false;
    }
    // Requests left in input by the bound are already out of the socket, so no poll would report
    // them. They are cut here as soon as writing brings the queue below the bound, and their
    // answers get a write attempt in the next round.
    for (;;) {
        if (!writeStream(s, Clock::now())) return false;
        if (!s.waiting || s.queued >= kMaxQueuedAnswers) return true;
        if (!cutStream(s)) return false;
    }
}

bool Instance::writeStream(Stream& s, Clock::time_point now) {
    s.blocked = false;
    while (!s.output.empty()) {
        Piece& p = s.output.front();
        if (s.offset == 0) {
            if (p.due > now) return true;
            p.delivery->sent.insert(p.delivery->sent.end(), p.bytes.begin(), p.bytes.end());
            if (p.last) finish(*p.delivery);
        }
        const std::uint8_t* from = p.bytes.data() + s.offset;
        std::size_t n = p.bytes.size() - s.offset;
        long r = os::transmit(s.fd, from, n, s.socket);
        if (r > 0) {
            // A transmit may accept part of a piece; offset remembers how far it got, and the
            // piece leaves the queue only when complete.
            s.offset += static_cast<std::size_t>(r);
            s.queued -= static_cast<std::size_t>(r);
            if (s.offset == p.bytes.size()) {
                s.output.pop_front();
                s.offset = 0;
            }
            continue;
        }
        if (r == os::kAgain) {
            // Tells timeoutMs to wait for room instead of asking for an immediate retry.
            s.blocked = true;
            return true;
        }
        return false;
    }
    return true;
}

// Answers left in the queue are made final with the pieces that did go out: a split answer whose
// first piece was sent keeps those bytes in the record.
void Instance::dropStream(Stream& s) {
    if (!s.input.empty()) recordUnanswered(s.input);
    s.input.clear();
    for (std::size_t i = 0; i < s.output.size(); ++i) {
        const Piece& p = s.output[i];
        // Only the front piece can be partly written, and writeStream has already made that
        // delivery final if the piece was its last.
        bool started = i == 0 && s.offset > 0;
        if (p.last && !started) finish(*p.delivery);
    }
    // servePty goes on with the same Stream for the next opener, so nothing of the old session may
    // remain, neither bytes nor flags.
    s.output.clear();
    s.offset = 0;
    s.queued = 0;
    s.blocked = false;
    s.waiting = false;
}

void Instance::servePty() {
    Stream s;
    s.fd = socket_;
    s.socket = false;
    bool hungUp = true;  // no slave open, as far as is known
    for (;;) {
        os::Watch w[2] = {wake_.watch(), os::Watch{}};
        if (hungUp) {
            // Only the stop is waited for; then the master is asked whether a slave is open.
            if (!os::poll(w, 1, kHangupPollMs) || os::Wake::woke(w[0])) return;
            os::Watch m = os::readWatch(socket_);
            if (!os::poll(&m, 1, 0)) continue;
            // A hang-up with data still waiting is served, since a host may have written a request
            // and closed at once.
            if (m.hangup && !m.readable) continue;
            hungUp = false;
        }
        Clock::time_point now = Clock::now();
        w[1] = s.watch(now);
        if (!os::poll(w, 2, s.timeoutMs(now))) return;
        if (os::Wake::woke(w[0])) return;
        if (!serviceStream(s, w[1])) {
            // The host closed its port: a request cut short is recorded, answers still
            // queued are dropped (the next opener must not read them), and serving goes
            // on once a slave is open again.
            dropStream(s);
            hungUp = true;
        }
    }
}

void Instance::serveUdp() {
    // Pieces held back by a fault wait here by time, each with its receiver; the others go
    // out at once.
    struct Held {
        Piece piece;
        os::Peer peer;
    };
    // Pieces with equal due times keep their order of insertion in a multimap, so a split with a
    // pause of 0 still goes out in order.
    std::multimap<Clock::time_point, Held> held;
    auto sendPiece = [this](Piece& p, const os::Peer& peer) {
        p.delivery->sent.insert(p.delivery->sent.end(), p.bytes.begin(), p.bytes.end());
        if (p.last) finish(*p.delivery);
        os::sendTo(socket_, p.bytes.data(), p.bytes.size(), peer);
    };
    // Larger than any UDP payload, so no datagram is cut short.
    std::vector<std::uint8_t> buffer(65536);
    for (;;) {
        int timeout = -1;
        if (!held.empty()) {
            // An overdue piece gives a negative difference; it is raised to 0 because a negative
            // timeout means waiting without limit.
            timeout = static_cast<int>(std::max<long long>(
                0, std::chrono::ceil<std::chrono::milliseconds>(held.begin()->first - Clock::now())
                       .count()));
        }
        os::Watch w[2] = {wake_.watch(), os::readWatch(socket_)};
        if (!os::poll(w, 2, timeout)) return;
        if (os::Wake::woke(w[0])) return;
        // The cap lets a steady flow of datagrams delay held pieces and a stop by no more than one
        // batch.
        for (int i = 0; i < 64 && w[1].readable; ++i) {
            os::Peer peer;
            long r = os::receiveFrom(socket_, buffer.data(), buffer.size(), peer);
            if (r < 0) break;
            // Zero is an empty datagram here, not a closed peer as on a stream; it is passed over
            // without a record entry.
            if (r == 0) continue;
            const Clock::time_point now = Clock::now();
            bool holding = false;  // a piece of this answer waits: the rest waits behind it
            for (Piece& p : take(buffer.data(), static_cast<std::size_t>(r), now)) {
                if (!holding && p.due <= now) {
                    sendPiece(p, peer);
                } else {
                    holding = true;
                    held.emplace(p.due, Held{std::move(p), peer});
                }
            }
        }
        // The time is read once, so pieces that fall due while these are sent wait for the next
        // pass and the socket gets its turn.
        for (auto now = Clock::now(); !held.empty() && held.begin()->first <= now;) {
            sendPiece(held.begin()->second.piece, held.begin()->second.peer);
            held.erase(held.begin());
        }
    }
}

void Instance::serveTcp() {
    std::vector<std::unique_ptr<Stream>> connections;
    std::vector<os::Watch> watches;
    for (;;) {
        const Clock::time_point now = Clock::now();
        // The layout is fixed: wake at 0, the listener at 1, connection i at i + 2. The service
        // loop below depends on it, and stops at polled because connections accepted in this pass
        // have no watch yet.
        watches.assign({wake_.watch(), os::readWatch(socket_)});
        int timeout = -1;
        for (const auto& c : connections) {
            watches.push_back(c->watch(now));
            int t = c->timeoutMs(now);
            // Takes the shortest timed wait; -1 stands for no limit and must not win as the
            // smallest number.
            if (t >= 0 && (timeout < 0 || t < timeout)) timeout = t;
        }
        if (!os::poll(watches.data(), watches.size(), timeout)) break;
        if (os::Wake::woke(watches[0])) break;
        const std::size_t polled = connections.size();  // a connection accepted now waits
        if (watches[1].readable) {
            for (;;) {  // everything the backlog holds
                os::Handle fd = os::acceptConnection(socket_, true);
                if (fd == os::kNoHandle) break;
                auto c = std::make_unique<Stream>();
                c->fd = fd;
                connections.push_back(std::move(c));
            }
        }
        std::vector<std::size_t> dead;
        for (std::size_t i = 0; i < polled; ++i) {
            Stream& c = *connections[i];
            if (!serviceStream(c, watches[i + 2])) {
                dropStream(c);
                dead.push_back(i);
            }
        }
        // Erasing from the back keeps the remaining indexes right: with 1 and 3 dead, removing 1
        // first would move connection 3 to 2.
        for (auto it = dead.rbegin(); it != dead.rend(); ++it) {
            os::closeHandle(connections[*it]->fd);
            connections.erase(connections.begin() + static_cast<std::ptrdiff_t>(*it));
        }
    }
    for (const auto& c : connections) os::closeHandle(c->fd);
}

}  // namespace sim
