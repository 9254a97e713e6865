#!/usr/bin/env python3
"""Writes D100..D102 of a controller speaking MC 3E binary frames over UDP, reads them
back and prints them, through libplcwire with ctypes.

    PLCWIRE_LIBRARY=build/native/libplcwire.so python3 tools/examples/write_read.py 127.0.0.1 5000
"""
import ctypes
import os
import sys

lib = ctypes.CDLL(os.environ.get("PLCWIRE_LIBRARY", "libplcwire.so"))
for name in ("PLC_Open", "PLC_Close", "PLC_ReadDeviceBlock", "PLC_WriteDeviceBlock"):
    getattr(lib, name).restype = ctypes.c_uint32
lib.setIPAddress.argtypes = [ctypes.c_int32, ctypes.c_char_p]

VENDOR_MITSUBISHI, PROTOCOL_MC_3E, RESULT_OK = 0, 1, 0
DEVICE_D = 9  # MC device type of the data registers

ip = sys.argv[1] if len(sys.argv) > 1 else "127.0.0.1"
port = int(sys.argv[2]) if len(sys.argv) > 2 else 5000
channel = 0

lib.setPLCVender(channel, VENDOR_MITSUBISHI)
lib.setProtocol(channel, PROTOCOL_MC_3E)
lib.setIsUDP(channel, 1)
lib.setIsAscii(channel, 0)
lib.setIPAddress(channel, ip.encode("ascii"))
lib.setPortNumber(channel, port)
lib.setTimeout(channel, 2000)

result = lib.PLC_Open(channel)
if result != RESULT_OK:
    sys.exit("open failed: 0x%08X" % result)
values = (ctypes.c_uint16 * 3)(1234, 5678, 9012)
done = ctypes.c_int32(0)
result = lib.PLC_WriteDeviceBlock(channel, DEVICE_D, 100, 3, values, ctypes.byref(done))
if result == RESULT_OK:
    values = (ctypes.c_uint16 * 3)()
    result = lib.PLC_ReadDeviceBlock(channel, DEVICE_D, 100, 3, values, ctypes.byref(done))
lib.PLC_Close(channel)
if result != RESULT_OK:
    sys.exit("failed: 0x%08X after %d words" % (result, done.value))
for i, value in enumerate(values):
    print("D%d = %d" % (100 + i, value))
