// Settings exports of the FINS record. ActiveSA1 has no export: it is set at open.
#include "core/setting_exports.h"

PLCWIRE_RECORD_SETTING(g_fins, GCT, (v == 2 || v == 7) ? v : old)
PLCWIRE_RECORD_SETTING(g_fins, DNA, v & 0x7F)
PLCWIRE_RECORD_SETTING(g_fins, DA1, v & 0xFF)
PLCWIRE_RECORD_SETTING(g_fins, DA2, v & 0xFF)
PLCWIRE_RECORD_SETTING(g_fins, SNA, v & 0x7F)
PLCWIRE_RECORD_SETTING(g_fins, SA1, v & 0xFF)
PLCWIRE_RECORD_SETTING(g_fins, SA2, v & 0xFF)
PLCWIRE_RECORD_SETTING(g_fins, UnitNumber, v & 0x1F)
PLCWIRE_RECORD_SETTING(g_fins, ResponseWaitTime, v & 0x0F)
