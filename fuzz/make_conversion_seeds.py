#!/usr/bin/env python3
"""Writes the conversion target's seed corpus (fuzz/conversion_corpus).

An input is a sequence of steps, as fuzz/ConversionDriver.cpp reads them: an operation byte
(0 a variant to text, 1 text to the code page and back, 2 a double to text) and its bytes.
A variant is a subtype byte and the value's raw bytes, little-endian."""
import math
import os
import struct
import sys

VARIANT, CODE_PAGE, DOUBLE = 0, 1, 2
EMPTY, NULL, I2, I4, R4, R8, CURRENCY, DATE, EDGE_DATE, STRING, ERROR, BOOL = range(12)


def variant(subtype, payload=b""):
    return bytes([VARIANT, subtype]) + payload


def text(s):
    units = s.encode("utf-16-le", "surrogatepass")
    return bytes([len(units) // 2]) + units


def seeds():
    yield "dates", b"".join(
        variant(DATE, struct.pack("<d", v))
        for v in (0.0, 0.5, -1.25, -1.9999999999, 1.9999999999, 46013.999994213, -30.9999999999,
                  -657434.0, 2958465.999999999, 2958466.0, 1e300, -1e300, math.inf, -math.inf, math.nan))
    yield "dates_near_edges", b"".join(
        variant(EDGE_DATE, bytes([edge]) + struct.pack("<hh", day, fraction) + bytes([half, steps]))
        for edge, day, fraction, half, steps in ((0, 0, 32767, 1, 3), (2, -1, 0, 1, 253), (3, 0, 32767, 0, 0),
                                                  (5, 0, 32767, 1, 10), (7, 12, 16384, 1, 128)))
    yield "every_subtype", b"".join((
        variant(EMPTY), variant(NULL), variant(I2, struct.pack("<h", -42)), variant(I4, struct.pack("<i", 70000)),
        variant(R4, struct.pack("<f", 1.5)), variant(R8, struct.pack("<d", 1e15)),
        variant(CURRENCY, struct.pack("<q", -12345000)), variant(STRING, text("FIC101.SP")),
        variant(ERROR, struct.pack("<i", -2147352572)), variant(BOOL, b"\x01")))
    yield "code_page", b"".join(
        bytes([CODE_PAGE]) + text(s) for s in ("Caf\u00e9 \u20ac5", "FIC101.\uff33\uff30", "\u03a9\u03b1\u03b2\u03b3",
                                               "\u4e2d\ud800x", "\x00\x81\x8d\x8f\x90\x9d"))
    yield "doubles", b"".join(
        bytes([DOUBLE]) + struct.pack("<d", v) for v in (0.1 + 0.2, -0.0, 5e-324, 1e308, math.nan, -math.inf))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "conversion_corpus")
    os.makedirs(out, exist_ok=True)
    for name, data in seeds():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
