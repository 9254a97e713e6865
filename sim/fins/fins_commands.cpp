/*
 * Turns one request frame into one answer frame in three steps: startReply checks the frame and
 * builds the answer header, execute runs the matching handler on the memory, and encode lays out
 * the bytes. The steps share a Reply, which must come from startReply because execute picks the
 * handler by its command field. A handler reports failure by setting endCode and returning, and it
 * validates the whole request before it changes the memory or adds data.
 */
#include "fins/fins_commands.h"

namespace sim::fins {

namespace {

// Header offsets of a FINS frame.
enum : std::size_t { ICF, RSV, GCT, DNA, DA1, DA2, SNA, SA1, SA2, SID };

constexpr std::uint8_t ICF_RESPONSE = 0x40;
constexpr std::uint8_t ICF_NO_ANSWER = 0x01;
constexpr std::size_t kBlockParams = 6;  // area code, address, bit number, number of points

std::uint16_t be16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

// Where a run of points starts, after checking that it lies inside its area.
std::optional<std::size_t> runStart(AreaRef area, std::uint16_t address, std::uint8_t bit,
                                    std::size_t count, Reply& reply) {
    // The order of the checks decides the end code when several apply: bit number first, then zero
    // points, then the end of the area.
    if (area.bits ? bit > 15 : bit != 0) {
        reply.endCode = END_ADDRESS_RANGE;
        return std::nullopt;
    }
    if (count == 0) {
        reply.endCode = END_PARAMETER;
        return std::nullopt;
    }
    // The start counts bits in a bit area and words in a word area, so address 2 with bit 3 gives
    // 35.
    const std::size_t start = area.bits ? std::size_t{address} * 16 + bit : address;
    // The sum may equal the area size: one word at address 65535 passes, two do not.
    if (start + count > (area.bits ? kAreaBits : kAreaWords)) {
        reply.endCode = END_ADDRESS_EXCEEDED;
        return std::nullopt;
    }
    return start;
}

void blockRead(Memory& memory, const std::uint8_t* p, std::size_t n, Reply& reply) {
    if (n < kBlockParams) {
        reply.endCode = END_COMMAND_TOO_SHORT;
        return;
    }
    if (n > kBlockParams) {
        reply.endCode = END_COMMAND_TOO_LONG;
        return;
    }
    const std::optional<AreaRef> area = findArea(p[0]);
    if (!area) {
        reply.endCode = END_AREA_TYPE;
        return;
    }
    const std::size_t count = be16(p + 4);
    const std::optional<std::size_t> start = runStart(*area, be16(p + 1), p[3], count, reply);
    if (!start) return;
    const std::size_t size = area->bits ? 1 : 2;
    // Bits take a whole byte each in the answer, so the limit of 1998 bytes allows 1998 bits but
    // only 999 words.
    if (count * size > kMaxReadData) {
        reply.endCode = END_RESPONSE_TOO_LONG;
        return;
    }
    reply.data.reserve(count * size);
    for (std::size_t i = 0; i < count; ++i) {
        if (area->bits) {
            reply.data.push_back(memory.bit(area->memory, *start + i) ? 1 : 0);
        } else {
            const std::uint16_t value = memory.word(area->memory, *start + i);
            reply.data.push_back(static_cast<std::uint8_t>(value >> 8));
            reply.data.push_back(static_cast<std::uint8_t>(value));
        }
    }
    // Tells the caller how many bytes to cut from data to remove exactly one element.
    reply.lastElement = size;
}

void blockWrite(Memory& memory, const std::uint8_t* p, std::size_t n, Reply& reply) {
    if (n < kBlockParams) {
        reply.endCode = END_COMMAND_TOO_SHORT;
        return;
    }
    const std::optional<AreaRef> area = findArea(p[0]);
    if (!area) {
        reply.endCode = END_AREA_TYPE;
        return;
    }
    const std::size_t count = be16(p + 4);
    const std::optional<std::size_t> start = runStart(*area, be16(p + 1), p[3], count, reply);
    if (!start) return;
    const std::uint8_t* values = p + kBlockParams;
    const std::size_t size = area->bits ? 1 : 2;
    // The match must be exact: three words need six bytes. The subtraction cannot wrap because
    // shorter requests were refused above.
    if (n - kBlockParams != count * size) {
        reply.endCode = END_DATA_MISMATCH;
        return;
    }
    if (area->bits) {
        // All values are checked before the first bit is set, so a refused write leaves the memory
        // unchanged.
        for (std::size_t i = 0; i < count; ++i) {
            if (values[i] > 1) {
                reply.endCode = END_PARAMETER;
                return;
            }
        }
        for (std::size_t i = 0; i < count; ++i) memory.setBit(area->memory, *start + i, values[i]);
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            memory.setWord(area->memory, *start + i, be16(values + 2 * i));
        }
    }
}

void multipleRead(Memory& memory, const std::uint8_t* p, std::size_t n, Reply& reply) {
    constexpr std::size_t kItem = 4;  // area code, address, bit number
    // A cut item counts as too short even after complete ones: 8 bytes are two items, 10 bytes are
    // refused.
    if (n == 0 || n % kItem != 0) {
        reply.endCode = END_COMMAND_TOO_SHORT;
        return;
    }
    if (n / kItem > kMaxMultipleReadItems) {
        reply.endCode = END_COMMAND_TOO_LONG;
        return;
    }
    // Every item is checked before any answer data are produced.
    for (std::size_t at = 0; at < n; at += kItem) {
        const std::optional<AreaRef> area = findArea(p[at]);
        if (!area) {
            reply.endCode = END_AREA_TYPE;
            return;
        }
        if (!runStart(*area, be16(p + at + 1), p[at + 3], 1, reply)) return;
    }
    for (std::size_t at = 0; at < n; at += kItem) {
        // Dereferenced without a test because the first pass has already accepted this code.
        const AreaRef area = *findArea(p[at]);
        const std::uint16_t address = be16(p + at + 1);
        // Each answer item repeats its area code, giving 2 bytes for a bit and 3 for a word. Items
        // may be mixed, so lastElement is overwritten each time and ends with the size of the last
        // one.
        reply.data.push_back(p[at]);
        if (area.bits) {
            reply.data.push_back(memory.bit(area.memory, std::size_t{address} * 16 + p[at + 3]));
            reply.lastElement = 2;
        } else {
            const std::uint16_t value = memory.word(area.memory, address);
            reply.data.push_back(static_cast<std::uint8_t>(value >> 8));
            reply.data.push_back(static_cast<std::uint8_t>(value));
            reply.lastElement = 3;
        }
    }
}

// A new command needs a handler of this signature and a row in kCommands. params points behind the
// command code, and n counts the bytes from there.
struct CommandRow {
    std::uint16_t code;
    void (*run)(Memory&, const std::uint8_t* params, std::size_t n, Reply&);
};

constexpr CommandRow kCommands[] = {
    {0x0101, blockRead},
    {0x0102, blockWrite},
    {0x0104, multipleRead},
};

}  // namespace

