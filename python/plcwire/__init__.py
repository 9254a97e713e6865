"""plcwire for Python: the library's channels through ctypes.

    import plcwire
    with plcwire.Channel(0, vendor="mitsubishi", protocol="3e", ip="127.0.0.1", port=5000,
                         udp=True, timeout=2000) as plc:
        print(plc.read("D100", 3))

The library is libplcwire.so (plcwire.dll on Windows), found by the system's loader or
named by the environment variable PLCWIRE_LIBRARY.
"""
from .channel import PROTOCOLS, SETTINGS, VENDORS, Channel
from .devices import Device
from .errors import RESULTS, ControllerError, NoAnswerError, PlcwireError, describe

__version__ = "0.1.0"

__all__ = ["Channel", "Device", "PlcwireError", "ControllerError", "NoAnswerError",
           "describe", "RESULTS", "SETTINGS", "VENDORS", "PROTOCOLS", "__version__"]
