"""Reads the public header as a wrapper must mirror it: every export with its result and
argument types, and every result code with its value.

The result codes may be plain #define lines or rows of an X-macro list in a header that
plcwire.h includes from its own folder; both are read.
"""
import os
import re

# C types of the header, in the few kinds the wrappers distinguish.
KINDS = {
    "void": "void",
    "int32_t": "int32",
    "uint32_t": "uint32",
    "char*": "text_out",
    "const char*": "text_in",
    "uint16_t*": "words_out",
    "const uint16_t*": "words_in",
    "int32_t*": "int32_out",
    "const PlcDeviceEntry*": "entries",
}


def _source(path, seen=None):
    """The header's text with its local includes pasted in, comments removed."""
    seen = seen if seen is not None else set()
    path = os.path.abspath(path)
    if path in seen:
        return ""
    seen.add(path)
    with open(path, encoding="utf-8") as f:
        text = f.read()
    folder = os.path.dirname(path)

    def include(match):
        local = os.path.join(folder, match.group(1))
        return _source(local, seen) if os.path.exists(local) else ""

    text = re.sub(r'^\s*#\s*include\s+"([^"]+)"', include, text, flags=re.M)
    return re.sub(r"/\*.*?\*/|//[^\n]*", " ", text, flags=re.S)


def exports(header):
    """[(name, result kind, [argument kinds])] in the header's order."""
    text = _source(header)
    found = []
    pattern = r"^\s*PLCWIRE_API\s+([^;(]*?)\s*PLCWIRE_CALL\s+(\w+)\s*\(([^)]*)\)\s*;"
    for result, name, arguments in re.findall(pattern, text, flags=re.M | re.S):
        kinds = []
        for argument in arguments.split(","):
            argument = " ".join(argument.split())
            if not argument or argument == "void":
                continue
            ctype = re.sub(r"\s*\b\w+$", "", argument).replace(" *", "*").strip()
            kinds.append(KINDS[ctype])
        found.append((name, KINDS[" ".join(result.split())], kinds))
    return found


def result_codes(header):
    """{name: value} of every RESULT_ code the header defines."""
    text = _source(header)
    codes = {}
    for name, value in re.findall(r"\b(RESULT_[A-Z0-9_]+)\b[\s,]+(0x[0-9A-Fa-f]+)[uUlL]*", text):
        codes[name] = int(value, 16)
    return codes


def defines(header, prefix):
    """{name: integer} of the plain integer macros starting with prefix."""
    text = _source(header)
    pattern = r"^\s*#\s*define\s+(%s\w*)\s+(0x[0-9A-Fa-f]+|\d+)[uU]?\s*$" % prefix
    return {n: int(v, 0) for n, v in re.findall(pattern, text, flags=re.M)}


def result_sentences(header):
    """{name: sentence} of the PLCWIRE_RESULT_CODE(name, "sentence") rows, where the header
    has them (adjacent string literals joined)."""
    text = _source(header)
    sentences = {}
    for name, literals in re.findall(r"PLCWIRE_RESULT_CODE\(\s*(RESULT_\w+)\s*,((?:\s*\"[^\"]*\")+)\s*\)",
                                     text):
        sentences[name] = "".join(re.findall(r'"([^"]*)"', literals))
    return sentences
