/*
 * Sends text commands to the simulator over one TCP connection and turns the reply lines into
 * values for the tests. The public calls build a command line and pass through expectOk() to
 * command(), which connects if needed, sends the line and collects bytes in pending_ until a
 * newline arrives. Failures come back as a return value, with the reason kept in lastError_ until
 * a later failure replaces it. A timeout or a closed connection drops the socket, so the next
 * command starts on a fresh one. Nothing here locks, so one client must not be shared between
 * threads without outside locking.
 */
#include "sim_client.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kConnectBudgetMs = 3000;
constexpr int kReplyBudgetMs = 5000;
// Longest single wait for data. command() looks at the clock again after each such step.
constexpr int kPollStepMs = 100;

// Runs of blanks count as one separator, so no empty words come out; an empty line gives an empty
// list.
std::vector<std::string> splitWords(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    for (char c : line) {
        if (c == ' ' || c == '\t' || c == '\r') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word.push_back(c);
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

// Decimal, or hexadecimal with a 0x prefix; false when the word is anything else.
bool parseNumber(const std::string& word, unsigned long& out) {
    if (word.empty()) return false;
    int base = 10;
    std::size_t from = 0;
    // A bare "0x" is too short for this branch and then fails as decimal at the x. "0x1F" is
    // converted from its third character and gives 31, while "1F" without the prefix is refused.
    if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
        base = 16;
        from = 2;
    }
    char* end = nullptr;
    out = std::strtoul(word.c_str() + from, &end, base);
    // The conversion must have used at least one character and stopped at the end of the word, so
    // "12ab" is refused.
    return end != nullptr && *end == '\0' && end != word.c_str() + from;
}

// Two digits make a byte: "A8" gives 10 * 16 + 8 = 168. Empty text succeeds with no bytes. After a
// bad digit, out still holds the bytes converted before it, so callers must go by the return
// value.
bool hexToBytes(const std::string& text, std::vector<std::uint8_t>& out) {
    out.clear();
    if (text.size() % 2 != 0) return false;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        unsigned v = 0;
        for (int k = 0; k < 2; ++k) {
            char c = text[i + static_cast<std::size_t>(k)];
            unsigned d = (c >= '0' && c <= '9')   ? static_cast<unsigned>(c - '0')
                         : (c >= 'A' && c <= 'F') ? static_cast<unsigned>(c - 'A' + 10)
                         : (c >= 'a' && c <= 'f') ? static_cast<unsigned>(c - 'a' + 10)
                                                  : 16u;
            // 16 is the mark for a character that is no hexadecimal digit.
            if (d > 15) return false;
            v = v * 16 + d;
        }
        out.push_back(static_cast<std::uint8_t>(v));
    }
    return true;
}

}  // namespace

SimClient::SimClient() {
    const char* env = std::getenv("PLCWIRE_SIM_CONTROL");
    if (env == nullptr || *env == '\0') {
        lastError_ = "error client: PLCWIRE_SIM_CONTROL is not set (run under run_with_sim.sh)";
        // address_ stays empty here, so a later command() fails while checking the address, before
        // any socket is made.
        return;
    }
    address_ = env;
    // The result is not passed on, as a constructor cannot return it; callers find out through
    // ok() and lastError().
    connect();
}

SimClient::SimClient(const std::string& address) : address_(address) {
    connect();
}

SimClient::~SimClient() {
    disconnect();
    // Release comes after the socket is closed, and only if this client's own start succeeded, so
    // the two calls stay paired.
    if (started_) platSocketsRelease();
}

bool SimClient::connect() {
    // Closes any earlier socket first; otherwise its handle would be lost when socket_ is
    // overwritten below.
    disconnect();
    // Splits at the last colon: the port is what follows it, the IP address what precedes it.
    std::size_t colon = address_.rfind(':');
    unsigned long port = 0;
    if (colon == std::string::npos || !parseNumber(address_.substr(colon + 1), port) || port == 0 ||
        port > 65535) {
        lastError_ = "error client: bad control address '" + address_ + "'";
        return false;
    }
    std::uint32_t ip = platParseIPv4(address_.substr(0, colon).c_str());
    if (ip == 0xFFFFFFFFu) {
        lastError_ = "error client: bad control address '" + address_ + "'";
        return false;
    }
    if (!started_) {
        if (!platSocketsStart()) {
            lastError_ = "error client: sockets cannot be started";
            return false;
        }
        // Stays set across reconnects, so the socket layer is started once per client however
        // often the connection drops.
        started_ = true;
    }
    PlatSocket s = platSocketCreate(false);
    if (s == kInvalidSocket) {
        lastError_ = "error client: no socket";
        return false;
    }
    PlatSockAddr peer;
    peer.address = ip;
    // network byte order: high byte first in memory
    const std::uint8_t portBytes[2] = {static_cast<std::uint8_t>(port >> 8),
                                       static_cast<std::uint8_t>(port & 0xFF)};
    // Copying the bytes gives the same memory layout on any host: port 5007 is 0x138F and is
    // stored as 13 8F.
    std::memcpy(&peer.port, portBytes, 2);
    if (!platTcpConnect(s, peer, kConnectBudgetMs)) {
        // s is not in socket_ yet, so disconnect() would not find it and it has to be closed here.
        platSocketClose(s);
        lastError_ = "error client: cannot connect to " + address_;
        return false;
    }
    // Assigned only once the connection stands, which is what lets ok() judge by the socket alone.
    socket_ = s;
    pending_.clear();
    return true;
}

