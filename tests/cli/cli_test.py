#!/usr/bin/env python3
"""The plcwire and plcwire-sim programs run as a user runs them, as subprocesses.

    cli_test.py PLCWIRE PLCWIRE_SIM [unittest options]

Simulators listen on 127.0.0.1 only. Direct mode (--family ... --seed FILE) serves the
seeded-read cases; the control mode (--control 0) lets the other cases create instances,
read the simulator's memory after a command and inject end codes.
"""
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest

PLCWIRE = None
SIM = None


def run(*args, timeout=30):
    """Runs plcwire with args; returns (exit status, stdout, stderr)."""
    p = subprocess.run([PLCWIRE, *args], capture_output=True, text=True, timeout=timeout)
    return p.returncode, p.stdout, p.stderr


def free_port(kind):
    """A loopback port that nothing listens on (bound and released at once)."""
    s = socket.socket(socket.AF_INET, kind)
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


class DirectSim:
    """plcwire-sim serving one simulator, stopped by its process id."""

    def __init__(self, *flags, seed=None):
        args = [SIM, *flags, "--port", "0"]
        self.seed_file = None
        if seed is not None:
            self.seed_file = tempfile.NamedTemporaryFile("w", suffix=".seed", delete=False)
            self.seed_file.write(seed)
            self.seed_file.close()
            args += ["--seed", self.seed_file.name]
        self.proc = subprocess.Popen(args, stdout=subprocess.PIPE, text=True)
        line = self.proc.stdout.readline()
        m = re.match(r"ready port=(\d+)", line)
        if not m:
            self.stop()
            raise RuntimeError("plcwire-sim did not get ready: %r" % line)
        self.port = m.group(1)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(timeout=10)
        self.proc.stdout.close()
        if self.seed_file is not None:
            os.unlink(self.seed_file.name)


class ControlSim:
    """plcwire-sim in control mode: instances, memory and faults through control lines."""

    def __init__(self):
        self.proc = subprocess.Popen([SIM, "--control", "0"], stdout=subprocess.PIPE, text=True)
        line = self.proc.stdout.readline()
        m = re.match(r"ready control=(\d+)", line)
        if not m:
            self.stop()
            raise RuntimeError("plcwire-sim did not get ready: %r" % line)
        self.sock = socket.create_connection(("127.0.0.1", int(m.group(1))), timeout=10)
        self.file = self.sock.makefile("rw")

    def send(self, line):
        self.file.write(line + "\n")
        self.file.flush()
        reply = self.file.readline().strip()
        if not reply.startswith("ok"):
            raise RuntimeError("%s -> %s" % (line, reply))
        return reply[3:]

    def new(self, what):
        """Creates an instance; returns (id, port)."""
        ident, port = self.send("new " + what).split()
        return ident, port

    def stop(self):
        try:
            self.file.close()
            self.sock.close()
        except (AttributeError, OSError):
            pass
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(timeout=10)
        self.proc.stdout.close()


class Demo(unittest.TestCase):
    def test_demo_shows_the_values_it_wrote_and_succeeds(self):
        code, out, err = run("demo")
        self.assertEqual(code, 0, out + err)
        for family in ("MC 3E binary over UDP", "MC 4E ASCII over TCP", "FINS over UDP",
                       "FINS over TCP", "FINS through Host Link over a serial line",
                       "FA-M3 binary over UDP", "FA-M3 ASCII over TCP",
                       "MC 4C format 4 over a pseudo-terminal",
                       "MC 4C format 5 (binary) over a pseudo-terminal"):
            self.assertIn(family, out)
        # Every family read back the three words it wrote.
        self.assertEqual(out.count("read D100..D102"), 9)
        self.assertEqual(len(re.findall(r"read D100\.\.D102 +1234 5678 9012 +ok", out)), 9)
        self.assertNotIn("WRONG", out)
        self.assertRegex(out, r"demo: all \d+ steps gave the expected values")


class SeededRead(unittest.TestCase):
    """plcwire read against plcwire-sim in direct mode with a seed file."""

    def test_mc_words_and_bit_device_in_table_and_json(self):
        sim = DirectSim("--family", "mc", "--frame", "3e", "--code", "binary", "--udp",
                        seed="D 100 1234 5678 65535\nX 1F0 0x8001\n")
        try:
            base = ["--ip", "127.0.0.1", "--port", sim.port]
            code, out, err = run(*base, "read", "D100", "3")
            self.assertEqual(code, 0, err)
            rows = [line.split() for line in out.splitlines()[1:]]
            self.assertEqual(rows, [["D100", "1234", "0x04D2"], ["D101", "5678", "0x162E"],
                                    ["D102", "65535", "0xFFFF"]])

            code, out, err = run(*base, "--json", "read", "D100", "3")
            self.assertEqual(code, 0, err)
            doc = json.loads(out)
            self.assertEqual(doc["type"], 9)
            self.assertEqual([(v["device"], v["value"]) for v in doc["values"]],
                             [("D100", 1234), ("D101", 5678), ("D102", 65535)])

            # X is numbered in hexadecimal, and each word holds 16 devices.
            code, out, err = run(*base, "read", "x1f0", "2")
            self.assertEqual(code, 0, err)
            self.assertRegex(out, r"X1F0 +32769 +0x8001 +1000 0000 0000 0001")
            self.assertRegex(out, r"X200 +0 +0x0000")
        finally:
            sim.stop()

    def test_fins_words_and_bit_area_over_tcp(self):
        sim = DirectSim("--family", "fins", "--tcp", seed="D 100 7 8\nCIO 10 0x8002\n")
        try:
            base = ["--protocol", "fins", "--tcp", "--ip", "127.0.0.1", "--port", sim.port]
            code, out, err = run(*base, "--json", "read", "DM100", "2")
            self.assertEqual(code, 0, err)
            self.assertEqual([v["value"] for v in json.loads(out)["values"]], [7, 8])
            self.assertEqual(json.loads(out)["type"], 106)

            # A run of bits from bit 0 of the word, one value per bit.
            code, out, err = run(*base, "--json", "read", "CIO10.00", "17")
            self.assertEqual(code, 0, err)
            values = {v["device"]: v["value"] for v in json.loads(out)["values"]}
            self.assertEqual(len(values), 17)
            self.assertEqual((values["CIO10.01"], values["CIO10.15"], values["CIO11.00"]),
                             (1, 1, 0))
            self.assertEqual(sum(values.values()), 2)
        finally:
            sim.stop()


