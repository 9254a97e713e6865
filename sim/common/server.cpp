/*
 * Runs one engine behind a loopback socket on a dedicated thread and alters its answers as the
 * fault in force demands. Instance::start opens the socket and a wake-up pipe; the thread polls
 * both, cuts the input into requests and hands each to serve, which records it, asks the engine
 * and sends the answer in timed pieces. mutex_ guards what control threads also touch (engine,
 * fault, record, observer), while stopMutex_ guards only the stop flag. As a single thread serves,
 * a pause delays every client of that instance.
 */
#include "common/server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "common/text.h"

namespace sim {

namespace {

// A TCP connection that has buffered this much without yielding a request is not speaking
// the protocol; its bytes are recorded as one frame and the connection is dropped.
constexpr std::size_t kMaxPendingStream = 16384;
constexpr std::uint8_t kExtraByte = 0xEE;

struct FaultName {
    const char* word;
    Fault::Kind kind;
    int arguments;
};

// Parsing and describing both read this table. The last column is how many numbers must follow the
// word; parseFault keeps them in an array of two, so a larger count needs a larger array.
constexpr FaultName kFaultNames[] = {
    {"none", Fault::Kind::None, 0},       {"silent", Fault::Kind::Silent, 0},
    {"late", Fault::Kind::Late, 1},       {"split", Fault::Kind::Split, 2},
    {"extra", Fault::Kind::Extra, 1},     {"truncate", Fault::Kind::Truncate, 1},
    {"garbage", Fault::Kind::Garbage, 1},
};

void setNonBlocking(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
}

// Sends all bytes on a (non-blocking) socket, waiting for room when the system has none.
bool sendAll(int fd, const std::uint8_t* data, std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
        // A send may take only part of the data, so the loop offers the rest again. MSG_NOSIGNAL
        // makes a closed peer an error return instead of a SIGPIPE that would end the process.
        ssize_t r = ::send(fd, data + done, n - done, MSG_NOSIGNAL);
        if (r > 0) {
            done += static_cast<std::size_t>(r);
            continue;
        }
        if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, 1000) <= 0) return false;
            continue;
        }
        return false;
    }
    return true;
}

}  // namespace

// Works on a local fault and copies it to out only at the end, so a rejected command leaves out as
// it was. For example {"split", "5", "200", "times", "3"} with from 0 gives first 5, pauseMs 200
// and remaining 3, and i ends at 5, the number of words; a word left over is an error.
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
    std::uint32_t values[2] = {0, 0};
    for (int a = 0; a < name->arguments; ++a, ++i) {
        if (i >= words.size()) return std::string("fault ") + name->word + " needs a number";
        if (!parseDecimal(words[i], values[a]) || values[a] > 3600000) {
            return "bad number '" + words[i] + "'";
        }
    }
    fault.first = static_cast<int>(values[0]);
    fault.pauseMs = static_cast<int>(values[1]);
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
            if (i + 1 >= words.size() || !parseDecimal(words[i + 1], k) || k < 1 || k > 1000000) {
                return "times needs a count of at least 1";
            }
            fault.remaining = static_cast<int>(k);
            i += 2;
        } else {
            return "unexpected '" + words[i] + "'";
        }
    }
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
            out += " " + std::to_string(fault.first);
            break;
        case Fault::Kind::Split:
            out += " " + std::to_string(fault.first) + " " + std::to_string(fault.pauseMs);
            break;
        default:
            break;
    }
    if (fault.kind != Fault::Kind::None && fault.remaining >= 0) {
        out += " times " + std::to_string(fault.remaining);
    }
    return out;
}

Instance::Instance(std::unique_ptr<Engine> engine, TransportKind kind)
    : engine_(std::move(engine)), kind_(kind) {}

