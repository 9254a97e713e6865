#!/usr/bin/env python3
"""Runs every ```sh block of README.md as written, from a copy of the source tree's top
whose build/native is the build under test, so that the README's commands cannot rot.

    readme_test.py SOURCE_DIR BUILD_DIR

Blocks fenced as ```console (the two set-up commands) are not run: they are the commands
that built this tree. Each block runs in bash with -e, -u and pipefail, in its own
process group, which is ended afterwards so that no simulator outlives its block.
"""
import os
import re
import signal
import subprocess
import sys
import tempfile
import unittest

SOURCE = BUILD = None


def blocks(readme):
    with open(readme, encoding="utf-8") as f:
        text = f.read()
    return re.findall(r"^```sh\n(.*?)^```$", text, flags=re.M | re.S)


class ReadmeBlocks(unittest.TestCase):
    def test_every_sh_block_runs(self):
        found = blocks(os.path.join(SOURCE, "README.md"))
        self.assertGreaterEqual(len(found), 4)
        with tempfile.TemporaryDirectory() as top:
            for name in ("include", "tools", "python", "docs", "README.md", "CMakeLists.txt"):
                os.symlink(os.path.join(SOURCE, name), os.path.join(top, name))
            os.mkdir(os.path.join(top, "build"))
            os.symlink(BUILD, os.path.join(top, "build", "native"))
            for number, block in enumerate(found, 1):
                with self.subTest(block=number, first_line=block.splitlines()[0]):
                    proc = subprocess.Popen(["bash", "-euo", "pipefail", "-c", block], cwd=top,
                                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                            text=True, start_new_session=True)
                    try:
                        out, _ = proc.communicate(timeout=180)
                    finally:
                        try:
                            os.killpg(proc.pid, signal.SIGTERM)
                        except ProcessLookupError:
                            pass
                        if proc.poll() is None:
                            proc.kill()
                            proc.communicate()
                    self.assertEqual(proc.returncode, 0, "README block %d:\n%s\n--- output:\n%s"
                                     % (number, block, out))


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit("usage: readme_test.py SOURCE_DIR BUILD_DIR [unittest options]")
    SOURCE, BUILD = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0], *sys.argv[3:]])