class CommandsReachTheController(unittest.TestCase):
    """Each command changes what the simulator holds, as its device names say."""

    @classmethod
    def setUpClass(cls):
        cls.sim = ControlSim()
        cls.mc, port = cls.sim.new("mc 3e ascii tcp")
        cls.mc_args = ["--tcp", "--ascii", "--ip", "127.0.0.1", "--port", port]
        cls.fins, port = cls.sim.new("fins udp")
        cls.fins_args = ["--protocol", "fins", "--ip", "127.0.0.1", "--port", port]
        cls.fa3, port = cls.sim.new("fa3 ascii tcp")
        cls.fa3_args = ["--protocol", "fa3", "--cpu", "2", "--tcp", "--ascii", "--ip",
                        "127.0.0.1", "--port", port]
        cls.kv, port = cls.sim.new("kv tcp")
        cls.kv_args = ["--protocol", "kv", "--tcp", "--ip", "127.0.0.1", "--port", port]
        cls.kv_serial, path = cls.sim.new("kv pty")
        os.environ["PLCWIRE_COM5"] = path
        cls.kv_serial_args = ["--protocol", "kv", "--com", "5"]
        cls.hostlink, path = cls.sim.new("hostlink unit 4 pty")
        os.environ["PLCWIRE_COM6"] = path
        cls.hostlink_args = ["--protocol", "hostlink", "--com", "6", "--unit-number", "4",
                             "--baud", "19200", "--stop-bits", "2"]
        # DA1 1 selects the long header.
        cls.hostlink_long, path = cls.sim.new("hostlink unit 4 pty")
        os.environ["PLCWIRE_COM7"] = path
        cls.hostlink_long_args = ["--protocol", "hostlink", "--com", "7", "--unit-number", "4",
                                  "--da1", "1"]
        cls.kvmc, port = cls.sim.new("kv-mc 4e binary tcp")
        cls.kvmc_args = ["--protocol", "kv-mc4e", "--tcp", "--ip", "127.0.0.1", "--port", port]
        cls.kvmc_serial, path = cls.sim.new("kv-mc 1c 1 pty")
        os.environ["PLCWIRE_COM8"] = path
        cls.kvmc_serial_args = ["--protocol", "kv-mc1c", "--com", "8"]

    @classmethod
    def tearDownClass(cls):
        cls.sim.stop()

    def test_mc_commands(self):
        cases = [
            # command, control line, its expected reply
            (["write", "D200", "1", "-1", "0x10"], "read D 200 3", "1 65535 16"),
            (["write", "W1F", "0b101"], "read W 1F 1", "5"),
            (["write", "ZR12345", "9"], "read ZR 12345 1", "9"),
            (["write", "9:300", "4"], "read D 300 1", "4"),
            # Two-letter names win over their one-letter prefixes.
            (["write", "SD5", "3"], "read SD 5 1", "3"),
            (["write", "SW1A", "2"], "read SW 1A 1", "2"),
            (["set", "DX1F"], "readbits DX 1F 1", "1"),
            (["set", "M5"], "readbits M 5 1", "1"),
            (["set", "Y1F"], "readbits Y 1F 1", "1"),
            (["set", "D10", "3"], "read D 10 1", "8"),
            (["invert", "D10.3"], "read D 10 1", "0"),
            (["set", "D11.F"], "read D 11 1", "32768"),
            (["random-write", "D400=5", "M16=0x3"], "read D 400 1", "5"),
            (["random-write", "D401=6", "M16=0x3"], "readbits M 16 3", "1 1 0"),
        ]
        for command, control, expected in cases:
            with self.subTest(command=command):
                code, out, err = run(*self.mc_args, *command)
                self.assertEqual(code, 0, out + err)
                self.assertEqual(self.sim.send("mem %s %s" % (self.mc, control)), expected)

    def test_mc_random_read_buffer_and_cpu(self):
        self.sim.send("mem %s write D 500 11 22" % self.mc)
        self.sim.send("mem %s bufwrite 3 0x20 258 772" % self.mc)
        self.sim.send("set %s cpu TESTCPU 0123" % self.mc)
        code, out, err = run(*self.mc_args, "--json", "random-read", "D501", "D500")
        self.assertEqual(code, 0, err)
        self.assertEqual([v["value"] for v in json.loads(out)["values"]], [22, 11])
        code, out, err = run(*self.mc_args, "--json", "buffer-read", "-1", "3", "16", "2")
        self.assertEqual(code, 0, err)
        self.assertEqual([v["value"] for v in json.loads(out)["values"]], [258, 772])
        code, out, err = run(*self.mc_args, "buffer-write", "-1", "3", "0x20", "7")
        self.assertEqual(code, 0, err)
        self.assertEqual(self.sim.send("mem %s bufread 3 0x40 1" % self.mc), "7")
        code, out, err = run(*self.mc_args, "--json", "cpu")
        self.assertEqual(code, 0, err)
        self.assertEqual(json.loads(out)["model"], "TESTCPU")
        self.assertEqual(json.loads(out)["code"], 0x123)

    def test_fins_commands(self):
        cases = [
            (["write", "D100", "1", "2"], "read D 100 2", "1 2"),
            (["write", "E0_100", "9"], "read EM0 100 1", "9"),
            (["write", "E10_5", "8"], "read EM10 5 1", "8"),
            (["write", "H5", "3"], "read H 5 1", "3"),
            (["write", "106:300", "4"], "read D 300 1", "4"),
            (["set", "CIO10.03"], "readbits CIO 10 3 1", "1"),
            (["set", "W3", "15"], "readbits W 3 15 1", "1"),
            (["reset", "CIO10.3"], "readbits CIO 10 3 1", "0"),
            (["invert", "A20.00"], "readbits A 20 0 1", "1"),
            (["write", "CIO20.00", "1", "0", "1"], "readbits CIO 20 0 3", "1 0 1"),
        ]
        for ident, args in ((self.fins, self.fins_args), (self.hostlink, self.hostlink_args),
                            (self.hostlink_long, self.hostlink_long_args)):
            for command, control, expected in cases:
                with self.subTest(args=args, command=command):
                    code, out, err = run(*args, *command)
                    self.assertEqual(code, 0, out + err)
                    self.assertEqual(self.sim.send("mem %s %s" % (ident, control)), expected)
        # Host Link frames carry the unit number, and the header form the settings select.
        for ident, start in ((self.hostlink, b"@04FA000"), (self.hostlink_long, b"@04FA0800007")):
            for frame in self.sim.send("frames %s" % ident).split()[1:]:
                self.assertTrue(bytes.fromhex(frame).startswith(start), frame)

    def test_fa3_commands(self):
        cases = [
            (["write", "D100", "1", "2"], "read D 100 2", "1 2"),
            (["write", "TS5", "3"], "read TS 5 1", "3"),
            (["write", "8:300", "4"], "read D 300 1", "4"),
            (["set", "Y201"], "readbits Y 200 3", "0 1 0"),
            (["invert", "M35"], "readbits M 35 1", "1"),
            (["set", "D10", "3"], "read D 10 1", "8"),
            (["invert", "D10.3"], "read D 10 1", "0"),
            (["random-write", "X201=5", "D401=6"], "read X 201 1", "5"),
        ]
        for command, control, expected in cases:
            with self.subTest(command=command):
                code, out, err = run(*self.fa3_args, *command)
                self.assertEqual(code, 0, out + err)
                self.assertEqual(self.sim.send("mem %s %s" % (self.fa3, control)), expected)
        # The requests went to CPU 2.
        self.assertTrue(self.sim.send("frames %s" % self.fa3).split()[1].startswith("3032"))
        # A bit device moves as words of 16 bits from its number on.
        self.sim.send("mem %s writebits L 17 1 1" % self.fa3)
        code, out, err = run(*self.fa3_args, "--json", "read", "L1", "2")
        self.assertEqual(code, 0, err)
        self.assertEqual([(v["device"], v["value"]) for v in json.loads(out)["values"]],
                         [("L1", 0), ("L17", 3)])
        code, out, err = run(*self.fa3_args, "write", "X201", "1")
        self.assertEqual(code, 1)
        self.assertIn("RESULT_BAD_DEVICE", err)

    def test_fins_random_read_mixes_bits_and_words(self):
        self.sim.send("mem %s write D 600 42" % self.fins)
        self.sim.send("mem %s writebits W 7 2 1" % self.fins)
        code, out, err = run(*self.fins_args, "--json", "random-read", "D600", "W7.02", "W7.03")
        self.assertEqual(code, 0, err)
        self.assertEqual([(v["device"], v["value"]) for v in json.loads(out)["values"]],
                         [("D600", 42), ("W7.02", 1), ("W7.03", 0)])

    def test_kv_commands_over_tcp_and_the_serial_line(self):
        cases = [
            (["write", "DM100", "1", "2"], "read DM 100 2", "1 2"),
            (["write", "W1F", "0x10"], "read W 1F 1", "16"),
            (["write", "R1000", "0x8001"], "read R 1000 1", "32769"),
            (["set", "MR105"], "readbits MR 105 1", "1"),
            (["set", "B1F0"], "readbits B 1F0 1", "1"),
            (["set", "DM10", "3"], "read DM 10 1", "8"),
            (["invert", "DM10.3"], "read DM 10 1", "0"),
            (["random-write", "DM400=5", "R100=3"], "read R 100 1", "3"),
        ]
        for ident, args in ((self.kv, self.kv_args), (self.kv_serial, self.kv_serial_args)):
            for command, control, expected in cases:
                with self.subTest(args=args, command=command):
                    code, out, err = run(*args, *command)
                    self.assertEqual(code, 0, out + err)
                    self.assertEqual(self.sim.send("mem %s %s" % (ident, control)), expected)
            # Relays move as words of one channel each.
            self.sim.send("mem %s write R 1000 5 6" % ident)
            code, out, err = run(*args, "--json", "read", "R1000", "2")
            self.assertEqual(code, 0, err)
            self.assertEqual([(v["device"], v["value"]) for v in json.loads(out)["values"]],
                             [("R1000", 5), ("R1100", 6)])
        # The serial line starts and ends the link around each command.
        frames = self.sim.send("frames %s" % self.kv_serial).split()[1:]
        self.assertEqual(bytes.fromhex(frames[0]), b"CR\r")
        self.assertEqual(bytes.fromhex(frames[-1]), b"CQ\r")
    def test_kv_commands_through_mc_frames(self):
        cases = [
            (["write", "EM100", "1", "2"], "read EM 100 2", "1 2"),
            (["write", "R1F0", "0x8001"], "read R 0x1F0 1", "32769"),
            (["set", "MR5"], "readbits MR 5 1", "1"),
            (["set", "CR1A"], "readbits CR 0x1A 1", "1"),
            (["set", "DM10.3"], "read DM 10 1", "8"),
            (["reset", "DM10", "3"], "read DM 10 1", "0"),
        ]
        lines = (
            (self.kvmc, self.kvmc_args, [(["write", "ZF1F", "5"], "read ZF 0x1F 1", "5")]),
            # ZF is R from 100000 on the serial line, numbered in decimal.
            (self.kvmc_serial, self.kvmc_serial_args, [(["write", "ZF31", "5"], "read ZF 31 1", "5")]),
        )
        for ident, args, own in lines:
            for command, control, expected in cases + own:
                with self.subTest(args=args, command=command):
                    code, out, err = run(*args, *command)
                    self.assertEqual(code, 0, out + err)
                    self.assertEqual(self.sim.send("mem %s %s" % (ident, control)), expected)
            code, out, err = run(*args, "--json", "read", "MR0", "1")
            self.assertEqual(code, 0, err)
            self.assertEqual(json.loads(out)["values"][0]["value"], 0x20)
        # Contacts are never bit-written; devices the drivers do not offer have no name.
        code, out, err = run(*self.kvmc_args, "set", "T5")
        self.assertEqual(code, 1)
        self.assertIn("RESULT_BAD_DEVICE", err)
        code, out, err = run(*self.kvmc_args, "read", "VB0")
        self.assertEqual(code, 2)
        self.assertIn("KV devices through MC", err)

    def test_controller_end_codes_are_shown_as_such(self):
        self.sim.send("set %s endcode C059 once" % self.mc)
        code, out, err = run(*self.mc_args, "read", "D100")
        self.assertEqual(code, 1)
        self.assertIn("controller end code 0xC059", err)
        self.assertNotIn("RESULT_", err)

        self.sim.send("set %s endcode 1103" % self.fins)
        try:
            code, out, err = run(*self.fins_args, "--json", "read", "D100")
        finally:
            self.sim.send("set %s endcode none" % self.fins)
        self.assertEqual(code, 1)
        self.assertIn("controller end code 0x1103", err)
        self.assertEqual(json.loads(out)["result"], "0x00001103")

    def test_watch_shows_the_values_and_stops_after_its_rounds(self):
        self.sim.send("mem %s write D 700 5 6" % self.mc)
        code, out, err = run(*self.mc_args, "watch", "D700", "2", "--interval", "20", "--rounds",
                             "3")
        self.assertEqual(code, 0, err)
        # The first read shows every value; later reads only changes (none here).
        self.assertEqual(len(out.splitlines()), 2)
        self.assertRegex(out, r"D700  5 \(0x0005\)")
        self.assertRegex(out, r"D701  6 \(0x0006\)")


