#!/usr/bin/env python3
"""Runs a command with its standard output on a pseudo-terminal of a given
size and copies what it wrote, byte for byte, to our standard output; exits
with the command's exit code. The terminal is raw, so line ends are not
rewritten. Standard input and error are passed through, unless --tty-stdin
puts standard input on the terminal as well.

Usage: ptyRun.py [--tty-stdin] COLUMNS LINES COMMAND [ARGUMENT...]
"""
import fcntl
import os
import pty
import struct
import sys
import termios
import tty


def main(arguments):
    ttyStdin = arguments[:1] == ["--tty-stdin"]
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
    _, status = os.waitpid(child, 0)
    sys.stdout.buffer.write(written)
    return os.waitstatus_to_exitcode(status)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
