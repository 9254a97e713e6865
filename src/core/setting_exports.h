// Get/set export pairs of the integer settings of a channel: the general settings
// (ChannelConfig) and the protocol records (McConfig, FinsConfig, Fa3Config).
#pragma once

#include "core/channel.h"

// Defines getNAME(channel), returning RECORD[channel].NAME, and setNAME(channel, value),
// storing STORE: an expression of `v` (the new value) and `old` (the stored one), so that
// a setter can mask (v & 0xFF), clamp, or ignore a value (keep `old`). When
// REFUSED_WHILE_OPEN is true the setter does nothing on an open channel.
#define PLCWIRE_SETTING(RECORD, NAME, REFUSED_WHILE_OPEN, STORE)                          \
    extern "C" PLCWIRE_API std::int32_t PLCWIRE_CALL get##NAME(std::int32_t ch) {         \
        return RECORD[channelIndex(ch)].NAME;                                             \
    }                                                                                     \
    extern "C" PLCWIRE_API void PLCWIRE_CALL set##NAME(std::int32_t ch, std::int32_t v) { \
        const int c = channelIndex(ch);                                                   \
        if ((REFUSED_WHILE_OPEN) && g_state[c].isOpen != 0) return;                       \
        auto& field = RECORD[c].NAME;                                                     \
        [[maybe_unused]] const std::int32_t old = field;                                  \
        field = (STORE);                                                                  \
    }

// The protocol records' setters are never refused while the channel is open.
#define PLCWIRE_RECORD_SETTING(RECORD, NAME, STORE) PLCWIRE_SETTING(RECORD, NAME, false, STORE)
