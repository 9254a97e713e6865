"""Channel: one of the library's eight channels, with typed operations and exceptions."""
import ctypes

from . import _native, devices
from .errors import RESULT_OK, error_for

VENDORS = {"mitsubishi": 0, "omron": 1, "keyence": 2, "yokogawa": 3}
PROTOCOLS = {"1e": 0, "3e": 1, "4e": 2, "fins": 3, "kv-link": 4, "fa3": 5, "1c": 6, "2c": 7,
             "3c": 8, "4c": 9, "hostlink": 10, "kv-link-serial": 11, "kv-mc-serial": 12,
             "kv-mc-serial-crlf": 13}

# keyword -> the setting's name in the exports (get<Name>/set<Name>).
SETTINGS = {
    "timeout": "Timeout", "vendor": "PLCVender", "protocol": "Protocol",
    "mc_format": "MCFormat", "udp": "IsUDP", "ascii": "IsAscii", "port": "PortNumber",
    "ip": "IPAddress", "bind_adapter": "BindAdapter", "bind_port": "BindPort",
    "com_port": "COMPort", "baud_rate": "BaudRate", "parity": "Parity", "data_bits": "DataBit",
    "stop_bits": "StopBit", "logging": "IsLogging",
    "access_stn_type": "AccessStnType", "network_number": "NetworkNumber",
    "pc_number": "PCNumber", "request_io": "RequestIONo", "request_stn": "RequestStnNo",
    "cpu_watch_timer": "CpuWatchTimer", "stn_no_c24": "StnNoC24",
    "no_sum_check": "NoSumCheckFlag",
    "gct": "GCT", "dna": "DNA", "da1": "DA1", "da2": "DA2", "sna": "SNA", "sa1": "SA1",
    "sa2": "SA2", "unit_number": "UnitNumber", "response_wait_time": "ResponseWaitTime",
    "cpu_number": "CPUNumber", "station_no": "StationNo", "wait_timer": "WaitTimer",
}
_TEXT_SIZES = {"IPAddress": 21, "BindAdapter": 133}
_ORDER = ("vendor", "protocol")  # the family first: the others may depend on it


