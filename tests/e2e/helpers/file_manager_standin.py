#!/usr/bin/env python3
"""A stand-in file manager on the session bus: owns org.freedesktop.FileManager1 and writes the URIs
of every ShowItems call, one per line, to the file named on the command line. Standard library only
(the D-Bus wire protocol, little-endian). Prints "ready" once it owns the name."""
import os
import socket
import struct
import sys

out_path = sys.argv[1]


def pad(data, n):
    return data + b"\0" * ((-len(data)) % n)


class Writer:
    def __init__(self):
        self.b = b""

    def align(self, n):
        self.b = pad(self.b, n)

    def byte(self, v):
        self.b += bytes([v])

    def u32(self, v):
        self.align(4)
        self.b += struct.pack("<I", v)

    def string(self, s):
        raw = s.encode()
        self.u32(len(raw))
        self.b += raw + b"\0"

    def sig(self, s):
        raw = s.encode()
        self.byte(len(raw))
        self.b += raw + b"\0"


serial = 0


def message(kind, fields, body=b"", signature=None, flags=0):
    global serial
    serial += 1
    h = Writer()
    h.b = b"l" + bytes([kind, flags, 1])
    h.b += struct.pack("<II", len(body), serial)
    f = Writer()
    f.b = h.b + b"\0\0\0\0"  # array length, patched below
    start = len(f.b)
    items = list(fields)
    if signature:
        items.append((8, "g", signature))
    for code, typ, value in items:
        f.align(8)
        f.byte(code)
        f.sig(typ)
        if typ == "u":
            f.u32(value)
        elif typ == "g":
            f.sig(value)
        else:
            f.string(value)
    length = len(f.b) - start
    f.b = f.b[: start - 4] + struct.pack("<I", length) + f.b[start:]
    f.align(8)
    return f.b + body, serial


class Reader:
    def __init__(self, data, pos=0):
        self.d, self.p = data, pos

    def align(self, n):
        self.p += (-self.p) % n

    def u32(self):
        self.align(4)
        v = struct.unpack_from("<I", self.d, self.p)[0]
        self.p += 4
        return v

    def string(self):
        n = self.u32()
        s = self.d[self.p:self.p + n].decode()
        self.p += n + 1
        return s

    def sig(self):
        n = self.d[self.p]
        s = self.d[self.p + 1:self.p + 1 + n].decode()
        self.p += n + 2
        return s


address = os.environ["DBUS_SESSION_BUS_ADDRESS"]
path = [kv.split("=", 1)[1] for kv in address.split(":", 1)[1].split(",") if kv.startswith("path=")][0]
sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
sock.connect(path)
sock.sendall(b"\0AUTH EXTERNAL " + str(os.getuid()).encode().hex().encode() + b"\r\n")
line = b""
while not line.endswith(b"\r\n"):
    line += sock.recv(1)
if not line.startswith(b"OK"):
    sys.exit("authentication refused: %r" % line)
sock.sendall(b"BEGIN\r\n")

buffer = b""


def read_message():
    global buffer
    while True:
        if len(buffer) >= 16:
            body_len, _, fields_len = struct.unpack_from("<III", buffer, 4)
            header_len = 16 + fields_len + ((-(16 + fields_len)) % 8)
            if len(buffer) >= header_len + body_len:
                data, buffer = buffer[: header_len + body_len], buffer[header_len + body_len:]
                r = Reader(data, 12)
                fields = {}
                end = 16 + r.u32()
                while r.p < end:
                    r.align(8)
                    code = data[r.p]
                    r.p += 1
                    typ = r.sig()
                    fields[code] = r.u32() if typ == "u" else (r.sig() if typ == "g" else r.string())
                return data[1], struct.unpack_from("<I", data, 8)[0], fields, data[header_len:]
        chunk = sock.recv(65536)
        if not chunk:
            sys.exit(0)
        buffer += chunk


BUS = [(1, "o", "/org/freedesktop/DBus"), (6, "s", "org.freedesktop.DBus"), (2, "s", "org.freedesktop.DBus")]
msg, _ = message(1, BUS + [(3, "s", "Hello")])
sock.sendall(msg)
w = Writer()
w.string("org.freedesktop.FileManager1")
w.u32(4)  # DBUS_NAME_FLAG_DO_NOT_QUEUE
msg, request_serial = message(1, BUS + [(3, "s", "RequestName")], w.b, "su")
sock.sendall(msg)
while True:
    kind, _, fields, body = read_message()
    if kind == 2 and fields.get(5) == request_serial:
        if Reader(body).u32() != 1:
            sys.exit("the name org.freedesktop.FileManager1 is taken")
        break
print("ready", flush=True)

while True:
    kind, msg_serial, fields, body = read_message()
    if kind != 1:
        continue
    sender = fields.get(7, "")
    if fields.get(3) == "ShowItems":
        r = Reader(body)
        end = r.u32()
        r.align(4)
        end += r.p
        uris = []
        while r.p < end:
            uris.append(r.string())
        with open(out_path, "a") as out:
            for uri in uris:
                out.write(uri + "\n")
    reply, _ = message(2, [(5, "u", msg_serial), (6, "s", sender)], flags=1)
    sock.sendall(reply)
