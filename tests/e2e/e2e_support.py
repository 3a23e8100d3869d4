# SPDX-License-Identifier: GPL-3.0-or-later
"""What the end-to-end tests of both editions share."""
import os
import re
import subprocess
import tempfile
import time


def wait_for(predicate, what, timeout=15.0):
    """The first true value of `predicate`, asked every 50 ms for up to `timeout` seconds."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError("timed out waiting for " + what)


def windows_path(path):
    """A Linux path as a Windows program under Wine sees it: on Z:, the root of the file system."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def read(path):
    """A file's bytes."""
    with open(path, "rb") as f:
        return f.read()


def without_fecha(document):
    """The document without its one fecha attribute, the moment it was written."""
    rest, count = re.subn(rb' fecha="[^"]*"', b"", document, count=2)
    assert count == 1, "one fecha attribute, not %d" % count
    return rest


def run_program(command, environment, cwd=None):
    """Runs a program to its end; gives its exit status, stdout and stderr as bytes. The streams
    go to files, not pipes: a Wine program can leave the Wine server it started holding a pipe
    open for seconds after it ends."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        done = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=out, stderr=err, env=environment, cwd=cwd,
                              timeout=120)
        out.seek(0)
        err.seek(0)
        return done.returncode, out.read(), err.read()