// The descriptors are handed to the instance only once they all exist, so a failure after the
// socket is open has to close fd by hand. The destructor of the half-built instance then finds no
// descriptors and no thread.
std::unique_ptr<Instance> Instance::start(std::unique_ptr<Engine> engine, TransportKind kind,
                                          std::uint16_t port, std::string& error) {
    if (!engine) {
        error = "no engine";
        return nullptr;
    }
    std::unique_ptr<Instance> inst(new Instance(std::move(engine), kind));
    int fd = ::socket(AF_INET, kind == TransportKind::Udp ? SOCK_DGRAM : SOCK_STREAM, 0);
    if (fd < 0) {
        error = std::string("socket: ") + std::strerror(errno);
        return nullptr;
    }
    int one = 1;
    if (kind == TransportKind::Tcp) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        error = "bind 127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    if (kind == TransportKind::Tcp && ::listen(fd, 16) != 0) {
        error = std::string("listen: ") + std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    // After a bind to port 0 the system has chosen the port, so the address is read back to learn
    // the number that port() reports.
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    setNonBlocking(fd);
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    setNonBlocking(pipeFds[0]);
    inst->socket_ = fd;
    inst->wakeRead_ = pipeFds[0];
    inst->wakeWrite_ = pipeFds[1];
    inst->port_ = ntohs(addr.sin_port);
    Instance* self = inst.get();
    // The thread starts last, since it reads the descriptors without a lock. Its plain pointer
    // stays valid because moving the unique_ptr does not move the object, and stop joins the
    // thread before the object goes.
    inst->thread_ = std::thread([self] {
        if (self->kind_ == TransportKind::Udp) {
            self->serveUdp();
        } else {
            self->serveTcp();
        }
    });
    return inst;
}

Instance::~Instance() {
    stop();
}

// After a finished stop the flag is set and the thread joined, so a later call, such as the
// destructor's, returns at once. It must not run on the serving thread, for instance from the
// observer, because a thread cannot join itself.
void Instance::stop() {
    {
        std::lock_guard<std::mutex> lock(stopMutex_);
        if (stopping_ && !thread_.joinable()) return;
        // Set under the mutex that pause waits with, so the wake-up cannot fall between its test
        // of the flag and its sleep.
        stopping_ = true;
    }
    stopCv_.notify_all();
    // The condition variable reaches a thread in pause, the pipe one blocked in poll. The byte is
    // never read, so the pipe stays readable and a thread that is busy now sees it at its next
    // poll.
    if (wakeWrite_ >= 0) {
        char c = 'x';
        ssize_t r = ::write(wakeWrite_, &c, 1);
        (void)r;
    }
    if (thread_.joinable()) thread_.join();
    // This must follow the join, as the serving thread uses these descriptors until it ends.
    for (int* fd : {&socket_, &wakeRead_, &wakeWrite_}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

bool Instance::pause(int ms) {
    std::unique_lock<std::mutex> lock(stopMutex_);
    stopCv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_; });
    return !stopping_;
}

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
    return record_;
}

void Instance::clearRecord() {
    std::lock_guard<std::mutex> lock(mutex_);
    record_.clear();
    // An exchange still under way holds an index into the emptied record; the new epoch tells
    // serve that this index no longer counts.
    ++recordEpoch_;
}

std::string Instance::control(const std::vector<std::string>& words) {
    std::lock_guard<std::mutex> lock(mutex_);
    return engine_->control(words);
}

void Instance::setObserver(std::function<void(const Exchange&)> observer) {
    std::lock_guard<std::mutex> lock(mutex_);
    observer_ = std::move(observer);
}