void SimClient::disconnect() {
    if (socket_ != kInvalidSocket) platSocketClose(socket_);
    socket_ = kInvalidSocket;
    // Half a reply left from the old connection would otherwise be joined to the first reply of
    // the next one.
    pending_.clear();
}

std::string SimClient::command(const std::string& line) {
    if (socket_ == kInvalidSocket && !connect()) return lastError_;
    std::string out = line + "\n";
    std::size_t sent = 0;
    // One start time serves both sending and waiting, so the 5 s cover the whole exchange.
    // Differences are taken in unsigned arithmetic and survive a wrap of the counter: from
    // 0xFFFFFFF0 to 0x10 is 32 ms.
    std::uint32_t start = platTickMs();
    while (sent < out.size()) {
        int n = platSocketSend(socket_, out.data() + sent, static_cast<int>(out.size() - sent));
        if (n > 0) {
            // A send may take only part of the line; the next round goes on from this offset.
            sent += static_cast<std::size_t>(n);
            continue;
        }
        // A full send buffer on a non-blocking socket: wait a little and try again.
        if (static_cast<int>(platTickMs() - start) > kReplyBudgetMs) {
            disconnect();
            lastError_ = "error client: cannot send to the simulator";
            return lastError_;
        }
        platSleepMs(1);
    }
    for (;;) {
        // Looked for before the clock is checked, so a reply that has already arrived is still
        // delivered when time is up.
        std::size_t nl = pending_.find('\n');
        if (nl != std::string::npos) {
            std::string reply = pending_.substr(0, nl);
            pending_.erase(0, nl + 1);
            if (!reply.empty() && reply.back() == '\r') reply.pop_back();
            if (reply.rfind("ok", 0) != 0) lastError_ = reply;
            return reply;
        }
        int elapsed = static_cast<int>(platTickMs() - start);
        if (elapsed >= kReplyBudgetMs) {
            // The connection must go: a late reply on it would be taken for the answer to the next
            // command.
            disconnect();
            lastError_ = "error client: no reply to '" + line + "'";
            return lastError_;
        }
        int wait = kReplyBudgetMs - elapsed;
        // Waits for the shorter of the time left and one step: at 4950 ms elapsed that is 50 ms.
        if (platSocketWaitReadable(socket_, wait < kPollStepMs ? wait : kPollStepMs) != 1) {
            continue;
        }
        char buffer[8192];
        int n = platSocketRecv(socket_, buffer, sizeof buffer);
        // Zero means the other side has closed the connection. A negative result falls through to
        // another round, which the time limit ends.
        if (n == 0) {
            disconnect();
            lastError_ = "error client: the simulator closed the connection";
            return lastError_;
        }
        if (n > 0) pending_.append(buffer, static_cast<std::size_t>(n));
    }
}

bool SimClient::expectOk(const std::string& line, std::vector<std::string>* words) {
    std::string reply = command(line);
    std::vector<std::string> w = splitWords(reply);
    // Compares the whole first word, so it is stricter than the prefix test in command(). On
    // failure words is left as it was.
    if (w.empty() || w[0] != "ok") {
        lastError_ = reply + " (to '" + line + "')";
        return false;
    }
    if (words != nullptr) words->assign(w.begin() + 1, w.end());
    return true;
}

// newMc("3e", "binary", false) arrives here and sends "new mc 3e binary udp". With port 0 no port
// is sent, and the one in use is taken from the reply, which must be exactly an id and a port;
// otherwise the Instance keeps id -1 and is not valid.
SimClient::Instance SimClient::newInstance(const std::string& family, const std::string& options,
                                           bool tcp, int port) {
    std::string line = "new " + family;
    if (!options.empty()) line += " " + options;
    line += tcp ? " tcp" : " udp";
    if (port != 0) line += " " + std::to_string(port);
    std::vector<std::string> w;
    Instance inst;
    unsigned long id = 0, realPort = 0;
    if (expectOk(line, &w) && w.size() == 2 && parseNumber(w[0], id) &&
        parseNumber(w[1], realPort)) {
        inst.id = static_cast<int>(id);
        inst.port = static_cast<int>(realPort);
    }
    return inst;
}

