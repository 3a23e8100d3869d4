# SPDX-License-Identifier: GPL-3.0-or-later
"""What the end-to-end tests of both editions share."""
import os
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
