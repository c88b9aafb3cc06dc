#!/usr/bin/env python3
"""A bridge server for memory runs: serves the console (one connection at a
time) SyncContentData snapshots in phases, each phase TEAMS:PLAYERS:NAME_CHARS:SECONDS,
at --rate snapshots a second. Names are NAME_CHARS long and change every
snapshot, so each frame is new to the console. Prints one line per phase.

    bench/bridge_flood.py [--port 7799] [--rate 10] --phase 3:4:8:60 --phase 200:1:10000:60 ...
"""
import argparse
import socket
import struct
import threading
import time

SNAPSHOT_ID = 501


def varint(value):
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        if value:
            out.append(byte | 0x80)
        else:
            out.append(byte)
            return bytes(out)


def field_bytes(number, data):
    return varint(number << 3 | 2) + varint(len(data)) + data


def field_float(number, value):
    return varint(number << 3 | 5) + struct.pack("<f", value)


def field_int(number, value):
    return varint(number << 3) + varint(value)


def name(prefix, index, chars, variant):
    text = "%s%d-%d-" % (prefix, index, variant)
    return (text + "n" * max(0, chars - len(text))).encode()


def snapshot(teams, players, chars, variant):
    body = bytearray(field_bytes(1, b"content-1") + field_bytes(2, b"DemoQuest"))
    for t in range(teams):
        team_id = ("team-%d" % t).encode()
        team = bytearray(field_bytes(1, team_id) + field_bytes(2, name("Team ", t, chars, variant)) +
                         field_bytes(3, b"Stage1") + field_bytes(4, b"Area1") + field_int(5, 1000 + variant) +
                         field_bytes(7, b"content-1"))
        for p in range(players):
            pos = field_float(1, (p % 10) * 0.5 + variant * 0.01) + field_float(3, (t % 10) * 0.5)
            player = (field_bytes(1, ("player-%d-%d" % (t, p)).encode()) +
                      field_bytes(3, name("P", p, chars, variant)) + field_bytes(4, pos) +
                      field_bytes(6, b"content-1") + field_bytes(7, team_id))
            team += field_bytes(6, player)
        body += field_bytes(3, bytes(team))
    return struct.pack("<iiii", SNAPSHOT_ID, len(body), 1, 0) + bytes(body)


def drain(conn):
    try:
        while conn.recv(65536):
            pass
    except OSError:
        pass


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--port", type=int, default=7799)
    parser.add_argument("--rate", type=float, default=10.0)
    parser.add_argument("--phase", action="append", required=True, help="TEAMS:PLAYERS:NAME_CHARS:SECONDS")
    parser.add_argument("--variants", type=int, default=8, help="different snapshots per phase, sent in turn")
    args = parser.parse_args()

    phases = []
    for text in args.phase:
        teams, players, chars, seconds = (int(x) for x in text.split(":"))
        frames = [snapshot(teams, players, chars, v) for v in range(args.variants)]
        phases.append((teams, players, chars, seconds, frames))

    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", args.port))
    server.listen(1)
    conn, _ = server.accept()
    threading.Thread(target=drain, args=(conn,), daemon=True).start()
    sent = 0
    for teams, players, chars, seconds, frames in phases:
        print("phase: %d teams x %d players, names of %d characters, %d-byte frames, %d s" %
              (teams, players, chars, len(frames[0]), seconds), flush=True)
        start = time.monotonic()
        count = 0
        while time.monotonic() - start < seconds:
            conn.sendall(frames[count % len(frames)])
            count += 1
            sent += 1
            delay = start + count / args.rate - time.monotonic()
            if delay > 0:
                time.sleep(delay)
    print("sent %d snapshots" % sent, flush=True)
    conn.close()
    server.close()


if __name__ == "__main__":
    main()
