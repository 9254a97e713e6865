#!/usr/bin/env python3
"""Every wrapper declares exactly the exports, result codes and device types of the public
headers, so that none can drift from them.

    check_wrappers.py [unittest options]
"""
import os
import re
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import header  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(HERE))
HEADER = os.path.join(ROOT, "include", "plcwire.h")
DEVICES = os.path.join(ROOT, "include", "plcwire_devices.h")
sys.path.insert(0, os.path.join(ROOT, "python"))


class PythonPackage(unittest.TestCase):
    def test_ctypes_declarations_are_the_headers_exports(self):
        import ctypes
        from plcwire import _native

        kinds = {
            None: "void", _native.I32: "int32", _native.U32: "uint32",
            _native.TEXT: "text", _native.WORDS: "words", _native.I32P: "int32_out",
            _native.ENTRIES: "entries",
        }
        plain = {"text_in": "text", "text_out": "text", "words_in": "words",
                 "words_out": "words"}
        expected = {n: (r, [plain.get(a, a) for a in args])
                    for n, r, args in header.exports(HEADER)}
        declared = {n: (kinds[r], [kinds[a] for a in args])
                    for n, (r, args) in _native.EXPORTS.items()}
        self.assertEqual(len(expected), 89)
        self.assertEqual(declared, expected)
        self.assertEqual([f[0] for f in _native.PlcDeviceEntry._fields_],
                         ["deviceType", "address", "bitNumber"])
        self.assertEqual(ctypes.sizeof(_native.PlcDeviceEntry), 12)

    def test_result_codes_are_the_headers(self):
        from plcwire import errors

        self.assertEqual({name: value for value, (name, _) in errors.RESULTS.items()},
                         header.result_codes(HEADER))
        for value, (name, sentence) in errors.RESULTS.items():
            self.assertTrue(sentence, name)

    def test_device_tables_are_the_devices_header(self):
        from plcwire import devices

        macros = header.defines(DEVICES, "PLCWIRE_")
        mc = {n: i for i, (n, _, _) in enumerate(devices.MC)}
        self.assertEqual(mc, {k[len("PLCWIRE_MC_"):]: v for k, v in macros.items()
                              if k.startswith("PLCWIRE_MC_")})
        fa3 = {n: i for i, n in enumerate(devices.FA3)}
        self.assertEqual(fa3, {k[len("PLCWIRE_FA3_"):]: v for k, v in macros.items()
                               if k.startswith("PLCWIRE_FA3_")})
        kv = {k[len("PLCWIRE_KV_"):]: v for k, v in macros.items() if k.startswith("PLCWIRE_KV_")}
        for name, value in devices.KV.items():
            self.assertEqual(kv[name], value, name)
        fins = {k[len("PLCWIRE_FINS_"):]: v for k, v in macros.items()
                if k.startswith("PLCWIRE_FINS_") and not k.endswith("_BIT")}
        for name, value in devices.FINS.items():
            self.assertEqual(fins[{"T": "TIM", "C": "CNT", "D": "DM"}.get(name, name)], value)


if __name__ == "__main__":
    unittest.main()
