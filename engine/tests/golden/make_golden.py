#!/usr/bin/env python3
"""Writes the golden archives of the engine tests from a reference of the archive format written
independently of the engine: headers and CRC-16 here, S-Rotor here, DES blocks from openssl.

Fixture (the same as in golden_archive_test.cpp): password "secret" in every key buffer, A.TXT holds
b"0123456789", DOCS\\B.TXT 130 bytes i*7+3 mod 256, both dated STAMP; the clock stands at 123456 ms so
every DES filler byte is 450 & 0xFF. The merge adds A.TXT holding b"new contents" to the DES archive.
"""
import subprocess, sys, os

STAMP = 1547000000  # January 2019: no daylight saving
KEY = b"secret"
FILLER = 450 & 0xFF
A = b"0123456789"
B = bytes((i * 7 + 3) % 256 for i in range(130))
A2 = b"new contents"

def crc16(data):
    table = []
    for i in range(256):
        c = i
        for _ in range(8):
            c = (c >> 1) ^ 0xA001 if c & 1 else c >> 1
        table.append(c)
    c = 0
    for b in data:
        c = table[(c ^ b) & 0xFF] ^ (c >> 8)
    return c

def member(tag, name, data):
    n = len(name)
    body = tag + len(data).to_bytes(4, "little") * 2 + STAMP.to_bytes(4, "little") + bytes([0x20, 1, n])
    body += name + crc16(data).to_bytes(2, "little") + b"\x20\x00\x00"
    assert len(body) == 25 + n
    return bytes([len(body), sum(body) % 256]) + body + data

class Rotor:
    def __init__(self, key):
        self.k = bytearray(key)
    def block(self, buf, p):
        k, L = self.k, len(self.k)
        for j in range(32):
            for row in range(32):
                i = 32 * row + j
                if i < 128:
                    buf[i] ^= k[p] ^ ((k[0] * p) & 0xFF)
                v = (k[p] + (k[p + 1] if p < L - 1 else k[0])) & 0xFF
                k[p] = v or 1
                p = (p + 1) % L
        return p

def srotor(rotor, plain):
    n = len(plain)
    out = bytearray(n.to_bytes(4, "little"))
    state = n % 65536
    p = n % len(rotor.k)
    for at in range(0, n, 128):
        buf = bytearray(plain[at:at + 128])
        while len(buf) < 128:
            state = (state * 22695477 + 1) & 0xFFFFFFFF
            buf.append(((state >> 16) & 0x7FFF) & 0xFF)
        buf += bytes(896)
        p = rotor.block(buf, p)
        out += buf[:128]
    return bytes(out)

def des_ecb(key8, data):
    r = subprocess.run(["openssl", "enc", "-des-ecb", "-nopad", "-provider", "legacy", "-provider",
                        "default", "-K", key8.hex()], input=data, capture_output=True, check=True)
    return r.stdout

def des(variant, plain):
    key = (KEY + bytes(24))[:8 * variant]
    k = len(plain) % 8 or 8
    padded = plain + bytes([FILLER]) * ((8 - len(plain) % 8) % 8)
    for part in range(variant):
        padded = des_ecb(key[8 * part:8 * part + 8], padded)
    return padded + bytes([k])

def write(name, members):
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), name), "wb") as f:
        f.write(b"".join(members) + b"\x00")

rotor = Rotor(KEY)
write("srotor.kv3", [member(b"-SRT-", b"A.TXT", srotor(rotor, A)),
                     member(b"-SRT-", b"DOCS\\B.TXT", srotor(rotor, B))])
for variant, tag, name in [(1, b"-DES-", "des1.kv3"), (2, b"-DE2-", "des2.kv3"), (3, b"-DE3-", "des3.kv3")]:
    write(name, [member(tag, b"A.TXT", des(variant, A)), member(tag, b"DOCS\\B.TXT", des(variant, B))])
write("merge.kv3", [member(b"-DES-", b"A.TXT", des(1, A2)), member(b"-DES-", b"DOCS\\B.TXT", des(1, B))])
