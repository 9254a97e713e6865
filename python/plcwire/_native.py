"""The library itself: loading it and the ctypes declaration of every export."""
import ctypes
import ctypes.util
import os
import sys


class PlcDeviceEntry(ctypes.Structure):
    """One record of the device list of the random operations."""

    _fields_ = [
        ("deviceType", ctypes.c_int32),
        ("address", ctypes.c_int32),
        ("bitNumber", ctypes.c_int32),
    ]


I32 = ctypes.c_int32
U32 = ctypes.c_uint32
TEXT = ctypes.c_char_p
WORDS = ctypes.POINTER(ctypes.c_uint16)
I32P = ctypes.POINTER(ctypes.c_int32)
ENTRIES = ctypes.POINTER(PlcDeviceEntry)

# Every export of plcwire.h: result type and argument types.
EXPORTS = {
    "getTimeout": (I32, (I32,)),
    "setTimeout": (None, (I32, I32)),
    "getPLCVender": (I32, (I32,)),
    "setPLCVender": (None, (I32, I32)),
    "getProtocol": (I32, (I32,)),
    "setProtocol": (None, (I32, I32)),
    "getMCFormat": (I32, (I32,)),
    "setMCFormat": (None, (I32, I32)),
    "getIsUDP": (I32, (I32,)),
    "setIsUDP": (None, (I32, I32)),
    "getIsAscii": (I32, (I32,)),
    "setIsAscii": (None, (I32, I32)),
    "getPortNumber": (I32, (I32,)),
    "setPortNumber": (None, (I32, I32)),
    "getIPAddress": (None, (I32, TEXT)),
    "setIPAddress": (None, (I32, TEXT)),
    "getBindAdapter": (None, (I32, TEXT)),
    "setBindAdapter": (None, (I32, TEXT)),
    "getBindPort": (I32, (I32,)),
    "setBindPort": (None, (I32, I32)),
    "getCOMPort": (I32, (I32,)),
    "setCOMPort": (None, (I32, I32)),
    "getBaudRate": (I32, (I32,)),
    "setBaudRate": (None, (I32, I32)),
    "getParity": (I32, (I32,)),
    "setParity": (None, (I32, I32)),
    "getDataBit": (I32, (I32,)),
    "setDataBit": (None, (I32, I32)),
    "getStopBit": (I32, (I32,)),
    "setStopBit": (None, (I32, I32)),
    "getIsLogging": (I32, (I32,)),
    "setIsLogging": (None, (I32, I32)),
    "getAdapterNumber": (I32, ()),
    "getAdapterNameList": (None, (TEXT,)),
    "getIsAvailableCOM": (I32, (I32,)),
    "GetLastProcesssingTime": (I32, (I32,)),
    "PLC_IsOpen": (I32, (I32,)),
    "PLC_Open": (U32, (I32,)),
    "PLC_Close": (U32, (I32,)),
    "PLC_ReadDeviceBlock": (U32, (I32, I32, I32, I32, WORDS, I32P)),
    "PLC_WriteDeviceBlock": (U32, (I32, I32, I32, I32, WORDS, I32P)),
    "PLC_SetBitDevice": (U32, (I32, I32, I32, I32)),
    "PLC_ResetBitDevice": (U32, (I32, I32, I32, I32)),
    "PLC_ReverseBitDevice": (U32, (I32, I32, I32, I32)),
    "PLC_ReadDeviceRandom": (U32, (I32, ENTRIES, I32, WORDS, I32P)),
    "PLC_WriteDeviceRandom": (U32, (I32, ENTRIES, I32, WORDS, I32P)),
    "PLC_ReadBuffer": (U32, (I32, I32, I32, I32, I32, WORDS, I32P)),
    "PLC_WriteBuffer": (U32, (I32, I32, I32, I32, I32, WORDS, I32P)),
    "PLC_GetCpuType": (U32, (I32, TEXT, WORDS)),
    "getAccessStnType": (I32, (I32,)),
    "setAccessStnType": (None, (I32, I32)),
    "getNetworkNumber": (I32, (I32,)),
    "setNetworkNumber": (None, (I32, I32)),
    "getPCNumber": (I32, (I32,)),
    "setPCNumber": (None, (I32, I32)),
    "getRequestIONo": (I32, (I32,)),
    "setRequestIONo": (None, (I32, I32)),
    "getRequestStnNo": (I32, (I32,)),
    "setRequestStnNo": (None, (I32, I32)),
    "getCpuWatchTimer": (I32, (I32,)),
    "setCpuWatchTimer": (None, (I32, I32)),
    "getStnNoC24": (I32, (I32,)),
    "setStnNoC24": (None, (I32, I32)),
    "getNoSumCheckFlag": (I32, (I32,)),
    "setNoSumCheckFlag": (None, (I32, I32)),
    "getGCT": (I32, (I32,)),
    "setGCT": (None, (I32, I32)),
    "getDNA": (I32, (I32,)),
    "setDNA": (None, (I32, I32)),
    "getDA1": (I32, (I32,)),
    "setDA1": (None, (I32, I32)),
    "getDA2": (I32, (I32,)),
    "setDA2": (None, (I32, I32)),
    "getSNA": (I32, (I32,)),
    "setSNA": (None, (I32, I32)),
    "getSA1": (I32, (I32,)),
    "setSA1": (None, (I32, I32)),
    "getSA2": (I32, (I32,)),
    "setSA2": (None, (I32, I32)),
    "getUnitNumber": (I32, (I32,)),
    "setUnitNumber": (None, (I32, I32)),
    "getResponseWaitTime": (I32, (I32,)),
    "setResponseWaitTime": (None, (I32, I32)),
    "getCPUNumber": (I32, (I32,)),
    "setCPUNumber": (None, (I32, I32)),
    "getStationNo": (I32, (I32,)),
    "setStationNo": (None, (I32, I32)),
    "getWaitTimer": (I32, (I32,)),
    "setWaitTimer": (None, (I32, I32)),
}


def _candidates():
    given = os.environ.get("PLCWIRE_LIBRARY")
    if given:
        return [given]
    if sys.platform == "win32":
        return ["plcwire.dll"]
    names = [ctypes.util.find_library("plcwire"), "libplcwire.so.0", "libplcwire.so"]
    # A library installed beside a prefix's bin folder, as `cmake --install` lays it out.
    here = os.path.dirname(os.path.abspath(__file__))
    for up in ("../../../../lib", "../../../../lib64"):
        names.append(os.path.normpath(os.path.join(here, up, "libplcwire.so.0")))
    return [n for n in names if n]


_library = None


def load(path=None):
    """The loaded library with every export declared; PLCWIRE_LIBRARY names it when set."""
    global _library
    if _library is not None and path is None:
        return _library
    loader = ctypes.WinDLL if sys.platform == "win32" else ctypes.CDLL
    errors = []
    for candidate in [path] if path else _candidates():
        try:
            library = loader(candidate)
            break
        except OSError as error:
            errors.append("%s: %s" % (candidate, error))
    else:
        raise OSError(
            "plcwire: the library cannot be loaded (set PLCWIRE_LIBRARY to its path): "
            + "; ".join(errors)
        )
    for name, (result, arguments) in EXPORTS.items():
        function = getattr(library, name)
        function.restype = result
        function.argtypes = list(arguments)
    if path is None:
        _library = library
    return library