void Instance::serve(const std::uint8_t* data, std::size_t n,
                     const std::function<bool(const std::uint8_t*, std::size_t)>& send) {
    std::vector<std::uint8_t> answer;
    Fault fault;
    std::size_t index = 0;
    std::uint64_t epoch = 0;
    {
        // One critical section covers the record entry, the engine's answer and the choice of
        // fault, so a control command takes effect either before a request or after it, never
        // halfway.
        std::lock_guard<std::mutex> lock(mutex_);
        Exchange e;
        e.request.assign(data, data + n);
        e.fault = "none";
        record_.push_back(std::move(e));
        index = record_.size() - 1;
        epoch = recordEpoch_;
        answer = engine_->answer(data, n);
        if (!answer.empty() && fault_.kind != Fault::Kind::None) {
            fault = fault_;
            // The copy drops the limit so that the record names just what was applied: "late 800",
            // not "late 800 times 2".
            fault.remaining = -1;
            // With remaining 2 the first answer leaves 1 and the second reaches 0, which restores
            // the default of no fault; -1 fails the first test and so is never counted down.
            if (fault_.remaining > 0 && --fault_.remaining == 0) fault_ = Fault{};
            record_[index].fault = describeFault(fault);
        }
    }

    // The pieces to send, each after its pause.
    struct Piece {
        std::vector<std::uint8_t> bytes;
        int pauseMs;
    };
    std::vector<Piece> pieces;
    // Without an answer the fault is still None, whose branch would queue an empty piece; choosing
    // Silent leaves pieces empty.
    switch (answer.empty() ? Fault::Kind::Silent : fault.kind) {
        case Fault::Kind::None:
            pieces.push_back({answer, 0});
            break;
        case Fault::Kind::Silent:
            break;
        case Fault::Kind::Late:
            pieces.push_back({answer, fault.first});
            break;
        case Fault::Kind::Split: {
            // The cut is held within the answer: "split 5 200" on 12 bytes gives pieces of 5 and
            // 7, while on 4 bytes it gives one piece of 4 and no pause.
            auto cut = answer.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(
                                            static_cast<std::size_t>(fault.first), answer.size()));
            pieces.push_back({{answer.begin(), cut}, 0});
            if (cut != answer.end()) pieces.push_back({{cut, answer.end()}, fault.pauseMs});
            break;
        }
        case Fault::Kind::Extra:
            answer.insert(answer.end(), static_cast<std::size_t>(fault.first), kExtraByte);
            pieces.push_back({answer, 0});
            break;
        case Fault::Kind::Truncate: {
            std::size_t cut =
                std::min<std::size_t>(static_cast<std::size_t>(fault.first), answer.size());
            if (cut < answer.size()) pieces.push_back({{answer.begin(), answer.end() - cut}, 0});
            break;
        }
        case Fault::Kind::Garbage: {
            std::vector<std::uint8_t> noise(static_cast<std::size_t>(fault.first));
            // This lock ends with the case block; finish later takes the same non-recursive mutex
            // and would deadlock if it were still held.
            std::lock_guard<std::mutex> lock(mutex_);
            for (auto& b : noise) {
                // xorshift: noise that differs from answer to answer, but reproducibly
                noise_ ^= noise_ << 13;
                noise_ ^= noise_ >> 17;
                noise_ ^= noise_ << 5;
                // The state must start non-zero, since shifts and XORs turn zero into zero again.
                // The top byte of each new state is the output.
                b = static_cast<std::uint8_t>(noise_ >> 24);
            }
            if (!noise.empty()) pieces.push_back({noise, 0});
            break;
        }
    }

    // The record is made final before the last piece goes out, so that a client that has
    // the whole answer finds it in the record.
    std::vector<std::uint8_t> sent;
    auto finish = [&](const std::vector<std::uint8_t>& bytes) {
        std::lock_guard<std::mutex> lock(mutex_);
        Exchange copy;
        Exchange* e = &copy;
        // If the record was cleared in the meantime, the index is stale; the result then goes into
        // a local copy that only the observer sees, instead of marking a wrong entry.
        if (epoch == recordEpoch_ && index < record_.size()) {
            e = &record_[index];
        } else {
            copy.request.assign(data, data + n);
            copy.fault = describeFault(fault);
        }
        e->sent = bytes;
        e->answered = !bytes.empty();
        e->done = true;
        // Runs with mutex_ held, so an observer that calls back into methods such as fault, frames
        // or control would deadlock; it has to make do with the Exchange it gets.
        if (observer_) observer_(*e);
    };
    // With "split 5 200" the first 5 bytes go out and are added to sent; after 200 ms the record
    // gets both pieces joined, then the second is sent. If a stop ends the pause early, the record
    // keeps just those 5 bytes.
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].pauseMs > 0 && !pause(pieces[i].pauseMs)) break;  // stopping
        bool last = i + 1 == pieces.size();
        if (last) {
            std::vector<std::uint8_t> all = sent;
            all.insert(all.end(), pieces[i].bytes.begin(), pieces[i].bytes.end());
            finish(all);
        }
        if (send(pieces[i].bytes.data(), pieces[i].bytes.size())) {
            sent.insert(sent.end(), pieces[i].bytes.begin(), pieces[i].bytes.end());
        }
        if (last) return;
    }
    // Reached when there was nothing to send or a stop cut a pause short; either way the exchange
    // becomes done.
    finish(sent);
}

