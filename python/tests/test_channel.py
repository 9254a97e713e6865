"""The installed plcwire package against plcwire-sim, over loopback.

    PLCWIRE_SIM=.../plcwire-sim PLCWIRE_LIBRARY=.../libplcwire.so python3 -m unittest ...
"""
import os
import re
import socket
import subprocess
import unittest

import plcwire

SIM = os.environ.get("PLCWIRE_SIM", "plcwire-sim")


def free_udp_port():
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


class ControlSim:
    """plcwire-sim in control mode: simulators created, read and misbehaved on command."""

    def __init__(self):
        self.proc = subprocess.Popen([SIM, "--control", "0"], stdout=subprocess.PIPE, text=True)
        port = re.match(r"ready control=(\d+)", self.proc.stdout.readline()).group(1)
        self.sock = socket.create_connection(("127.0.0.1", int(port)), timeout=10)
        self.file = self.sock.makefile("rw")

    def send(self, line):
        self.file.write(line + "\n")
        self.file.flush()
        reply = self.file.readline().strip()
        if not reply.startswith("ok"):
            raise RuntimeError("%s -> %s" % (line, reply))
        return reply[3:]

    def stop(self):
        self.file.close()
        self.sock.close()
        self.proc.terminate()
        self.proc.wait(timeout=10)
        self.proc.stdout.close()


class ChannelAgainstSimulator(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.sim = ControlSim()
        cls.mc, cls.mc_port = cls.sim.send("new mc 3e binary udp").split()
        cls.fins, cls.fins_port = cls.sim.send("new fins tcp").split()

    @classmethod
    def tearDownClass(cls):
        cls.sim.stop()

    def mc_channel(self, **extra):
        return plcwire.Channel(0, vendor="mitsubishi", protocol="3e", udp=True, ascii=False,
                               ip="127.0.0.1", port=int(self.mc_port), timeout=2000, **extra)

    def test_mc_names_and_numbers_reach_the_devices_they_name(self):
        with self.mc_channel() as plc:
            self.assertTrue(plc.is_open)
            plc.write("D100", [1, -1, 0x10])
            plc.write((9, 103), [7])  # the same device type by number
            plc.write("W1F", [5])
            plc.set_bit("D10", 3)
            plc.set_bit("D11.F")
            plc.set_bit("M5")
            plc.write_random({"D400": 5, "D401": 6})
            self.assertEqual(plc.read("D100", 4), [1, 65535, 16, 7])
            self.assertEqual(plc.read_random(["D401", "D400"]), [6, 5])
        self.assertFalse(plc.is_open)  # the with block closed it
        self.assertEqual(self.sim.send("mem %s read W 1F 1" % self.mc), "5")
        self.assertEqual(self.sim.send("mem %s read D 10 2" % self.mc), "8 32768")
        self.assertEqual(self.sim.send("mem %s readbits M 5 1" % self.mc), "1")

    def test_fins_bits_by_word_and_bit(self):
        with plcwire.Channel(1, vendor="omron", udp=False, ip="127.0.0.1",
                             port=int(self.fins_port), timeout=2000) as plc:
            plc.write("DM200", [42])
            plc.set_bit("CIO10.03")
            self.assertEqual(plc.read("D200"), [42])
            self.assertEqual(plc.read("CIO10.00", 4), [0, 0, 0, 1])

    def test_controller_end_code_raises_controller_error(self):
        self.sim.send("set %s endcode C059 once" % self.mc)
        with self.mc_channel() as plc, self.assertRaises(plcwire.ControllerError) as caught:
            plc.read("D100")
        self.assertEqual(caught.exception.code, 0xC059)
        self.assertTrue(caught.exception.controller)
        self.assertIn("0xC059", str(caught.exception))

    def test_bad_device_names_fail_before_anything_is_sent(self):
        plc = self.mc_channel()
        for name in ("Q100", "X1G", "M5.1", "D100.10"):
            with self.subTest(name=name), self.assertRaises(ValueError):
                plc.read(name)
        with self.assertRaises(plcwire.PlcwireError) as caught:
            plc.read("D100")  # never opened
        self.assertEqual(caught.exception.name, "RESULT_NOT_OPEN")


class Failures(unittest.TestCase):
    def test_read_from_a_port_nobody_serves_raises_no_response(self):
        with plcwire.Channel(2, vendor="mitsubishi", protocol="3e", udp=True, ip="127.0.0.1",
                             port=free_udp_port(), timeout=300) as plc:
            with self.assertRaises(plcwire.PlcwireError) as caught:
                plc.read("D100", 3)
        error = caught.exception
        self.assertEqual(error.code, 0x05000000)
        self.assertEqual(error.name, "RESULT_NO_RESPONSE")
        self.assertEqual(error.sentence, "no answer arrived within the time-out")
        self.assertIsInstance(error, plcwire.NoAnswerError)

    def test_settings_round_trip_and_unknown_ones_are_refused(self):
        plc = plcwire.Channel(3, vendor="omron", ip="10.1.2.3", gct=7, timeout=1234)
        self.assertEqual((plc.get("vendor"), plc.get("protocol")), (1, 3))
        self.assertEqual((plc.get("ip"), plc.get("gct"), plc.get("timeout")),
                         ("10.1.2.3", 7, 1234))
        with self.assertRaises(KeyError):
            plc.set("colour", 1)


if __name__ == "__main__":
    unittest.main()
