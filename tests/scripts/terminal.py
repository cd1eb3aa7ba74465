#!/usr/bin/env python3
"""Types a command into an interactive shell on a terminal of its own (a
pty), waits until a check succeeds, then stops it as a user does: Ctrl-C
typed into the terminal, or the terminal closed. What the terminal shows
goes to the log.

  terminal.py <interrupt|hangup> <log> <seconds> <check> <command>

The check is a shell command run every second. Exits 0 once the shell has
ended, 1 when the check did not succeed in time, 2 when the shell did not
end in time (it is killed then)."""
import os
import pty
import select
import signal
import subprocess
import sys
import time

how, log_path, seconds, check, command = sys.argv[1:6]
deadline = time.monotonic() + float(seconds)

pid, terminal = pty.fork()
if pid == 0:
    # A user's terminal: a test started in the background has Ctrl-C
    # ignored, which the shell and its commands would inherit.
    signal.signal(signal.SIGINT, signal.SIG_DFL)
    signal.signal(signal.SIGQUIT, signal.SIG_DFL)
    os.execvp("bash", ["bash", "--norc", "--noprofile", "-i"])

log = open(log_path, "ab")


def show(wait):
    """Copies what the terminal shows to the log, waiting up to Wait."""
    if terminal is None:
        time.sleep(wait)
        return
    ready, _, _ = select.select([terminal], [], [], wait)
    if ready:
        try:
            log.write(os.read(terminal, 65536))
            log.flush()
        except OSError:
            time.sleep(wait)  # the shell's side is closed


def shell_ended():
    return os.waitpid(pid, os.WNOHANG)[0] == pid


def give_up(code):
    os.kill(pid, signal.SIGKILL)
    os.waitpid(pid, 0)
    sys.exit(code)


os.write(terminal, (command + "\n").encode())
next_check = 0.0
while True:
    if time.monotonic() > deadline:
        give_up(1)
    show(0.2)
    if time.monotonic() >= next_check:
        if subprocess.run(["bash", "-c", check]).returncode == 0:
            break
        next_check = time.monotonic() + 1

if how == "interrupt":
    os.write(terminal, b"\x03")
    # Ctrl-C drops what was typed ahead: the shell reads this line once the
    # command has ended.
    show(1)
    os.write(terminal, b"exit\n")
else:
    os.close(terminal)
    terminal = None

while not shell_ended():
    if time.monotonic() > deadline:
        give_up(2)
    show(0.2)
