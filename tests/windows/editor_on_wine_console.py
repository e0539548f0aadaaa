#!/usr/bin/env python3
"""wealthedit.exe on wine's console, driven through a pseudo-terminal.

A Windows test program cannot do this: it has no pseudo-terminal, and wine
gives a program it starts no console. Run from the host on a terminal,
wine makes one of its own, and the editor reads real key records from it.
The screen is wine's rendering, so only the saved file and the exit status
are compared, against bytes worked out by hand.

Usage: editor_on_wine_console.py WEALTHEDIT_EXE   (WINEPREFIX set by the caller)
"""
import os
import pty
import select
import sys
import tempfile
import time

EXE = sys.argv[1]
ESC = b"\x1b"
CTRL_C, CTRL_S = b"\x03", b"\x13"
UP = b"\x1b[A"


def run(keys, directory):
    """Starts the editor in `directory`, sends each key once the screen
    has settled, and returns its exit status."""
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(directory)
        os.execvp("wine", ["wine", EXE])
    seen = bytearray()

    def read_for(seconds):
        end = time.time() + seconds
        while time.time() < end:
            ready, _, _ = select.select([fd], [], [], 0.05)
            if ready:
                try:
                    seen.extend(os.read(fd, 4096))
                except OSError:
                    return

    def wait_for(text, seconds=60):
        end = time.time() + seconds
        while text not in seen and time.time() < end:
            read_for(0.1)
        if text not in seen:
            raise SystemExit("no %r on the screen" % text)

    wait_for(b"Enter Selection:")
    for key in keys:
        os.write(fd, key)
        # Escape alone, then a pause: wine's console tells a lone Escape
        # from a key's sequence by the time to the next byte.
        read_for(0.6 if key.startswith(ESC) else 0.15)
    read_for(1)
    _, status = os.waitpid(pid, 0)
    os.close(fd)
    return os.waitstatus_to_exitcode(status)


failures = []


def check(what, got, want):
    if got != want:
        failures.append("%s: got %r, want %r" % (what, got, want))


# Item 2: "99" cleared by Escape, the cursor key ignored, Ctrl-S takes the
# last character back: 7.5. Item 1: the directory gets its backslash.
with tempfile.TemporaryDirectory() as game:
    keys = [b"2", b"\r", b"9", b"9", ESC, UP, b"7", b".", b"5", CTRL_S,
            b"5", b"\r", b"1", b"\r"] + [bytes([c]) for c in b"C:\\LISTS"] + [
            b"\r", b"0", b"\r"]
    check("status after the save", run(keys, game), 0)
    saved = open(os.path.join(game, "QZVALUE.DAT"), "rb").read()
    check("record size", len(saved), 243)
    check("directory", saved[0:10], b"\x09C:\\LISTS\\")
    # 7.5 = 1.875 x 2^2: exponent 129 + 2, fraction .111 below the sign bit.
    check("weight 2", saved[81:87], bytes([0x83, 0, 0, 0, 0, 0x70]))
    # 175, the default of item 3: 1.3671875 x 2^7.
    check("weight 3 kept", saved[87:93], bytes([0x88, 0, 0, 0, 0, 0x2F]))

# Ctrl-C while a value is typed: status 255 and nothing saved.
with tempfile.TemporaryDirectory() as game:
    check("status after Ctrl-C", run([b"2", b"\r", b"4", CTRL_C], game), 255)
    check("file after Ctrl-C", os.listdir(game), [])

for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