class Examples(unittest.TestCase):
    """The C and Python examples of the usage page, against plcwire-sim."""

    ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    EXAMPLES = os.path.join(ROOT, "tools", "examples")

    def setUp(self):
        self.sim = DirectSim("--family", "mc", "--frame", "3e", "--code", "binary", "--udp")
        self.library_dir = os.path.dirname(os.path.abspath(PLCWIRE))
        self.expected = "D100 = 1234\nD101 = 5678\nD102 = 9012\n"
        # A library built with the sanitizers needs their runtime loaded first.
        needed = subprocess.run(["ldd", os.path.join(self.library_dir, "libplcwire.so")],
                                capture_output=True, text=True).stdout
        self.sanitized = "libasan" in needed

    def tearDown(self):
        self.sim.stop()

    def test_python_example(self):
        if self.sanitized:
            self.skipTest("the library is built with the sanitizers; python3 is not")
        env = dict(os.environ, PLCWIRE_LIBRARY=os.path.join(self.library_dir, "libplcwire.so"))
        p = subprocess.run([sys.executable, os.path.join(self.EXAMPLES, "write_read.py"),
                            "127.0.0.1", self.sim.port], capture_output=True, text=True,
                           env=env, timeout=30)
        self.assertEqual((p.returncode, p.stdout), (0, self.expected), p.stderr)

    def test_c_example(self):
        compiler = shutil.which("cc")
        if compiler is None:
            self.skipTest("no C compiler")
        with tempfile.TemporaryDirectory() as folder:
            program = os.path.join(folder, "write_read")
            flags = ["-fsanitize=address,undefined"] if self.sanitized else []
            subprocess.run([compiler, *flags, "-Wall", "-Werror", "-I", os.path.join(self.ROOT, "include"),
                            os.path.join(self.EXAMPLES, "write_read.c"), "-L", self.library_dir,
                            "-lplcwire", "-Wl,-rpath," + self.library_dir, "-o", program],
                           check=True, timeout=120)
            p = subprocess.run([program, "127.0.0.1", self.sim.port], capture_output=True,
                               text=True, timeout=30)
        self.assertEqual((p.returncode, p.stdout), (0, self.expected), p.stderr)


