// Settings exports of the FA-M3 record. StationNo and WaitTimer are stored and reported
// only; no frame carries them.
#include "core/setting_exports.h"

PLCWIRE_RECORD_SETTING(g_fa3, CPUNumber, (v >= 1 && v <= 4) ? v : old)
PLCWIRE_RECORD_SETTING(g_fa3, StationNo, v)
PLCWIRE_RECORD_SETTING(g_fa3, WaitTimer, v & 0x0F)
