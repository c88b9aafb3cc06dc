#!/usr/bin/env python3
"""One simulated headset that floods the console's log: it reports its state
once a second and sends answers the console logs whole ("VRID: N Received
response: ..."), each about --bytes long, --rate a second, for --duration
seconds. With --hostile it sends, in turn, lines that carry line breaks, terminal
escapes, C1 controls and bidirectional overrides, as a peer forging log lines
would send them.

    bench/log_flood.py [--host 127.0.0.1] [--port 12345] [--rate 40]
                       [--bytes 4096] [--duration 60] [--hostile]
"""
import argparse
import json
import socket
import time

# Raw lines a forging peer sends: JSON allows a bare LF, CR or tab between
# tokens and raw C1, DEL and format characters inside strings, and a line the
# console cannot read is quoted in its error line.
HOSTILE_LINES = [
    b'{"response":{"uuid":"h1","code":0},\n"[ERROR] 2024-05-01 14:04:02.517 Forged line after LF":0}',
    b'{"response":{"uuid":"h2","code":0},\r"[ERROR] 2024-05-01 14:04:02.517 Forged line after CR":0}',
    '{"response":{"uuid":"h3","code":0,"message":"DEL \x7f, C1 NEL \x85 and CSI \x9b, '
    'bidi \u202egnp.exe\u202c, isolate \u2066abc\u2069, LS \u2028 PS \u2029 end"}}'.encode("utf-8"),
    b'{"response":{"uuid":"h4","message":"\x1b[31mred terminal escape\x1b[0m \x07 bell"}}',
    b'{"response":\t{"uuid":"h5","code":0,"message":"tab before the object"}}',
]


def state_report(serial):
    return json.dumps({"request": {"uuid": "state-" + serial, "function": "module/deviceStatus",
                                   "params": {"headset_battery": 0.8, "is_charge": False,
                                              "equipment_sn": serial, "device_ip": "127.0.0.1"}}}).encode()


def answer(index, size, hostile):
    if hostile:
        return HOSTILE_LINES[index % len(HOSTILE_LINES)]
    # The envelope around the message takes about 60 bytes of the line.
    filler = "log flood %d " % index
    text = filler * max(1, (size - 60) // len(filler) + 1)
    return json.dumps({"response": {"uuid": "flood-%d" % index, "code": 0,
                                    "message": text[: max(size - 60, 1)]}}).encode()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=12345)
    parser.add_argument("--rate", type=float, default=40.0)
    parser.add_argument("--bytes", type=int, default=4096)
    parser.add_argument("--duration", type=float, default=60.0)
    parser.add_argument("--serial", default="QVFLOOD0001")
    parser.add_argument("--hostile", action="store_true")
    args = parser.parse_args()

    deadline = time.monotonic() + 30
    while True:
        try:
            sock = socket.create_connection((args.host, args.port), timeout=5)
            break
        except OSError:
            if time.monotonic() > deadline:
                raise
            time.sleep(0.5)
    sock.setblocking(True)

    def send(line):
        sock.sendall(line + b"\r\n")

    start = time.monotonic()
    next_report = start
    sent = 0
    while True:
        now = time.monotonic()
        if now - start >= args.duration:
            break
        if now >= next_report:
            send(state_report(args.serial))
            next_report += 1.0
        due = int((now - start) * args.rate) + 1
        while sent < due:
            send(answer(sent, args.bytes, args.hostile))
            sent += 1
        time.sleep(min(0.05, max(0.0, (sent / args.rate) - (time.monotonic() - start))))
    print("sent %d answers in %.1f s" % (sent, time.monotonic() - start), flush=True)
    sock.close()


if __name__ == "__main__":
    main()