class Failures(unittest.TestCase):
    def test_bad_usage_exits_2_naming_the_problem(self):
        base = ["--ip", "127.0.0.1", "--port", "1", "--timeout", "100"]
        cases = [
            # arguments, words the message must hold
            (base + ["read", "Q100"], ["unknown device 'Q100'", "ZR", "TYPE:ADDRESS"]),
            (base + ["--protocol", "fins", "read", "X1F"], ["unknown device 'X1F'", "CIO"]),
            (base + ["read", "X1G"], ["unknown device 'X1G'"]),
            (base + ["--protocol", "fa3", "read", "Q100"], ["unknown device 'Q100'", "TS"]),
            (base + ["--protocol", "fa3", "set", "M5.3"], ["M is a bit device"]),
            (base + ["--protocol", "fa3", "--cpu", "5", "read", "D1"], ["--cpu", "1..4"]),
            (base + ["--vendor", "keyence", "read", "QM0"], ["unknown device 'QM0'", "CTH", "TYPE:ADDRESS"]),
            (base + ["--protocol", "kv", "read", "R1016"], ["R1016", "names no relay"]),
            (base + ["--protocol", "kv", "set", "R1000.3"], ["name the device itself"]),
            (["read", "D100"], ["missing option --ip"]),
            (["--ip", "127.0.0.1", "read", "D100", "--port"], ["missing value after --port"]),
            (base + ["--port", "70000", "read", "D100"], ["--port", "70000"]),
            (base + ["--protocol", "5e", "read", "D100"], ["--protocol", "5e"]),
            (base + ["--frobnicate", "read", "D100"], ["unknown option --frobnicate"]),
            (base + ["read", "D100", "0"], ["COUNT"]),
            (base + ["write", "D100", "70000"], ["70000"]),
            (base + ["write", "D100"], ["write takes DEVICE VALUE"]),
            (base + ["set", "M5.1"], ["bit device"]),
            (base + ["--protocol", "fins", "set", "D100"], ["name the bit"]),
            (base + ["random-write", "D100"], ["DEVICE=VALUE"]),
            (base + ["fly"], ["unknown command 'fly'"]),
            # An unknown option is unknown even as the last word of the line.
            (base + ["read", "D100", "--jsno"], ["unknown option --jsno"]),
            # A word needs its bit named; a bit device has no bit number.
            (base + ["set", "D300"], ["'D300' is a word", "D300.0"]),
            (base + ["set", "M5", "3"], ["'M5' is a bit device", "no bit 3"]),
            (base + ["random-write", "D100="], ["'D100='", "-32768..65535"]),
            (base + ["--float", "write", "D100", "1.5x"], ["floating-point"]),
            (base + ["--string", "4", "write", "D100", "HELLO"], ["more than --string 4"]),
            (base + ["--dword", "read", "M0"], ["--dword", "bit device"]),
        ]
        for args, words in cases:
            with self.subTest(args=args):
                code, out, err = run(*args)
                self.assertEqual(code, 2, out + err)
                for word in words:
                    self.assertIn(word, err)

    def test_unreachable_controller_exits_1_with_the_result_name(self):
        udp = str(free_port(socket.SOCK_DGRAM))
        code, out, err = run("--ip", "127.0.0.1", "--port", udp, "--timeout", "300", "read",
                             "D100")
        self.assertEqual(code, 1)
        self.assertIn("RESULT_", err)
        self.assertIn("127.0.0.1:%s/udp" % udp, err)

        tcp = str(free_port(socket.SOCK_STREAM))
        code, out, err = run("--tcp", "--ip", "127.0.0.1", "--port", tcp, "--timeout", "300",
                             "--json", "read", "D100")
        self.assertEqual(code, 1)
        self.assertRegex(err, r"RESULT_[A-Z_]+ \(0x[0-9A-F]{8}\)")
        self.assertFalse(json.loads(out)["ok"])

    def test_no_response_names_time_and_peer(self):
        sim = ControlSim()
        try:
            ident, port = sim.new("mc 3e binary udp")
            sim.send("fault %s silent" % ident)
            code, out, err = run("--ip", "127.0.0.1", "--port", port, "--timeout", "300", "read",
                                 "D100")
            self.assertEqual(code, 1)
            self.assertIn("RESULT_NO_RESPONSE (0x05000000): no answer within 300 ms from "
                          "127.0.0.1:%s/udp" % port, err)
        finally:
            sim.stop()

    def test_families_without_a_driver_exit_1_with_no_driver(self):
        # A vendor whose controllers speak no MC frame.
        for args in (["--vendor", "yokogawa", "--frame", "3e"],):
            with self.subTest(args=args):
                code, out, err = run(*args, "--ip", "127.0.0.1", "read", "0:0")
                self.assertEqual(code, 1)
                self.assertIn("RESULT_NO_DRIVER (0x01000000)", err)