class Channel:
    """A channel of the library (index 0..7) and its settings.

        with Channel(0, vendor="mitsubishi", protocol="3e", ip="192.168.0.10", port=5000,
                     udp=True) as plc:
            words = plc.read("D100", 3)
            plc.write("D100", [1, 2, 3])
            plc.set_bit("M5")

    Settings are the keywords of SETTINGS (vendor and protocol also by name); the library
    ignores a general setting while the channel is open, except timeout and logging.
    Every failure raises PlcwireError (ControllerError for a controller's own end code,
    NoAnswerError for no answer or no connection)."""

    def __init__(self, index=0, library=None, **settings):
        if not 0 <= index <= 7:
            raise ValueError("channel index is 0..7, not %r" % index)
        self.index = index
        self._lib = _native.load(library)
        if "vendor" in settings and "protocol" not in settings:
            settings["protocol"] = {0: 1, 1: 3, 2: 4, 3: 5}[self._vendor_value(settings["vendor"])]
        for key in sorted(settings, key=lambda k: (k not in _ORDER, k)):
            self.set(key, settings[key])

    @staticmethod
    def _vendor_value(value):
        return VENDORS[value] if isinstance(value, str) else int(value)

    # ---- settings ----
    def set(self, key, value):
        """Stores one setting through its export."""
        if key not in SETTINGS:
            raise KeyError("unknown setting %r (one of %s)" % (key, ", ".join(sorted(SETTINGS))))
        name = SETTINGS[key]
        if key == "vendor":
            value = self._vendor_value(value)
        elif key == "protocol" and isinstance(value, str):
            value = PROTOCOLS[value]
        setter = getattr(self._lib, "set" + name)
        if name in _TEXT_SIZES:
            setter(self.index, str(value).encode("ascii"))
        else:
            setter(self.index, int(value))

    def get(self, key):
        """One setting as the library holds it."""
        name = SETTINGS[key]
        getter = getattr(self._lib, "get" + name)
        if name in _TEXT_SIZES:
            buffer = ctypes.create_string_buffer(_TEXT_SIZES[name])
            getter(self.index, buffer)
            return buffer.value.decode("ascii", "replace")
        return getter(self.index)

    @property
    def vendor(self):
        return self.get("vendor")

    @property
    def last_processing_time(self):
        """Milliseconds of the last operation, as the library measured it."""
        return self._lib.GetLastProcesssingTime(self.index)

    # ---- open and close ----
    @property
    def is_open(self):
        return bool(self._lib.PLC_IsOpen(self.index))

    def open(self):
        self._check(self._lib.PLC_Open(self.index), "open")
        return self

    def close(self):
        self._lib.PLC_Close(self.index)

    def __enter__(self):
        return self.open()

    def __exit__(self, *exc):
        self.close()
        return False

    # ---- operations ----
    def device(self, device):
        """The (type, address, bit, has_bit) of a name or tuple on this channel's family."""
        return devices.parse(self.vendor, device)

    def read(self, device, count=1):
        """count 16-bit values from device on (FINS bit areas: bits; MC bit devices: words
        of 16 bits)."""
        d = self.device(device)
        values = (ctypes.c_uint16 * count)()
        done = ctypes.c_int32(0)
        result = self._lib.PLC_ReadDeviceBlock(self.index, d.type, d.address, count, values,
                                               ctypes.byref(done))
        self._check(result, "read %s" % (device,), done.value)
        return list(values)

    def write(self, device, values):
        """Writes 16-bit values (0..65535, or -32768..-1 as their two's complement)."""
        d = self.device(device)
        words = _words(values)
        done = ctypes.c_int32(0)
        result = self._lib.PLC_WriteDeviceBlock(self.index, d.type, d.address, len(words), words,
                                                ctypes.byref(done))
        self._check(result, "write %s" % (device,), done.value)

    def _bit(self, export, verb, device, bit):
        d = self.device(device)
        number = d.bit if bit is None else int(bit)
        if bit is not None and d.has_bit and d.bit != number:
            raise ValueError("%r already names bit %d" % (device, d.bit))
        self._check(export(self.index, d.type, d.address, number), "%s %s" % (verb, device))

    def set_bit(self, device, bit=None):
        """Sets a bit device, or bit `bit` of a word (also written D100.F, CIO10.03)."""
        self._bit(self._lib.PLC_SetBitDevice, "set", device, bit)

    def reset_bit(self, device, bit=None):
        self._bit(self._lib.PLC_ResetBitDevice, "reset", device, bit)

    def invert_bit(self, device, bit=None):
        self._bit(self._lib.PLC_ReverseBitDevice, "invert", device, bit)

    def _entries(self, names):
        entries = (_native.PlcDeviceEntry * len(names))()
        for entry, name in zip(entries, names):
            d = self.device(name)
            entry.deviceType, entry.address, entry.bitNumber = d.type, d.address, d.bit
        return entries

    def read_random(self, names):
        """One value at each device of the list."""
        names = list(names)
        values = (ctypes.c_uint16 * len(names))()
        done = ctypes.c_int32(0)
        result = self._lib.PLC_ReadDeviceRandom(self.index, self._entries(names), len(names),
                                                values, ctypes.byref(done))
        self._check(result, "random read", done.value)
        return list(values)

    def write_random(self, pairs):
        """Writes one value at each device: a dict or (device, value) pairs."""
        pairs = list(pairs.items()) if isinstance(pairs, dict) else list(pairs)
        words = _words([v for _, v in pairs])
        done = ctypes.c_int32(0)
        result = self._lib.PLC_WriteDeviceRandom(self.index, self._entries([d for d, _ in pairs]),
                                                 len(pairs), words, ctypes.byref(done))
        self._check(result, "random write", done.value)

    def read_buffer(self, module, io, start, count):
        """count words of a module's buffer memory (MC over Ethernet)."""
        values = (ctypes.c_uint16 * count)()
        done = ctypes.c_int32(0)
        result = self._lib.PLC_ReadBuffer(self.index, module, io, start, count, values,
                                          ctypes.byref(done))
        self._check(result, "buffer read", done.value)
        return list(values)

    def write_buffer(self, module, io, start, values):
        words = _words(values)
        done = ctypes.c_int32(0)
        result = self._lib.PLC_WriteBuffer(self.index, module, io, start, len(words), words,
                                           ctypes.byref(done))
        self._check(result, "buffer write", done.value)

    def cpu_type(self):
        """(model name, model code) of the controller (MC over Ethernet)."""
        name = ctypes.create_string_buffer(17)
        code = ctypes.c_uint16(0)
        self._check(self._lib.PLC_GetCpuType(self.index, name, ctypes.byref(code)), "cpu type")
        return name.raw[:16].rstrip(b"\0 ").decode("ascii", "replace"), code.value

    def _check(self, result, operation, done=None):
        if result != RESULT_OK:
            raise error_for(result, operation, done)


def _words(values):
    values = [int(v) for v in values]
    for v in values:
        if not -32768 <= v <= 0xFFFF:
            raise ValueError("%d is not a 16-bit value" % v)
    return (ctypes.c_uint16 * len(values))(*[v & 0xFFFF for v in values])
