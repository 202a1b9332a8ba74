#!/usr/bin/env python3
"""Draws the program's bitmaps and icons into resources/bitmaps and resources/icons (PNG, RGBA).

Run again after changing a picture here; the PNG files are what the resource scripts name."""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def write_png(path, w, h, px):
    raw = b"".join(b"\0" + bytes(c for p in px[y * w:(y + 1) * w] for c in p) for y in range(h))

    def chunk(t, d):
        return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)

    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(data)


class Canvas:
    def __init__(self, w, h, bg=(0, 0, 0, 0)):
        self.w, self.h = w, h
        self.px = [bg] * (w * h)

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y * self.w + x] = c

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.set(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        for x in range(x0, x1):
            self.set(x, y0, c)
            self.set(x, y1 - 1, c)
        for y in range(y0, y1):
            self.set(x0, y, c)
            self.set(x1 - 1, y, c)

    def disc(self, cx, cy, r, c):
        for y in range(self.h):
            for x in range(self.w):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                    self.set(x, y, c)

    def ring(self, cx, cy, r0, r1, c):
        for y in range(self.h):
            for x in range(self.w):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                if r0 <= d <= r1:
                    self.set(x, y, c)

    def line(self, x0, y0, x1, y1, c, width=1):
        n = int(max(abs(x1 - x0), abs(y1 - y0)) * 2) + 1
        for i in range(n + 1):
            t = i / n
            x, y = x0 + (x1 - x0) * t, y0 + (y1 - y0) * t
            for dx in range(width):
                for dy in range(width):
                    self.set(int(x) + dx - width // 2, int(y) + dy - width // 2, c)

    def save(self, rel):
        write_png(os.path.join(HERE, rel), self.w, self.h, self.px)


BLACK = (0, 0, 0, 255)
WHITE = (255, 255, 255, 255)
GREY = (192, 192, 192, 255)
DARK = (128, 128, 128, 255)
GREEN = (0, 160, 0, 255)
RED = (200, 0, 0, 255)
BLUE = (0, 0, 168, 255)
YELLOW = (255, 224, 0, 255)
GOLD = (200, 160, 0, 255)
TEAL = (0, 128, 128, 255)


def padlock(c, ox, oy, s, body=GOLD, shackle=DARK, open_=False):
    """A padlock in a box of size s at (ox, oy)."""
    bx0, by0, bx1, by1 = ox + s * 3 // 16, oy + s * 7 // 16, ox + s * 13 // 16, oy + s * 15 // 16
    cx = (bx0 + bx1) / 2 + (s * 3 / 16 if open_ else 0)
    c.ring(cx, by0, s * 3 / 16, s * 5 / 16, shackle)
    c.rect(int(cx - s * 5 / 16), int(by0), int(cx + s * 5 / 16) + 1, int(by0 + s / 8), (0, 0, 0, 0))
    c.rect(int(cx - s * 5 / 16), int(by0 - 1), int(cx - s * 3 / 16) + 1, by0 + s // 16, shackle)
    c.rect(int(cx + s * 3 / 16), int(by0 - 1), int(cx + s * 5 / 16) + 1, by0 + s // 16, shackle)
    c.rect(bx0, by0, bx1, by1, body)
    c.frame(bx0, by0, bx1, by1, BLACK)
    c.disc((bx0 + bx1) / 2, (by0 + by1) / 2 - 1, max(1, s / 16), BLACK)
    c.rect((bx0 + bx1) // 2, (by0 + by1) // 2, (bx0 + bx1) // 2 + max(1, s // 32), (by0 + by1) // 2 + s // 8, BLACK)


def document(c, ox, oy, s, fill=WHITE):
    x0, y0, x1, y1 = ox + s // 6, oy + s // 10, ox + s * 5 // 6, oy + s * 9 // 10
    c.rect(x0, y0, x1, y1, fill)
    c.frame(x0, y0, x1, y1, BLACK)
    for k in range(4):
        y = y0 + (y1 - y0) * (k + 2) // 7
        c.line(x0 + 3, y, x1 - 4, y, DARK)


def sample_images():
    c = Canvas(16, 16, GREY)
    c.rect(2, 2, 14, 14, BLUE)
    c.disc(8, 8, 4, YELLOW)
    c.save("bitmaps/sample.png")
    i = Canvas(32, 32)
    padlock(i, 0, 0, 32)
    i.save("icons/sample.png")


CLEAR = (0, 0, 0, 0)
LIGHTBLUE = (64, 128, 255, 255)
ORANGE = (255, 140, 0, 255)


def check_mark(c, ox, oy, s, col=GREEN):
    c.line(ox + s * 0.15, oy + s * 0.55, ox + s * 0.4, oy + s * 0.8, col, max(2, s // 8))
    c.line(ox + s * 0.4, oy + s * 0.8, ox + s * 0.85, oy + s * 0.2, col, max(2, s // 8))


def cross(c, ox, oy, s, col=RED):
    w = max(2, s // 7)
    c.line(ox + s * 0.2, oy + s * 0.2, ox + s * 0.8, oy + s * 0.8, col, w)
    c.line(ox + s * 0.8, oy + s * 0.2, ox + s * 0.2, oy + s * 0.8, col, w)


def glyph_question(c, ox, oy, s, col=WHITE):
    # a question mark made of an arc, a stem and a dot
    cx, cy, r = ox + s / 2, oy + s * 0.36, s * 0.17
    for k in range(0, 270, 3):
        a = math.radians(180 + k)
        c.line(cx + r * math.cos(a), cy + r * math.sin(a), cx + r * math.cos(a), cy + r * math.sin(a), col, max(2, s // 10))
    c.line(cx, cy + r, cx, oy + s * 0.66, col, max(2, s // 10))
    c.disc(cx, oy + s * 0.8, max(1.2, s / 16), col)


def glyph_info(c, ox, oy, s, col=WHITE):
    c.disc(ox + s / 2, oy + s * 0.27, max(1.2, s / 14), col)
    w = max(2, s // 8)
    c.rect(int(ox + s / 2 - w / 2), int(oy + s * 0.4), int(ox + s / 2 + w / 2 + 0.5), int(oy + s * 0.78), col)


def glyph_exclaim(c, ox, oy, s, col=BLACK):
    w = max(2, s // 9)
    c.rect(int(ox + s / 2 - w / 2), int(oy + s * 0.3), int(ox + s / 2 + w / 2 + 0.5), int(oy + s * 0.66), col)
    c.disc(ox + s / 2, oy + s * 0.77, max(1.2, s / 16), col)


def triangle(c, s, col):
    for y in range(s):
        t = (y - s * 0.08) / (s * 0.84)
        if 0 <= t <= 1:
            half = t * s * 0.46
            c.rect(int(s / 2 - half), y, int(s / 2 + half + 0.5), y + 1, col)


def arrow(c, x, y0, y1, col, head=4, width=2):
    """A vertical arrow from y0 to y1 (pointing at y1)."""
    c.line(x, y0, x, y1, col, width)
    d = 1 if y1 > y0 else -1
    for k in range(head + 1):
        c.rect(int(x - k), int(y1 - d * k), int(x + k + 1), int(y1 - d * k + 1), col)


def rotor(c, cx, cy, r, angle):
    c.disc(cx, cy, r, (96, 96, 96, 255))
    c.disc(cx, cy, r - 2, GREY)
    for k in range(3):
        a = math.radians(angle + k * 120)
        c.line(cx, cy, cx + (r - 3) * math.cos(a), cy + (r - 3) * math.sin(a), BLUE, 3)
    c.disc(cx, cy, 3, RED)


def status_pictures():
    for i in range(6):
        c = Canvas(32, 32, GREY)
        document(c, -2, 2, 22)
        rotor(c, 21, 20, 10, i * 20)
        c.save("bitmaps/anim%d.png" % i)
    c = Canvas(32, 32, GREY)  # job done, left: the document with a check
    document(c, 2, 0, 30)
    check_mark(c, 6, 6, 24)
    c.save("bitmaps/done_left.png")
    c = Canvas(32, 32, GREY)  # job done, right: the closed lock
    padlock(c, 0, 0, 32)
    c.save("bitmaps/done_right.png")
    c = Canvas(32, 32, GREY)  # cancelled: a stop sign
    c.disc(16, 16, 14, RED)
    c.ring(16, 16, 12, 13, WHITE)
    c.rect(8, 14, 24, 18, WHITE)
    c.save("bitmaps/cancelled.png")


def symbol_pictures():
    c = Canvas(32, 32, CLEAR)
    triangle(c, 32, BLACK)
    c2 = Canvas(32, 32, CLEAR)
    for y in range(32):
        for x in range(32):
            if c.px[y * 32 + x] != CLEAR:
                c2.set(x, y, BLACK)
    # yellow inside, black edge
    for y in range(3, 31):
        t = (y - 32 * 0.08) / (32 * 0.84)
        half = t * 32 * 0.46 - 2.2
        if half > 0 and y < 29:
            c2.rect(int(16 - half), y, int(16 + half + 0.5), y + 1, YELLOW)
    glyph_exclaim(c2, 0, 2, 30)
    c2.save("bitmaps/warning.png")
    c = Canvas(32, 32, CLEAR)
    c.disc(16, 16, 15, BLACK)
    c.disc(16, 16, 14, LIGHTBLUE)
    glyph_question(c, 0, 0, 32)
    c.save("bitmaps/question.png")
    c = Canvas(32, 32, CLEAR)
    c.disc(16, 16, 15, BLACK)
    c.disc(16, 16, 14, BLUE)
    glyph_info(c, 0, 0, 32)
    c.save("bitmaps/information.png")


def face_symbols():
    s = 16
    c = Canvas(s, s, CLEAR); check_mark(c, 0, 0, s); c.save("bitmaps/face_ok.png")
    c = Canvas(s, s, CLEAR); cross(c, 0, 0, s); c.save("bitmaps/face_cancel.png")
    c = Canvas(s, s, CLEAR); c.disc(8, 8, 7.5, RED); c.rect(3, 7, 13, 9, WHITE); c.save("bitmaps/face_abort.png")
    c = Canvas(s, s, CLEAR); c.ring(8, 8, 4.5, 6.5, GREEN); c.rect(8, 0, 16, 8, CLEAR)
    for k in range(4):
        c.rect(11 - k, 6 + k - 3, 16 - k, 7 + k - 3, GREEN)
    c.save("bitmaps/face_retry.png")
    c = Canvas(s, s, CLEAR); c.line(2, 8, 13, 8, DARK, 2)
    for k in range(5):
        c.rect(13 - k, 8 - k, 14 - k, 9 + k, DARK)
    c.save("bitmaps/face_ignore.png")
    c = Canvas(s, s, CLEAR); check_mark(c, 0, 0, s); c.save("bitmaps/face_yes.png")
    c = Canvas(s, s, CLEAR); c.ring(8, 8, 5, 7.5, RED); c.line(3, 3, 13, 13, RED, 2); c.save("bitmaps/face_no.png")
    c = Canvas(s, s, CLEAR); check_mark(c, -3, 0, 14); check_mark(c, 3, 0, 14, (0, 110, 0, 255)); c.save("bitmaps/face_all.png")
    c = Canvas(s, s, CLEAR); c.disc(8, 8, 7.5, BLUE); glyph_question(c, 0, 0, 16); c.save("bitmaps/face_help.png")
    # Select Files buttons
    c = Canvas(s, s, CLEAR)  # mask: a funnel
    for y in range(2, 9):
        c.rect(1 + (y - 2), y, 15 - (y - 2), y + 1, TEAL)
    c.rect(7, 9, 9, 15, TEAL); c.save("bitmaps/face_mask.png")
    c = Canvas(s, s, CLEAR)  # start dir: a folder with a flag
    c.rect(1, 6, 14, 14, GOLD); c.rect(1, 4, 6, 6, GOLD); c.frame(1, 6, 14, 14, BLACK)
    c.rect(10, 1, 11, 7, BLACK); c.rect(11, 1, 15, 4, RED); c.save("bitmaps/face_startdir.png")
    c = Canvas(s, s, CLEAR)  # select all: ticked boxes
    for y in (1, 6, 11):
        c.frame(1, y, 5, y + 4, BLACK); c.rect(2, y + 1, 4, y + 3, GREEN); c.rect(7, y + 1, 15, y + 3, DARK)
    c.save("bitmaps/face_selectall.png")
    c = Canvas(s, s, CLEAR)  # deselect all: empty boxes
    for y in (1, 6, 11):
        c.frame(1, y, 5, y + 4, BLACK); c.rect(7, y + 1, 15, y + 3, DARK)
    c.save("bitmaps/face_deselectall.png")
    c = Canvas(s, s, CLEAR)  # recursive: a small tree
    c.rect(2, 1, 7, 5, GOLD); c.rect(4, 5, 5, 13, BLACK); c.rect(4, 8, 9, 9, BLACK); c.rect(4, 12, 9, 13, BLACK)
    c.rect(9, 6, 14, 10, GOLD); c.rect(9, 11, 14, 15, GOLD); c.save("bitmaps/face_recursive.png")
    c = Canvas(s, s, CLEAR)  # update: an arrow down into a list
    arrow(c, 8, 0, 9, BLUE, 4, 2); c.rect(1, 11, 15, 15, WHITE); c.frame(1, 11, 15, 15, BLACK); c.save("bitmaps/face_update.png")
    c = Canvas(s, s, CLEAR)  # reject: a red minus
    c.disc(8, 8, 7.5, RED); c.rect(3, 7, 13, 9, WHITE); c.save("bitmaps/face_reject.png")
    c = Canvas(s, s, CLEAR)  # reject all: a red cross over lines
    for y in (2, 6, 10):
        c.rect(1, y, 15, y + 2, DARK)
    cross(c, 0, 0, 16); c.save("bitmaps/face_rejectall.png")


def move_faces():
    """Faces of the list dialogs' move buttons: a label and arrows (whole-face bitmaps)."""
    import subprocess
    for name, label, down, count in (("move_all", "All Files", True, 2), ("move_all_back", "All Files", False, 2),
                                     ("move_marked", "Marked", True, 1), ("move_marked_back", "Marked", False, 1)):
        w, h = 66, 34
        c = Canvas(w, h, CLEAR)
        for k in range(count):
            x = 8 + k * 7
            if down:
                arrow(c, x, 4, h - 5, BLUE if down else GREEN, 3, 2)
            else:
                arrow(c, x, h - 5, 4, GREEN, 3, 2)
        path = os.path.join(HERE, "bitmaps", name + ".png")
        c.save("bitmaps/" + name + ".png")
        x0 = 8 + count * 7
        subprocess.run(["convert", path, "-font", "DejaVu-Sans", "-pointsize", "10", "-fill", "black",
                        "-gravity", "West", "-annotate", "+%d+0" % x0, label, "-define", "png:color-type=6", path],
                       check=True)


def icons():
    c = Canvas(32, 32)  # KORVAN30: a document behind a lock
    document(c, -4, 0, 28)
    padlock(c, 10, 10, 22)
    c.save("icons/korvan30.png")
    c = Canvas(32, 32)  # GRID: the S-Rotor's substitution grid
    c.rect(2, 2, 30, 30, WHITE)
    for k in range(8):
        c.rect(2 + k * 3 + k // 2, 2, 3 + k * 3 + k // 2, 30, DARK)
        c.rect(2, 2 + k * 3 + k // 2, 30, 3 + k * 3 + k // 2, DARK)
    for k in range(7):
        c.rect(4 + k * 4 - (k % 3), 4 + k * 4 - (k % 2), 7 + k * 4 - (k % 3), 7 + k * 4 - (k % 2), BLUE)
    c.frame(2, 2, 30, 30, BLACK)
    c.save("icons/grid.png")
    c = Canvas(32, 32)  # FILE: a page with a magnifier
    document(c, 0, 0, 30)
    c.ring(19, 19, 5, 7, BLACK); c.disc(19, 19, 5, (200, 230, 255, 255)); c.line(24, 24, 29, 29, BLACK, 3)
    c.save("icons/file.png")
    c = Canvas(32, 32)  # Disk: a diskette
    c.rect(3, 3, 29, 29, (40, 40, 40, 255)); c.rect(9, 3, 23, 12, GREY); c.rect(18, 5, 21, 10, (40, 40, 40, 255))
    c.rect(7, 16, 25, 29, WHITE); c.rect(9, 19, 23, 20, BLUE); c.rect(9, 22, 23, 23, BLUE)
    c.frame(3, 3, 29, 29, BLACK)
    c.save("icons/disk.png")


if __name__ == "__main__":
    os.makedirs(os.path.join(HERE, "bitmaps"), exist_ok=True)
    os.makedirs(os.path.join(HERE, "icons"), exist_ok=True)
    sample_images()
    status_pictures()
    symbol_pictures()
    face_symbols()
    move_faces()
    icons()