class EveryOptionOfTheHelp(unittest.TestCase):
    def test_each_option_of_the_help_is_known_even_as_the_last_word(self):
        code, out, err = run("--help")
        options = sorted(set(re.findall(r"(?<![\w-])--[a-z][a-z0-9-]*", out)))
        self.assertGreater(len(options), 40)
        for option in options:
            with self.subTest(option=option):
                code, out, err = run(option)
                self.assertNotIn("unknown option", err)


class VersionAndJson(unittest.TestCase):
    def test_both_programs_print_their_version(self):
        self.assertEqual(run("--version"), (0, "plcwire 0.1.0\n", ""))
        p = subprocess.run([SIM, "--version"], capture_output=True, text=True, timeout=30)
        self.assertEqual((p.returncode, p.stdout, p.stderr), (0, "plcwire-sim 0.1.0\n", ""))

    def test_usage_errors_with_json_print_a_json_object(self):
        for args in (["--json", "--ip", "127.0.0.1", "read", "Q1"],
                     ["--ip", "127.0.0.1", "--port", "99999", "--json", "read", "D1"],
                     ["--json", "--ip", "127.0.0.1", "set", "D300"]):
            with self.subTest(args=args):
                code, out, err = run(*args)
                self.assertEqual(code, 2)
                doc = json.loads(out)
                self.assertEqual((doc["ok"], doc["error"]), (False, "usage"))
                self.assertIn(doc["message"], err)

    def test_demo_with_json_prints_one_object_per_step(self):
        code, out, err = run("--json", "demo")
        self.assertEqual(code, 0, err)
        docs = [json.loads(line) for line in out.splitlines()]
        self.assertTrue(all(d["ok"] for d in docs))
        self.assertEqual(docs[-1]["steps"], len(docs) - 1)


