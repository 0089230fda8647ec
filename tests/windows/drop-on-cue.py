#!/usr/bin/env python3
"""Passes the link test's output through and, when it reads the cue line
"DROP-NOW", has the board stand-in drop its next reply (through the board's
control socket), so the link test sees the failure and its recovery.
With --status: prints the board's counters and output word instead."""
import socket
import sys


def ask(path, line):
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
        s.settimeout(5)
        s.connect(path)
        s.sendall((line + "\n").encode())
        reply = b""
        while not reply.endswith(b"\n") and len(reply) < 65536:
            chunk = s.recv(4096)
            if not chunk:
                break
            reply += chunk
        return reply.decode(errors="replace").strip()


def main():
    path = sys.argv[1]
    if "--status" in sys.argv[2:]:
        words = dict(w.split("=", 1) for w in ask(path, "status").split() if "=" in w)
        keys = ("outputs", "enabled", "info", "stat", "outp", "enab", "requests", "replies", "faults")
        print("board: " + " ".join(f"{k}={words.get(k, '?')}" for k in keys))
        return
    for line in sys.stdin:
        sys.stdout.write(line)
        sys.stdout.flush()
        if line.strip() == "DROP-NOW":
            print("board: " + ask(path, "drop 1"), flush=True)


if __name__ == "__main__":
    main()
