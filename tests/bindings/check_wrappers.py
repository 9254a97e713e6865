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
        sentences = header.result_sentences(HEADER)
        for value, (name, sentence) in errors.RESULTS.items():
            self.assertEqual(sentence, sentences.get(name, sentence), name)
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


def split_arguments(text):
    return [a.strip() for a in text.split(",") if a.strip()]


class DotNet(unittest.TestCase):
    SOURCE = os.path.join(ROOT, "bindings", "dotnet", "PlcWire.cs")
    # C# parameter types that carry each kind of the header's arguments.
    TYPES = {
        "int32": {"int"}, "text_in": {"string"}, "text_out": {"StringBuilder", "byte[]"},
        "words_in": {"ushort[]"}, "words_out": {"ushort[]", "ushort"}, "int32_out": {"int"},
        "entries": {"PlcDeviceEntry[]"},
    }
    RESULTS = {"void": "void", "int32": "int", "uint32": "uint"}

    def test_pinvoke_class_declares_exactly_the_headers_exports(self):
        with open(self.SOURCE, encoding="utf-8") as f:
            text = f.read()
        pattern = (r"\[DllImport\(Library, CallingConvention = CallingConvention\.StdCall, "
                   r"CharSet = CharSet\.Ansi, ExactSpelling = true\)\]\s*"
                   r"public static extern (\w+) (\w+)\(([^)]*)\);")
        declared = {n: (r, split_arguments(a)) for r, n, a in re.findall(pattern, text)}
        self.assertEqual(text.count("static extern"), len(declared),
                         "an extern without the StdCall, Ansi, ExactSpelling import")
        expected = header.exports(HEADER)
        self.assertEqual(sorted(declared), sorted(n for n, _, _ in expected))
        for name, result, kinds in expected:
            with self.subTest(name=name):
                got_result, arguments = declared[name]
                self.assertEqual(got_result, self.RESULTS[result])
                self.assertEqual(len(arguments), len(kinds))
                for kind, argument in zip(kinds, arguments):
                    ctype = re.sub(r"^(\[\w+\]\s*)?(out |ref )?", "", argument).rsplit(" ", 1)[0]
                    self.assertIn(ctype, self.TYPES[kind], argument)

    def test_result_codes_are_the_headers(self):
        with open(self.SOURCE, encoding="utf-8") as f:
            text = f.read()
        codes = {n: int(v, 16) for n, v in
                 re.findall(r"public const uint (RESULT_\w+) = (0x[0-9A-F]+);", text)}
        self.assertEqual(codes, header.result_codes(HEADER))
        sentences = header.result_sentences(HEADER)
        for name in codes:
            self.assertIn('name = "%s"; sentence = "%s"' % (name, sentences.get(name, "")), text)


class Vba(unittest.TestCase):
    SOURCE = os.path.join(ROOT, "bindings", "vba", "plcwire.bas")
    TYPES = {
        "int32": "ByVal Long", "text_in": "ByVal String", "text_out": "ByVal String",
        "words_in": "ByRef Integer", "words_out": "ByRef Integer", "int32_out": "ByRef Long",
        "entries": "ByRef PlcDeviceEntry",
    }

    def read(self):
        with open(self.SOURCE, "rb") as f:
            data = f.read()
        self.assertNotIn(b"\n", data.replace(b"\r\n", b""), "the module has lines without CR LF")
        return data.decode("ascii")

    def declarations(self, block):
        pattern = (r"Public Declare (PtrSafe )?(Function|Sub) (\w+) Lib \"plcwire\.dll\" "
                   r"\(([^)]*)\)( As Long)?")
        return {n: (ptrsafe, kind, split_arguments(args), ret)
                for ptrsafe, kind, n, args, ret in re.findall(pattern, block)}

    def test_declare_lines_are_the_headers_exports_for_both_office_widths(self):
        text = self.read()
        vba7, rest = text.split("#If VBA7 Then", 1)[1].split("#Else", 1)
        older = rest.split("#End If", 1)[0]
        expected = header.exports(HEADER)
        for block, ptrsafe in ((vba7, "PtrSafe "), (older, "")):
            declared = self.declarations(block)
            self.assertEqual(block.count("Declare"), len(declared))
            self.assertEqual(sorted(declared), sorted(n for n, _, _ in expected))
            for name, result, kinds in expected:
                with self.subTest(name=name, ptrsafe=ptrsafe):
                    safe, kind, arguments, returns = declared[name]
                    self.assertEqual(safe, ptrsafe)
                    self.assertEqual((kind, returns),
                                     ("Sub", "") if result == "void" else ("Function", " As Long"))
                    self.assertEqual([re.sub(r" \w+ As ", " ", a) for a in arguments],
                                     [self.TYPES[k] for k in kinds])

    def test_result_constants_and_names_are_the_headers(self):
        text = self.read()
        constants = {}
        for name, value in re.findall(r"Public Const (RESULT_\w+) As Long = &H([0-9A-F]+)&?", text):
            constants[name] = int(value, 16)
        self.assertEqual(constants, header.result_codes(HEADER))
        for name in constants:
            self.assertIn('Case %s: ResultName = "%s"' % (name, name), text)
        self.assertIn("Public Type PlcDeviceEntry\r\n    DeviceType As Long\r\n    Address As Long"
                      "\r\n    BitNumber As Long\r\nEnd Type", text)


class VersionTexts(unittest.TestCase):
    def test_packages_and_man_pages_state_the_headers_version(self):
        with open(HEADER, encoding="utf-8") as f:
            version = re.search(r'#define PLCWIRE_VERSION_STRING "([^"]+)"', f.read()).group(1)
        texts = {
            "python/pyproject.toml": r'^version = "([^"]+)"',
            "python/plcwire/__init__.py": r'^__version__ = "([^"]+)"',
            "docs/man/plcwire.1": r'"plcwire ([0-9.]+)"',
            "docs/man/plcwire-sim.1": r'"plcwire ([0-9.]+)"',
            "docs/man/plcwire.3": r'"plcwire ([0-9.]+)"',
            "CHANGES.md": r"^## ([0-9]+\.[0-9]+\.[0-9]+)$",
        }
        for path, pattern in texts.items():
            with self.subTest(path=path), open(os.path.join(ROOT, path), encoding="utf-8") as f:
                self.assertEqual(re.search(pattern, f.read(), flags=re.M).group(1), version)


if __name__ == "__main__":
    unittest.main()
