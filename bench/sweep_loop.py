#!/usr/bin/env python3
"""The exchanges of a receiver sweep in a short loop, as a script over a serial library would
make them: per channel a receiver start, the dwell, a test end, each reply read whole.
bench_per runs it beside sondry-cli on the same kind of line. Usage: sweep_loop.py PORT DWELL_MS
CHANNELS"""
import os
import select
import sys
import termios
import time
import tty


def read_event(fd, timeout):
    """Reads one HCI event (indicator, code, length, parameters) or raises on time-out."""
    data = b""
    deadline = time.monotonic() + timeout
    want = 3
    while len(data) < want:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            raise TimeoutError("no reply")
        data += os.read(fd, want - len(data))
        if len(data) >= 3:
            want = 3 + data[2]
    return data


def exchange(fd, frame):
    termios.tcflush(fd, termios.TCIFLUSH)
    os.write(fd, frame)
    return read_event(fd, 1.5)


def main():
    port, dwell_ms, channels = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    fd = os.open(port, os.O_RDWR | os.O_NOCTTY)
    tty.setraw(fd)
    test_end = bytes([0x01, 0x1F, 0x20, 0x00])
    exchange(fd, test_end)
    for channel in range(channels):
        exchange(fd, bytes([0x01, 0x1D, 0x20, 0x01, channel % 40]))
        time.sleep(dwell_ms / 1000.0)
        reply = exchange(fd, test_end)
        if len(reply) < 9 or reply[6] != 0:
            print("bad reply", reply.hex())
            return 1
    os.close(fd)
    return 0


if __name__ == "__main__":
    sys.exit(main())
