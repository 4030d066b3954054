#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs a command with its standard output on a pseudo-terminal of a given
size and copies what it wrote, byte for byte, to our standard output; exits
with the command's exit code. The terminal is raw, so line ends are not
rewritten. Standard input and error are passed through, unless --tty-stdin
puts standard input on the terminal as well.

--answer=TEXT plays a terminal asked for its background colour: standard
input is on the terminal too, and when the command writes the question, the
terminal answers TEXT (Python escapes such as \\x1b and \\a are read) and
the question is left out of the copy. --answer= answers nothing. The question
is recognised as it is asked directly and as it is wrapped for tmux.

Usage: ptyRun.py [--tty-stdin | --answer=TEXT] COLUMNS LINES COMMAND [ARGUMENT...]
"""
import fcntl
import os
import pty
import struct
import sys
import termios
import tty

QUESTION = b"\x1b]11;?\x1b\\\x1b[c"  # the background colour, then the attributes
# The colour question as it leaves a program inside tmux, wrapped for tmux's
# passthrough; this terminal plays the one tmux would hand it to.
TMUX_QUESTION = b"\x1bPtmux;\x1b\x1b]11;?\x1b\x1b\\\x1b\\"


def main(arguments):
    ttyStdin = arguments[:1] == ["--tty-stdin"]
    answer = None
    if arguments[0].startswith("--answer="):
        answer = arguments[0][len("--answer="):].encode("latin-1").decode("unicode_escape").encode("latin-1")
        ttyStdin = True
    if ttyStdin:
        arguments = arguments[1:]
    columns, lines, command = int(arguments[0]), int(arguments[1]), arguments[2:]
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", lines, columns, 0, 0))
    tty.setraw(slave)
    child = os.fork()
    if child == 0:
        os.setsid()
        fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
        os.dup2(slave, 1)
        if ttyStdin:
            os.dup2(slave, 0)
        os.close(master)
        os.close(slave)
        os.execvp(command[0], command)
    os.close(slave)
    written = bytearray()
    while True:
        try:
            chunk = os.read(master, 1 << 16)
        except OSError:  # the terminal is gone once the command is
            break
        if not chunk:
            break
        written += chunk
        for question in (QUESTION, TMUX_QUESTION):
            if answer is not None and question in written:
                written = written.replace(question, b"", 1)
                os.write(master, answer)
                answer = None
    _, status = os.waitpid(child, 0)
    sys.stdout.buffer.write(written)
    return os.waitstatus_to_exitcode(status)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
