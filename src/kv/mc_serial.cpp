// KV controllers through the MC 1C frame over a COM port: the MC operations over the MC
// serial link on a reduced line (the 1C frame only, delimited as format 1 or, with CR LF, as
// format 4; no text short answers; an answer beginning with DLE is given up like any other
// unknown start), with the KV serial device set and the 1C limits. Nothing is sent at open or
// close.
#include "kv/mc_devices.h"

bool kvMcSerialLine(int ch, McSerialLine* out) {
    const std::int32_t protocol = g_config[ch].Protocol;
    if (protocol != PROTOCOL_KV_MC_SERIAL && protocol != PROTOCOL_KV_MC_SERIAL_CRLF) return false;
    out->frame = McFrame::k1C;
    out->format = protocol == PROTOCOL_KV_MC_SERIAL ? 1 : 4;
    out->ascii = true;
    out->noSumCheck = g_mc[ch].NoSumCheckFlag != 0;
    out->shortForm = false;
    out->dleMayStart = false;
    out->textShortAnswers = false;
    return true;
}

namespace {
const McLink kKvMcSerialLink = McSerialLinkOf<kvMcSerialLine>::kLink;
}  // namespace

// The 1C limits of the MC serial driver, which do not depend on AccessStnType.
const McDriver kKvMcSerial{&kKvMcSerialLink, &kKvMcSerialDevices, mcSerialLimits};

const DriverOps kKvMcSerialOps = KvMcEntries<kKvMcSerial>::ops();