class ValuesInOtherForms(unittest.TestCase):
    """--signed, --dword, --float and --string against the simulator's words."""

    @classmethod
    def setUpClass(cls):
        cls.sim = ControlSim()
        cls.mc, port = cls.sim.new("mc 3e binary udp")
        cls.mc_args = ["--ip", "127.0.0.1", "--port", port]
        cls.fins, port = cls.sim.new("fins udp")
        cls.fins_args = ["--protocol", "fins", "--ip", "127.0.0.1", "--port", port]

    @classmethod
    def tearDownClass(cls):
        cls.sim.stop()

    def test_writes_land_as_words_and_read_back_in_the_same_form(self):
        cases = [
            # form options, written, words the simulator holds, value read back
            (["--signed"], ["-2"], "65534", -2),
            (["--dword"], ["-2"], "65534 65535", -2),
            (["--dword"], ["0x12345678"], "22136 4660", 0x12345678),
            (["--float"], ["1.5"], "0 16320", 1.5),
            (["--string", "5"], ["ABC"], "16961 67 0", "ABC"),
        ]
        for form, written, words, expected in cases:
            with self.subTest(form=form, written=written):
                count = len(words.split())
                code, out, err = run(*self.mc_args, *form, "write", "D800", *written)
                self.assertEqual(code, 0, err)
                self.assertEqual(self.sim.send("mem %s read D 800 %d" % (self.mc, count)), words)
                code, out, err = run(*self.mc_args, *form, "--json", "read", "D800")
                self.assertEqual(code, 0, err)
                self.assertEqual(json.loads(out)["values"][0]["value"], expected)

    def test_fins_text_is_high_byte_first_and_floats_show_in_a_table(self):
        code, out, err = run(*self.fins_args, "--string", "2", "write", "D10", "AB")
        self.assertEqual(code, 0, err)
        self.assertEqual(self.sim.send("mem %s read D 10 1" % self.fins), "16706")  # 0x4142
        self.sim.send("mem %s write D 20 0 16320 0 49312" % self.fins)
        code, out, err = run(*self.fins_args, "--float", "read", "D20", "2")
        self.assertEqual(code, 0, err)
        self.assertRegex(out, r"D20 +1\.5 +0x3FC00000")
        self.assertRegex(out, r"D22 +-5 +0xC0A00000")