SimClient::Instance SimClient::newMc(const std::string& frame, const std::string& code, bool tcp,
                                     int port) {
    return newInstance("mc", frame + " " + code, tcp, port);
}

bool SimClient::fault(int id, const std::string& what) {
    return expectOk("fault " + std::to_string(id) + " " + what);
}

bool SimClient::set(int id, const std::string& words) {
    return expectOk("set " + std::to_string(id) + " " + words);
}

bool SimClient::mem(int id, const std::string& words, std::vector<std::string>* replyWords) {
    return expectOk("mem " + std::to_string(id) + " " + words, replyWords);
}

// Address 100 in D with the value 4660 goes out as "write D 0x64 4660" behind "mem" and the id.
bool SimClient::memWrite(int id, const std::string& device, std::uint32_t address,
                         const std::vector<std::uint16_t>& values) {
    char number[16];
    std::snprintf(number, sizeof number, "0x%X", static_cast<unsigned>(address));
    std::string line = "write " + device + " " + number;
    for (std::uint16_t v : values) line += " " + std::to_string(v);
    return mem(id, line);
}

bool SimClient::memRead(int id, const std::string& device, std::uint32_t address, int count,
                        std::vector<std::uint16_t>& out) {
    out.clear();
    char number[16];
    std::snprintf(number, sizeof number, "0x%X", static_cast<unsigned>(address));
    std::vector<std::string> w;
    if (!mem(id, "read " + device + " " + number + " " + std::to_string(count), &w)) return false;
    for (const auto& word : w) {
        unsigned long v = 0;
        if (!parseNumber(word, v) || v > 0xFFFF) {
            lastError_ = "error client: bad value '" + word + "' in a memory reply";
            out.clear();
            return false;
        }
        out.push_back(static_cast<std::uint16_t>(v));
    }
    // A short or long reply counts as a failure and empties out, so callers get either all the
    // words or none.
    if (out.size() != static_cast<std::size_t>(count)) {
        lastError_ = "error client: memory reply with " + std::to_string(out.size()) +
                     " values for " + std::to_string(count);
        out.clear();
        return false;
    }
    return true;
}

std::vector<std::uint16_t> SimClient::memRead(int id, const std::string& device,
                                              std::uint32_t address, int count) {
    std::vector<std::uint16_t> out;
    memRead(id, device, address, count, out);
    return out;
}

// "<count> <hex>..." of a record reply; "-" and "?" stand for nothing sent (yet).
static bool parseRecord(const std::vector<std::string>& w,
                        std::vector<std::vector<std::uint8_t>>& out) {
    out.clear();
    unsigned long count = 0;
    // The leading count must match the words after it: "2 5000 -" has two. The test for an empty
    // list comes first because w[0] and the subtraction rely on it.
    if (w.empty() || !parseNumber(w[0], count) || count != w.size() - 1) return false;
    for (std::size_t i = 1; i < w.size(); ++i) {
        std::vector<std::uint8_t> bytes;
        if (w[i] != "-" && w[i] != "?" && !hexToBytes(w[i], bytes)) {
            out.clear();
            return false;
        }
        // "-" and "?" also add an entry, an empty one, so positions in answers() still line up
        // with the requests.
        out.push_back(bytes);
    }
    return true;
}

std::vector<std::vector<std::uint8_t>> SimClient::frames(int id) {
    std::string line = "frames " + std::to_string(id);
    std::vector<std::string> w;
    if (!expectOk(line, &w)) return {};
    std::vector<std::vector<std::uint8_t>> out;
    if (!parseRecord(w, out)) lastError_ = "error client: bad reply to '" + line + "'";
    return out;
}

std::vector<std::vector<std::uint8_t>> SimClient::answers(int id) {
    std::string line = "answers " + std::to_string(id);
    std::vector<std::string> w;
    if (!expectOk(line, &w)) return {};
    std::vector<std::vector<std::uint8_t>> out;
    if (!parseRecord(w, out)) lastError_ = "error client: bad reply to '" + line + "'";
    return out;
}

bool SimClient::clear(int id) {
    return expectOk("clear " + std::to_string(id));
}

bool SimClient::close(int id) {
    return expectOk("close " + std::to_string(id));
}
