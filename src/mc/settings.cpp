// Settings exports of the MC protocol record: routing numbers, the CPU watch timer and
// the serial station number and sum-check switch. A value wider than its field is cut
// by the field's mask.
#include "core/setting_exports.h"

PLCWIRE_RECORD_SETTING(g_mc, AccessStnType, (v >= 0 && v <= 2) ? v : old)
PLCWIRE_RECORD_SETTING(g_mc, NetworkNumber, v & 0xFF)
PLCWIRE_RECORD_SETTING(g_mc, PCNumber, v & 0xFF)
PLCWIRE_RECORD_SETTING(g_mc, RequestIONo, v & 0x3FF)
PLCWIRE_RECORD_SETTING(g_mc, RequestStnNo, v & 0x1F)
PLCWIRE_RECORD_SETTING(g_mc, CpuWatchTimer, v & 0xFFFF)
PLCWIRE_RECORD_SETTING(g_mc, StnNoC24, v & 0x1F)
PLCWIRE_RECORD_SETTING(g_mc, NoSumCheckFlag, v != 0 ? 1 : 0)