class ConnectionsAndControllers(unittest.TestCase):
    def setUp(self):
        self.sim = ControlSim()

    def tearDown(self):
        self.sim.stop()

    def test_watch_over_tcp_reopens_after_a_controller_restart_and_fails_at_the_end(self):
        ident, port = self.sim.new("mc 3e binary tcp")
        self.sim.send("mem %s write D 100 5" % ident)
        watch = subprocess.Popen([PLCWIRE, "--tcp", "--ip", "127.0.0.1", "--port", port,
                                  "--timeout", "1000", "watch", "D100", "--interval", "100",
                                  "--rounds", "60"], stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, text=True)
        try:
            self.assertRegex(watch.stdout.readline(), r"D100  5 \(0x0005\)")
            # The controller restarts on the same port with other memory.
            self.sim.send("close %s" % ident)
            restarted, _ = self.sim.new("mc 3e binary tcp %s" % port)
            self.sim.send("mem %s write D 100 9" % restarted)
            out, err = watch.communicate(timeout=60)
        finally:
            if watch.poll() is None:
                watch.kill()
                watch.communicate()
        self.assertRegex(out, r"D100  5 -> 9 \(0x0009\)")
        self.assertIn("closing the connection to 127.0.0.1:%s/tcp and opening it again" % port,
                      err)
        self.assertIn("connection to 127.0.0.1:%s/tcp reopened, resuming" % port, err)
        # A watch with failed rounds fails, although it recovered.
        self.assertEqual(watch.returncode, 1)

    def test_watch_whose_reads_all_fail_exits_1(self):
        code, out, err = run("--ip", "127.0.0.1", "--port", str(free_port(socket.SOCK_DGRAM)),
                             "--timeout", "100", "watch", "D100", "--interval", "10",
                             "--rounds", "4")
        self.assertEqual(code, 1)
        self.assertEqual(err.count("RESULT_NO_RESPONSE"), 1)  # shown once, not per round

    def test_a_closed_connection_is_reported_as_closed(self):
        ident, port = self.sim.new("mc 3e binary tcp")
        self.sim.send("fault %s silent" % ident)
        args = ["--tcp", "--ip", "127.0.0.1", "--port", port, "--timeout", "3000"]
        # The simulator stops while the tool waits for the answer.
        proc = subprocess.Popen([PLCWIRE, *args, "read", "D100"], stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)
        try:
            for _ in range(200):
                if self.sim.send("frames %s" % ident) != "0":
                    break
                time.sleep(0.01)
            self.sim.send("close %s" % ident)
            out, err = proc.communicate(timeout=30)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.communicate()
        self.assertEqual(proc.returncode, 1)
        self.assertIn("the controller closed the connection (127.0.0.1:%s/tcp)" % port, err)
        self.assertNotIn("no answer within", err)

    def test_controller_end_codes_come_with_their_meaning(self):
        ident, port = self.sim.new("mc 3e binary udp")
        self.sim.send("set %s endcode C059 once" % ident)
        code, out, err = run("--ip", "127.0.0.1", "--port", port, "read", "D100")
        self.assertEqual(code, 1)
        self.assertIn("controller end code 0xC059: the controller refused the request: the "
                      "command or subcommand is wrong", err)


class OptionWarnings(unittest.TestCase):
    def test_bind_to_what_is_not_local_is_warned_about(self):
        base = ["--ip", "127.0.0.1", "--port", str(free_port(socket.SOCK_DGRAM)),
                "--timeout", "50"]
        for bind, words in (("eth9", "not a network adapter"), ("10.255.255.1", "not a local address")):
            with self.subTest(bind=bind):
                code, out, err = run(*base, "--bind", bind, "read", "D1")
                self.assertIn("warning: --bind %s is %s" % (bind, words), err)
        code, out, err = run(*base, "--bind", "127.0.0.1", "read", "D1")
        self.assertNotIn("warning", err)

    def test_log_says_where_it_goes_and_when_it_cannot_be_written(self):
        library = os.path.join(os.path.dirname(os.path.abspath(PLCWIRE)), "libplcwire.so.0")
        base = ["--ip", "127.0.0.1", "--port", str(free_port(socket.SOCK_DGRAM)),
                "--timeout", "50", "--log", "read", "D1"]
        with tempfile.TemporaryDirectory() as folder:
            shutil.copy(library, folder)
            os.chmod(folder, 0o755)
            env = dict(os.environ, LD_LIBRARY_PATH=folder)
            # Run as a user who cannot write the folder (root could).
            prefix = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"] \
                if os.geteuid() == 0 else []
            if not prefix:
                os.chmod(folder, 0o555)
            p = subprocess.run([*prefix, PLCWIRE, *base], capture_output=True, text=True,
                               env=env, timeout=30)
            self.assertRegex(p.stderr, r"warning: --log: the frame log goes to %s/CN0_\d{8}_\d\d"
                             r"\.log, but the folder of the library cannot be written" % folder)
            os.chmod(folder, 0o755)
            p = subprocess.run([PLCWIRE, *base], capture_output=True, text=True, env=env,
                               timeout=30)
            self.assertRegex(p.stderr, r"logging frames to %s/CN0_\d{8}_\d\d\.log" % folder)
            self.assertTrue([f for f in os.listdir(folder) if f.startswith("CN0_")])


