#!/usr/bin/env python3
"""Relays TCP connections on 127.0.0.1:PORT to the board stand-in's control
socket (a Unix socket), so that the Windows hostsim under Wine can reach the
board: each connection gets a connection of its own to the board.
Usage: board-relay.py SOCKET PORT"""
import socket
import sys
import threading


def pump(src, dst):
    try:
        while True:
            data = src.recv(65536)
            if not data:
                break
            dst.sendall(data)
    except OSError:
        pass
    finally:
        for s in (src, dst):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


def serve(client, path):
    board = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    try:
        board.connect(path)
    except OSError:
        client.close()
        board.close()
        return
    threading.Thread(target=pump, args=(board, client), daemon=True).start()
    pump(client, board)


def main():
    path, port = sys.argv[1], int(sys.argv[2])
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", port))
    listener.listen(8)
    print(f"relay 127.0.0.1:{port} -> {path}", flush=True)
    while True:
        client, _ = listener.accept()
        threading.Thread(target=serve, args=(client, path), daemon=True).start()


if __name__ == "__main__":
    main()
