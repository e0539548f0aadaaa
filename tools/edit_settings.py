#!/usr/bin/env python3
"""Runs wealthedit on a pseudo-terminal in the current directory, edits two
weights and saves, as a user at the keyboard would: each line is typed once
the editor asks for it. Writes what the screen received to TRANSCRIPT and
exits with the editor's status.

Usage: edit_settings.py TRANSCRIPT COMMAND...
  COMMAND is the editor with whatever runs it (an emulator, wine).

tools/check_package.sh runs every package's editor this way and compares
the saved QZVALUE.DAT (and, where the screen is the editor's own, the
transcript) with those of the x86-64 build.
"""
import os
import pty
import select
import sys
import time

# Item 2 (the first weight) and item 27 (the last), then 0: save and end.
LINES = [(b"Enter Selection:", b"2\r"), (b"Enter New Value:", b"0.5\r"),
         (b"Enter Selection:", b"27\r"), (b"Enter New Value:", b"-1E3\r"),
         (b"Enter Selection:", b"0\r")]
TIMEOUT = 120  # seconds for each prompt: wine may create its prefix first


def main():
    transcript, command = sys.argv[1], sys.argv[2:]
    pid, fd = pty.fork()
    if pid == 0:
        try:
            os.execvp(command[0], command)
        finally:
            os._exit(127)
    seen = bytearray()
    searched = 0  # each prompt is looked for after the previous one

    def read(seconds):
        ready, _, _ = select.select([fd], [], [], seconds)
        if not ready:
            return True
        try:
            data = os.read(fd, 4096)
        except OSError:  # EIO: the editor has ended
            return False
        seen.extend(data)
        return bool(data)

    for prompt, line in LINES:
        end = time.time() + TIMEOUT
        while seen.find(prompt, searched) < 0:
            if time.time() > end or not read(0.1):
                sys.stderr.write("edit_settings: no %r on the screen\n" % prompt)
                os.kill(pid, 9)
                os.waitpid(pid, 0)
                return 1
        searched = seen.find(prompt, searched) + len(prompt)
        os.write(fd, line)
    while read(1):
        pass
    _, status = os.waitpid(pid, 0)
    os.close(fd)
    with open(transcript, "wb") as out:
        out.write(seen)
    return os.waitstatus_to_exitcode(status)


if __name__ == "__main__":
    sys.exit(main())