class SimulatorStops(unittest.TestCase):
    def test_sigterm_stops_it_within_a_second_and_frees_its_ports(self):
        import signal
        import time
        cases = [("--family", "mc", "--frame", "3e", "--code", "binary", "--udp"),
                 ("--family", "fins", "--tcp")]
        for flags in cases:
            with self.subTest(flags=flags):
                sim = DirectSim(*flags)
                port = int(sim.port)
                start = time.monotonic()
                sim.proc.send_signal(signal.SIGTERM)
                sim.proc.wait(timeout=10)
                self.assertLess(time.monotonic() - start, 1.0)
                sim.stop()
                kind = socket.SOCK_DGRAM if "--udp" in flags else socket.SOCK_STREAM
                s = socket.socket(socket.AF_INET, kind)
                try:
                    s.bind(("127.0.0.1", port))  # nothing holds the port any more
                finally:
                    s.close()
        control = ControlSim()
        start = time.monotonic()
        control.proc.send_signal(signal.SIGTERM)
        control.proc.wait(timeout=10)
        self.assertLess(time.monotonic() - start, 1.0)
        control.stop()


class SimulatorPty(unittest.TestCase):
    MC_3E = ["--family", "mc", "--frame", "3e", "--code", "binary"]

    def test_pty_prints_the_com_setting_answers_on_the_slave_and_removes_its_link(self):
        import select
        import signal
        import tty
        folder = tempfile.mkdtemp()
        link = os.path.join(folder, "com20")
        try:
            proc = subprocess.Popen([SIM, *self.MC_3E, "--pty", "--com", "3", "--link", link],
                                    stdout=subprocess.PIPE, text=True)
            try:
                line = proc.stdout.readline()
                m = re.fullmatch(r"ready pty=(/dev/pts/\d+) PLCWIRE_COM3=(\S+)\n", line)
                self.assertIsNotNone(m, line)
                self.assertEqual(m.group(1), m.group(2))
                self.assertEqual(os.readlink(link), m.group(1))
                fd = os.open(m.group(1), os.O_RDWR | os.O_NOCTTY)
                try:
                    tty.setraw(fd)
                    os.write(fd, bytes.fromhex("500000FFFF03000C00140001040000640000A80100"))
                    answer = b""
                    while len(answer) < 13:
                        if not select.select([fd], [], [], 3)[0]:
                            break
                        answer += os.read(fd, 64)
                    self.assertEqual(answer.hex().upper(), "D00000FFFF030004000000" + "0000")
                finally:
                    os.close(fd)
            finally:
                proc.send_signal(signal.SIGTERM)
                proc.wait(timeout=10)
                proc.stdout.close()
            self.assertEqual(proc.returncode, 0)
            self.assertFalse(os.path.lexists(link))
        finally:
            shutil.rmtree(folder)

    def test_serial_families_start_on_a_pty_from_their_flags(self):
        for args in (["--family", "mc-serial", "--frame", "4c", "--format", "5", "--nosum"],
                     ["--family", "mc-serial", "--frame", "1c", "--format", "1"],
                     ["--family", "hostlink", "--unit", "3"]):
            with self.subTest(args=args):
                with subprocess.Popen([SIM, *args, "--pty"], stdout=subprocess.PIPE, text=True) as p:
                    try:
                        self.assertRegex(p.stdout.readline(), r"^ready pty=/dev/pts/\d+\n$")
                    finally:
                        p.terminate()
                        p.wait(timeout=10)

    def test_misplaced_pty_flags_exit_2(self):
        cases = [
            (self.MC_3E + ["--pty", "--udp"], "one of --udp, --tcp and --pty"),
            (self.MC_3E + ["--pty", "--port", "0"], "--port belongs to --udp and --tcp"),
            (self.MC_3E + ["--tcp", "--com", "3"], "--com and --link belong to --pty"),
            (self.MC_3E + ["--udp", "--link", "/tmp/x"], "--com and --link belong to --pty"),
            (self.MC_3E + ["--pty", "--com", "0"], "--com needs a port number from 1 to 256"),
            (self.MC_3E + ["--pty", "--com", "x"], "--com needs a port number from 1 to 256"),
            (["--control", "0", "--pty"], "--control takes no other flags"),
            (self.MC_3E + ["--udp", "--format", "4"], "--format and --nosum belong to the mc-serial"),
            (["--family", "mc-serial", "--frame", "4c", "--pty"], "mc-serial needs --frame and --format"),
            (["--family", "mc-serial", "--frame", "3c", "--format", "5", "--pty"], "format"),
            (["--family", "fins", "--unit", "1", "--udp"], "--unit belongs to the hostlink family"),
        ]
        for args, words in cases:
            with self.subTest(args=args):
                p = subprocess.run([SIM, *args], capture_output=True, text=True, timeout=10)
                self.assertEqual(p.returncode, 2, p.stdout + p.stderr)
                self.assertIn(words, p.stderr)

if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit("usage: cli_test.py PLCWIRE PLCWIRE_SIM [unittest options]")
    PLCWIRE, SIM = sys.argv[1], sys.argv[2]
    unittest.main(argv=[sys.argv[0], *sys.argv[3:]])