std::optional<Reply> startReply(const std::uint8_t* request, std::size_t n) {
    // The length is tested first, so the header and command code can be read without further
    // checks.
    if (n < kHeaderSize + 2 || (request[ICF] & ICF_RESPONSE) != 0) return std::nullopt;
    Reply reply;
    std::array<std::uint8_t, kHeaderSize + 2>& h = reply.head;
    // 0xC0 includes ICF_RESPONSE, so this function would refuse the answer if it came back as a
    // request.
    h[ICF] = 0xC0;
    h[RSV] = 0x00;
    h[GCT] = request[GCT];
    h[DNA] = request[SNA];
    h[DA1] = request[SA1];
    h[DA2] = request[SA2];
    h[SNA] = request[DNA];
    h[SA1] = request[DA1];
    h[SA2] = request[DA2];
    h[SID] = request[SID];
    h[kHeaderSize] = request[kHeaderSize];
    h[kHeaderSize + 1] = request[kHeaderSize + 1];
    reply.command = be16(request + kHeaderSize);
    reply.answerWanted = (request[ICF] & ICF_NO_ANSWER) == 0;
    return reply;
}

void execute(Memory& memory, const std::uint8_t* request, std::size_t n, Reply& reply) {
    for (const CommandRow& row : kCommands) {
        if (row.code != reply.command) continue;
        // Applies only to commands in the table; an oversized frame with another code ends as
        // END_UNDEFINED_COMMAND.
        if (n > kMaxFrame) {
            reply.endCode = END_COMMAND_TOO_LONG;
            return;
        }
        // Cannot wrap, since startReply demands at least header and command code.
        row.run(memory, request + kHeaderSize + 2, n - kHeaderSize - 2, reply);
        if (reply.endCode != END_NORMAL) {
            reply.data.clear();
            reply.lastElement = 0;
        }
        return;
    }
    reply.endCode = END_UNDEFINED_COMMAND;
}

std::vector<std::uint8_t> encode(const Reply& reply) {
    std::vector<std::uint8_t> frame(reply.head.begin(), reply.head.end());
    frame.push_back(static_cast<std::uint8_t>(reply.endCode >> 8));
    frame.push_back(static_cast<std::uint8_t>(reply.endCode));
    frame.insert(frame.end(), reply.data.begin(), reply.data.end());
    return frame;
}

}  // namespace sim::fins
