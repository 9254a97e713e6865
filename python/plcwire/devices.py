"""Device names of each family turned into the library's (device type, address, bit).

MC (vendor 0): D100, M0, X1F (hexadecimal where the family numbers so), ZR12345, and D100.F
for bit F of a word. FINS (vendor 1): word areas D100/DM100, CIO10, W3, H5, A20, T5/TIM5,
C5/CNT5, EM100, E0_100 .. E18_100; a ".N" suffix names bit N in the bit-area twin:
CIO10.03. FA-M3 (vendor 3): name and decimal number (D100, Y201), D100.3 for a bit of a
word. KV (vendor 2): mnemonic and number (DM100, MR5).
Every family also takes a tuple (type, address) or (type, address, bit).
"""

VENDOR_MITSUBISHI, VENDOR_OMRON, VENDOR_KEYENCE, VENDOR_YOKOGAWA = 0, 1, 2, 3

# MC device types 0..27: (name, bit device, numbered in hexadecimal).
MC = [
    ("SM", True, False), ("SD", False, False), ("X", True, True), ("Y", True, True),
    ("M", True, False), ("L", True, False), ("F", True, False), ("V", True, False),
    ("B", True, True), ("D", False, False), ("W", False, True), ("TS", True, False),
    ("TC", True, False), ("TN", False, False), ("SS", True, False), ("SC", True, False),
    ("SN", False, False), ("CS", True, False), ("CC", True, False), ("CN", False, False),
    ("SB", True, True), ("SW", False, True), ("S", True, False), ("DX", True, True),
    ("DY", True, True), ("Z", False, False), ("R", False, False), ("ZR", False, True),
]

# FINS word areas: mnemonic -> word type; the bit twin is the word type - 100.
FINS = {"CIO": 100, "W": 101, "H": 102, "A": 103, "TIM": 104, "T": 104, "CNT": 105, "C": 105,
        "DM": 106, "D": 106, "EM": 107}

# FA-M3 device types 0..20 (0..7 bit devices); numbers are decimal.
FA3 = ["X", "Y", "I", "E", "M", "TU", "CU", "L", "D", "B", "F", "R", "V", "Z", "W", "TS",
       "TP", "TI", "CS", "CP", "CI"]

# KV device types by mnemonic (CTH and CTC have three types each: give them as tuples);
# B, VB and W are numbered in hexadecimal.
KV = {"R": 0, "B": 1, "MR": 2, "LR": 3, "CR": 4, "VB": 5, "DM": 6, "EM": 7, "FM": 8, "ZF": 9,
      "W": 10, "TM": 11, "Z": 12, "T": 13, "TC": 14, "TS": 15, "C": 16, "CC": 17, "CS": 18,
      "AT": 25, "CM": 26, "VM": 27}
KV_HEX = {"B", "VB", "W"}


class Device(tuple):
    """(type, address, bit, has_bit)."""

    def __new__(cls, type_, address, bit=0, has_bit=False):
        return super().__new__(cls, (type_, address, bit, has_bit))

    type = property(lambda self: self[0])
    address = property(lambda self: self[1])
    bit = property(lambda self: self[2])
    has_bit = property(lambda self: self[3])


def _number(text, base):
    if not text or any(c not in "0123456789ABCDEF"[:base] for c in text):
        raise ValueError
    return int(text, base)


def _longest(table, word):
    """The longest name of table that starts word: SM before S, CIO before C."""
    best = None
    for name in table:
        if word.startswith(name) and (best is None or len(name) > len(best)):
            best = name
    return best


def parse(vendor, device):
    """The Device that a name or tuple names on a channel of vendor; ValueError if none."""
    if isinstance(device, tuple):
        if len(device) not in (2, 3):
            raise ValueError("a device tuple is (type, address) or (type, address, bit)")
        return Device(int(device[0]), int(device[1]), int(device[2]) if len(device) == 3 else 0,
                      len(device) == 3)
    text = str(device).strip().upper()
    word, _, bit_text = text.partition(".")
    has_bit = "." in text
    try:
        if vendor == VENDOR_MITSUBISHI:
            names = [n for n, _, _ in MC]
            # The longest name first (SM before S); one whose number does not fit gives
            # way to a shorter one.
            for name in sorted((n for n in names if word.startswith(n)), key=len, reverse=True):
                type_ = names.index(name)
                _, is_bit, is_hex = MC[type_]
                try:
                    address = _number(word[len(name):], 16 if is_hex else 10)
                except ValueError:
                    continue
                if not has_bit:
                    return Device(type_, address)
                if is_bit:
                    raise ValueError("%s is a bit device: name the device itself" % name)
                if len(bit_text) != 1:
                    raise ValueError("the bit of a word is one hexadecimal digit 0..F")
                return Device(type_, address, _number(bit_text, 16), True)
            raise ValueError
        if vendor == VENDOR_OMRON:
            if word.startswith("E") and "_" in word:
                bank_text, _, address_text = word[1:].partition("_")
                bank = _number(bank_text, 16)
                if bank > 0x18:
                    raise ValueError
                word_type = 108 + bank if bank < 0x10 else 124 + bank - 0x10
            else:
                name = _longest(FINS, word)
                if name is None:
                    raise ValueError
                word_type, address_text = FINS[name], word[len(name):]
            address = _number(address_text, 10)
            if has_bit:
                bit = _number(bit_text, 10)
                if bit > 15 or len(bit_text) > 2:
                    raise ValueError
                return Device(word_type - 100, address, bit, True)
            return Device(word_type, address)
        if vendor == VENDOR_YOKOGAWA:
            name = _longest(FA3, word)
            if name is None:
                raise ValueError
            type_, address = FA3.index(name), _number(word[len(name):], 10)
            if not has_bit:
                return Device(type_, address)
            bit = _number(bit_text, 10)
            if type_ < 8 or bit > 15:
                raise ValueError("the bit of a word device is 0..15, as D100.3")
            return Device(type_, address, bit, True)
        if vendor == VENDOR_KEYENCE:
            name = _longest(KV, word)
            if name is None or has_bit:
                raise ValueError
            return Device(KV[name], _number(word[len(name):], 16 if name in KV_HEX else 10))
    except ValueError as error:
        detail = str(error) if str(error) and " " in str(error) else ""
        raise ValueError("unknown device %r%s" % (device, ": " + detail if detail else "")) from None
    raise ValueError("no device names for vendor %d: give (type, address)" % vendor)


def is_bit_type(vendor, type_):
    """True where block values are bits (FINS bit areas) or words of 16 bits (MC bit devices)."""
    if vendor == VENDOR_MITSUBISHI:
        return 0 <= type_ < len(MC) and MC[type_][1]
    if vendor == VENDOR_OMRON:
        return 0 <= type_ <= 32
    return False
