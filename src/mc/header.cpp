// Request headers of the 1E, 3E and 4E frames, in binary and ASCII code.
#include <cstring>

#include "mc/mc.h"

// The configuration is read anew on each call, and mcBuildHeader, mcCheckResponse and mcExchange
// each call this. Protocol and IsAscii must therefore not change while a request is under way, or
// its parts would follow different codings.
McCoding mcCoding(int ch) {
    const ChannelConfig& c = g_config[ch];
    McFrame frame = c.Protocol == PROTOCOL_MC_1E   ? McFrame::k1E
                    : c.Protocol == PROTOCOL_MC_3E ? McFrame::k3E
                                                   : McFrame::k4E;
    return McCoding{frame, c.IsAscii != 0};
}

int mcWriteHeader(std::uint8_t* out, McCoding coding, const McConfig& mc,
                  std::uint16_t* serialNumber, std::uint16_t command, std::uint16_t subcommand,
                  std::uint16_t requestDataLength, int* lengthOffset) {
    FrameWriter w{out, kBufferSize, 0, false};
    const auto network = static_cast<std::uint32_t>(mc.NetworkNumber);
    const auto pc = static_cast<std::uint32_t>(mc.PCNumber);
    const auto io = static_cast<std::uint32_t>(mc.RequestIONo);
    const auto station = static_cast<std::uint32_t>(mc.RequestStnNo);
    const auto timer = static_cast<std::uint32_t>(mc.CpuWatchTimer);

    if (coding.frame == McFrame::k1E) {
        *lengthOffset = 0;
        if (coding.ascii) {
            w.putHex(command, 2);
            w.putHex(pc, 2);
            w.putHex(timer, 4);
        } else {
            w.putByte(static_cast<std::uint8_t>(command));
            w.putByte(static_cast<std::uint8_t>(pc));
            w.putLe16(static_cast<std::uint16_t>(timer));
        }
        return w.pos;
    }

    const bool is4E = coding.frame == McFrame::k4E;
    if (coding.ascii) {
        if (is4E) {
            // The ASCII 4E header carries the serial number as it stands.
            w.putText("5400");
            w.putHex(*serialNumber, 4);
            w.putText("0000");
        } else {
            w.putText("5000");
        }
        w.putHex(network, 2);
        w.putHex(pc, 2);
        w.putHex(io, 4);
        w.putHex(station, 2);
        *lengthOffset = w.pos;
        w.putHex(requestDataLength, 4);
        w.putHex(timer, 4);
        w.putHex(command, 4);
        w.putHex(subcommand, 4);
        return w.pos;
    }

    if (is4E) {
        // The binary 4E header always carries serial number 1 and leaves it set.
        *serialNumber = 1;
        w.putByte(0x54);
        w.putByte(0x00);
        w.putLe16(1);
        w.putLe16(0);
    } else {
        w.putByte(0x50);
        w.putByte(0x00);
    }
    w.putByte(static_cast<std::uint8_t>(network));
    w.putByte(static_cast<std::uint8_t>(pc));
    w.putLe16(static_cast<std::uint16_t>(io));
    w.putByte(static_cast<std::uint8_t>(station));
    *lengthOffset = w.pos;
    w.putLe16(requestDataLength);
    w.putLe16(static_cast<std::uint16_t>(timer));
    w.putLe16(command);
    w.putLe16(subcommand);
    return w.pos;
}

int mcBuildHeader(int ch, std::uint16_t command, std::uint16_t subcommand,
                  std::uint16_t requestDataLength, int* lengthOffset) {
    ChannelState& s = g_state[ch];
    // The clearing wipes anything already in the buffer, so the header must be built before the
    // body is written behind it.
    std::memset(s.sendBuffer, 0, sizeof s.sendBuffer);
    return mcWriteHeader(s.sendBuffer, mcCoding(ch), g_mc[ch], &s.frameSerialNumber, command,
                         subcommand, requestDataLength, lengthOffset);
}

FrameWriter mcWriterAt(int ch, int pos) {
    return FrameWriter{g_state[ch].sendBuffer, kBufferSize, pos, false};
}

void mcSetRequestLength(std::uint8_t* frame, McCoding coding, int lengthOffset, int total) {
    if (coding.frame == McFrame::k1E) return;
    const int fieldWidth = coding.ascii ? 4 : 2;
    const auto length = static_cast<std::uint16_t>(total - lengthOffset - fieldWidth);
    FrameWriter w{frame, kBufferSize, lengthOffset, false};
    if (coding.ascii) {
        w.putHex(length, 4);
    } else {
        w.putLe16(length);
    }
}
