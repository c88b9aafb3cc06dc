#!/usr/bin/env python3
"""N floor-view pages as a browser holds them: each trades the key for a
cookie, opens the WebSocket and reads every state. For each state that
shows a newer bridge snapshot than the page had, the time from the console
processing that snapshot ("snapshotAt") to the page holding it.

Usage: floor_view_pages.py HOST PORT KEY PAGES SECONDS
Prints one JSON line: pages, states, p50/p99/max latency in ms.
"""
import base64
import json
import os
import selectors
import socket
import sys
import time

host, port, key, pages, seconds = sys.argv[1], int(sys.argv[2]), sys.argv[3], int(sys.argv[4]), float(sys.argv[5])


def sign_in():
    s = socket.create_connection((host, port))
    s.sendall(("GET /?key=%s HTTP/1.1\r\nHost: %s:%d\r\n\r\n" % (key, host, port)).encode())
    answer = b""
    while True:
        chunk = s.recv(4096)
        if not chunk:
            break
        answer += chunk
    s.close()
    for line in answer.split(b"\r\n"):
        if line.lower().startswith(b"set-cookie:"):
            return line.split(b":", 1)[1].split(b";")[0].strip().decode()
    raise SystemExit("no cookie: " + answer[:200].decode(errors="replace"))


class Page:
    def __init__(self, cookie):
        self.sock = socket.create_connection((host, port))
        nonce = base64.b64encode(os.urandom(16)).decode()
        origin = "http://%s:%d" % (host, port)
        self.sock.sendall(("GET /ws HTTP/1.1\r\nHost: %s:%d\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                           "Sec-WebSocket-Key: %s\r\nSec-WebSocket-Version: 13\r\nOrigin: %s\r\nCookie: %s\r\n\r\n"
                           % (host, port, nonce, origin, cookie)).encode())
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise SystemExit("upgrade refused")
            head += chunk
        if not head.startswith(b"HTTP/1.1 101"):
            raise SystemExit("upgrade refused: " + head[:100].decode(errors="replace"))
        self.buffer = head.split(b"\r\n\r\n", 1)[1]
        self.sock.setblocking(False)
        self.last_snapshot = 0

    def messages(self):
        while True:
            if len(self.buffer) < 2:
                return
            length = self.buffer[1] & 0x7F
            offset = 2
            if length == 126:
                if len(self.buffer) < 4:
                    return
                length = int.from_bytes(self.buffer[2:4], "big")
                offset = 4
            elif length == 127:
                if len(self.buffer) < 10:
                    return
                length = int.from_bytes(self.buffer[2:10], "big")
                offset = 10
            if len(self.buffer) < offset + length:
                return
            opcode = self.buffer[0] & 0x0F
            payload = self.buffer[offset:offset + length]
            self.buffer = self.buffer[offset + length:]
            if opcode in (1, 2):
                yield payload


cookie = sign_in()
open_pages = [Page(cookie) for _ in range(pages)]
selector = selectors.DefaultSelector()
for page in open_pages:
    selector.register(page.sock, selectors.EVENT_READ, page)
latencies = []
states = 0
end = time.time() + seconds
while time.time() < end:
    for selected, _ in selector.select(timeout=0.5):
        page = selected.data
        try:
            chunk = page.sock.recv(1 << 20)
        except BlockingIOError:
            continue
        if not chunk:
            raise SystemExit("a page was closed")
        page.buffer += chunk
        now_ms = time.time() * 1000
        for payload in page.messages():
            states += 1
            snapshot = json.loads(payload).get("snapshotAt", 0)
            if snapshot and snapshot != page.last_snapshot:
                if page.last_snapshot:
                    latencies.append(now_ms - snapshot)
                page.last_snapshot = snapshot
latencies.sort()


def pick(q):
    return round(latencies[min(len(latencies) - 1, int(q * len(latencies)))], 1) if latencies else None


print(json.dumps({"pages": pages, "states": states, "samples": len(latencies), "p50_ms": pick(0.5),
                  "p99_ms": pick(0.99), "max_ms": pick(1.0)}))
