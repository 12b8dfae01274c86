#!/usr/bin/env python3
"""Writes the seed corpus: page roads encoded for the fuzz target's driver.

An input is: two bytes (little-endian) giving the length of the call sequence, the call
sequence, then the host library's replies (none here: the host then answers as a healthy
one, and the fuzzer mutates from these roads). Each call is: page index, operation, its
arguments, as fuzz/PageDriver.cpp reads them."""
import os
import random
import struct
import sys

OPS = dict(DBConnect=0, BeUser=1, NewPage=2, AddTagName=3, AddMany=4, GetTag=5, PutTag=6,
           doPutTag=7, NextUpdateNoWait=8, GetNextUpdate=9, GetChoice=10, EntryPrompt=11,
           SetDetail=12, doSetDetail=13, MoveTags=14, PageDone=15, DBClose=16, HandleCnt=17,
           RetTagName=18, ClearDBBuf=19, Tick=20, Status=21, HostKey=22, DefaultDomain=23,
           AnonymousUser=24, ReadAll=25)


def small(v):  # smallInt16 for -2..13
    assert -2 <= v <= 13
    return bytes([v + 2])


def handle(h):
    if -2 <= h <= 21:
        return bytes([h + 2])
    if 1190 <= h <= 1205:
        return bytes([160 + h - 1190])
    return bytes([240]) + struct.pack("<h", h)


def text(s):
    data = s.encode("latin-1")
    assert len(data) < 40
    return bytes([len(data)]) + data


def call(op, page=0, *args):
    return small(page) + bytes([OPS[op]]) + b"".join(args)


def seed(calls, replies=b""):
    body = b"".join(calls)
    return struct.pack("<H", len(body)) + body + replies


def roads():
    yield "open_reuse_close", seed([
        call("DBConnect", 0, text("plant=demo;loops=40")), call("BeUser", 0, text("PLANT"), text("operator")),
        call("NewPage"), call("NewPage"), call("AddTagName", 0, text("FIC101.PV"), small(0), small(2)),
        call("GetTag", 0, handle(1)), call("NewPage"), call("PageDone", 1), call("DBClose", 1),
        call("NewPage"), call("Status"), call("HandleCnt", 0), call("RetTagName", 0, handle(1)),
        call("Tick"), call("PageDone", 0)])
    yield "first_read_1000", seed([
        call("NewPage"), call("AddMany", 0, bytes([200])), call("GetTag", 0, handle(1)),
        call("ReadAll", 0), call("GetTag", 0, handle(1200)), call("PageDone", 0)])
    yield "first_read_1200", seed([
        call("NewPage"), call("AddMany", 0, bytes([240])), call("ReadAll", 0),
        call("AddTagName", 0, text("ONE.MORE"), small(1), small(1)), call("GetTag", 0, handle(1201)),
        call("ClearDBBuf", 0), call("GetTag", 0, handle(1199))])
    yield "write_read_back", seed([
        call("NewPage"), call("AddTagName", 0, text("TIC1.SP"), small(0), small(2)),
        call("AddTagName", 0, text("TIC1.MODE"), small(0), small(1)), call("GetTag", 0, handle(1)),
        call("PutTag", 0, text("42.5"), handle(1)), call("doPutTag", 0, text("AUTO"), handle(2), small(3)),
        call("PutTag", 0, text("1"), handle(3)), call("ClearDBBuf", 0), call("GetTag", 0, handle(1)),
        call("GetTag", 0, handle(2))])
    yield "updates_and_waits", seed([
        call("NewPage"), call("AddMany", 0, bytes([90])), call("GetTag", 0, handle(2)),
        *[call("NextUpdateNoWait", 0) for _ in range(6)], call("GetNextUpdate", 0),
        call("Tick"), call("GetTag", 0, handle(3)), call("NextUpdateNoWait", 1)])
    yield "displays", seed([
        call("NewPage"), call("AddTagName", 0, text("FIC101.MODE"), small(1), small(1)),
        call("GetTag", 0, handle(1)), call("GetChoice", 0, handle(1), text("MAN"), small(1)),
        call("GetChoice", 0, handle(0), text(""), small(-1)), call("EntryPrompt", 0, handle(1)),
        call("SetDetail", 0, handle(1)), call("doSetDetail", 0, handle(0), small(2)),
        call("MoveTags", 0, bytes([4]) + text("FIC101.PV"), bytes([2]) + struct.pack("<h", 42), small(0)),
        call("HostKey", 0, b"\x01\x00" * 8)])
    yield "identity_and_bad_indices", seed([
        call("DefaultDomain", 0, text("/scripts")), call("AnonymousUser", 0, text("")),
        call("GetTag", -1, handle(1)), call("PageDone", 6), call("DBClose", -1), call("HandleCnt", 13),
        call("RetTagName", 5, handle(1205)), call("ClearDBBuf", 7), call("NextUpdateNoWait", -2)])
    rng = random.Random(7)
    yield "hostile_replies", seed([
        call("NewPage"), call("AddMany", 0, bytes([85])), call("GetTag", 0, handle(5)),
        call("ReadAll", 0), *[call("NextUpdateNoWait", 0) for _ in range(4)],
        call("GetChoice", 0, handle(1), text("AUTO"), small(1)), call("PutTag", 0, text("7"), handle(2))],
        bytes(rng.randrange(256) for _ in range(4000)))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "corpus")
    os.makedirs(out, exist_ok=True)
    for name, data in roads():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