void Instance::recordUnanswered(const std::vector<std::uint8_t>& bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    Exchange e;
    e.request = bytes;
    e.done = true;
    e.fault = "none";
    record_.push_back(std::move(e));
}

void Instance::serveUdp() {
    std::vector<std::uint8_t> buffer(65536);
    for (;;) {
        pollfd fds[2] = {{wakeRead_, POLLIN, 0}, {socket_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[0].revents != 0) return;
        if ((fds[1].revents & POLLIN) == 0) continue;
        sockaddr_in peer{};
        socklen_t len = sizeof peer;
        ssize_t r = ::recvfrom(socket_, buffer.data(), buffer.size(), 0,
                               reinterpret_cast<sockaddr*>(&peer), &len);
        if (r <= 0) continue;
        serve(buffer.data(), static_cast<std::size_t>(r),
              [this, peer](const std::uint8_t* p, std::size_t n) {
                  return ::sendto(socket_, p, n, 0, reinterpret_cast<const sockaddr*>(&peer),
                                  sizeof peer) == static_cast<ssize_t>(n);
              });
    }
}

void Instance::serveTcp() {
    struct Connection {
        int fd;
        std::vector<std::uint8_t> pending;
    };
    std::vector<Connection> connections;
    std::vector<std::uint8_t> buffer(65536);
    for (;;) {
        std::vector<pollfd> fds;
        fds.push_back({wakeRead_, POLLIN, 0});
        fds.push_back({socket_, POLLIN, 0});
        for (const auto& c : connections) fds.push_back({c.fd, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[0].revents != 0) break;
        const std::size_t polled = connections.size();  // a connection accepted now waits
        if (fds[1].revents & POLLIN) {
            int fd = ::accept(socket_, nullptr, nullptr);
            if (fd >= 0) {
                setNonBlocking(fd);
                int one = 1;
                // Nagle's algorithm could hold back a small second piece until the first is
                // acknowledged, which would blur the timing of a split answer.
                setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                connections.push_back({fd, {}});
            }
        }
        std::vector<std::size_t> dead;
        for (std::size_t i = 0; i < polled; ++i) {
            // Entries 0 and 1 are the pipe and the listener, so connection i has entry i + 2.
            // Errors and hang-ups show in revents too, and recv then reports them.
            if (fds[i + 2].revents == 0) continue;
            Connection& c = connections[i];
            ssize_t r = ::recv(c.fd, buffer.data(), buffer.size(), 0);
            if (r == 0 || (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                if (!c.pending.empty()) recordUnanswered(c.pending);  // a request cut short
                dead.push_back(i);
                continue;
            }
            if (r < 0) continue;
            c.pending.insert(c.pending.end(), buffer.data(), buffer.data() + r);
            auto send = [fd = c.fd](const std::uint8_t* p, std::size_t n) {
                return sendAll(fd, p, n);
            };
            // One read may hold several requests or a part of one. Each turn serves one whole
            // request and removes it; what remains waits in pending for the next read.
            for (;;) {
                std::size_t len = 0;
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    len = engine_->requestLength(c.pending.data(), c.pending.size());
                }
                if (len == 0 || len > c.pending.size()) break;
                std::vector<std::uint8_t> request(c.pending.begin(), c.pending.begin() + len);
                c.pending.erase(c.pending.begin(), c.pending.begin() + len);
                serve(request.data(), request.size(), send);
                {
                    std::lock_guard<std::mutex> lock(stopMutex_);
                    if (stopping_) break;
                }
            }
            if (c.pending.size() > kMaxPendingStream) {
                recordUnanswered(c.pending);
                dead.push_back(i);
            }
        }
        // Goes from the back because erasing shifts the later elements: with dead {0, 2}, removing
        // 2 first keeps index 0 right.
        for (auto it = dead.rbegin(); it != dead.rend(); ++it) {
            ::close(connections[*it].fd);
            connections.erase(connections.begin() + static_cast<std::ptrdiff_t>(*it));
        }
    }
    // Closed here because stop knows only the listener and the pipe.
    for (const auto& c : connections) ::close(c.fd);
}

}  // namespace sim
