#!/usr/bin/env python3
"""Writes the committed seed corpora of the saved-state fuzzers.

    /usr/bin/python3 tests/fuzz/make_seeds.py

corpus/state: saved-state blobs (valid, damaged and foreign) for the raw fuzzer.
corpus/struct: byte programs for the structured fuzzer (each byte picks an edit).
"""
import os
import random
import shutil
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
MAGIC = 0x21324356
IDS = ["peak", "gain", "mode", "emph", "meter", "mix", "power", "bypass", "model"]
DEFAULTS = ["0.2774659991264343", "0.3218689858913422", "0.0", "1.0", "0.5", "1.0", "1.0", "0.0", "0.0"]


def blob(text, length=None):
    data = text if isinstance(text, bytes) else text.encode("utf-8")
    return struct.pack("<II", MAGIC, len(data) if length is None else length) + data + b"\0"


def state(values=None, extra="", root="MIREO"):
    values = values or DEFAULTS
    params = "".join('<PARAM id="%s" value="%s"/>' % (i, v) for i, v in zip(IDS, values))
    return '<?xml version="1.0" encoding="UTF-8"?><%s>%s%s</%s>' % (root, params, extra, root)


MEMS = ('<memU peak="0.5" gain="0.3218689858913422" emph="1.0" mix="1.0" mode="0.0"/>'
        '<memW peak="0.7" gain="0.44" emph="0.5" mix="1.0" mode="1.0"/>')


def raw_seeds():
    s = {}
    s["default"] = blob(state())
    s["memories"] = blob(state(extra=MEMS))
    full = blob(state(extra=MEMS))
    s["truncated-half"] = full[: len(full) // 2]
    s["truncated-header"] = full[:6]
    s["length-too-long"] = blob(state(), length=0x7FFFFFFF)
    s["length-negative"] = blob(state(), length=0xFFFFFFF0)
    s["foreign-root"] = blob(state(root="OTHER"))
    s["nan-and-inf"] = blob(state(["nan", "inf", "-inf", "NaN", "1e999", "-1e999", "0.5", "0", "1"]))
    s["out-of-range"] = blob(state(["2", "-1", "7", "1e39", "-0", "1.0000001", "0.5", "3", "-2"]))
    s["not-numbers"] = blob(state(["abc", "", " 0.25 ", "0x10", "1,5", "base64:AAAA", "true", "e1", "."]))
    s["memory-garbage"] = blob(state(extra='<memW peak="nan" gain="1e999" emph="-inf" mix="abc" mode="7">'
                                     '<x/></memW><memU peak="-3"/>'))
    s["missing-params"] = blob('<?xml version="1.0" encoding="UTF-8"?><MIREO><PARAM id="peak" value="0.9"/></MIREO>')
    s["extra-params"] = blob(state(extra='<PARAM id="peak" value="0.1"/><PARAM id="zzz" value="5"/>'
                                   '<PARAM value="0.3"/><PARAM id="mix"/>'))
    s["nested-50"] = blob(state(extra="<a>" * 50 + "</a>" * 50))
    s["doctype-entity"] = blob('<?xml version="1.0"?><!DOCTYPE MIREO [<!ENTITY p "<PARAM id=\'peak\' value=\'nan\'/>">]>'
                               '<MIREO>&p;</MIREO>')
    s["comments-cdata"] = blob(state(extra="<!-- note --><![CDATA[<PARAM id='peak' value='nan'/>]]>"))
    s["repeated-attributes"] = blob('<?xml version="1.0"?><MIREO><PARAM id="power" value="0.25" value="0.75"/>'
                                    '<PARAM id="mix" id="gain" value="0.4"/><memW peak="0.1" peak="0.9"/></MIREO>')
    s["instruction-before-text"] = blob(state(extra="<?pi?>text"))
    s["utf8-cut-short"] = blob(state().encode("utf-8") + b"\xe2")
    s["long-exponent"] = blob(state(extra='<memW gain="0.4391e-3206158142" peak="1e99999999999"/>'))
    s["other-type-names-parameter"] = blob(state(extra='<PAR2AM id="peak" value="nan"/><memU id="mix" value="-3"/>'))
    s["empty"] = b""
    shutil.copy(os.path.join(HERE, "..", "data", "state-0.2.1.bin"), os.path.join(HERE, "corpus", "state", "version-0.2.1"))
    return s


def struct_seeds():
    s = {"valid": b"\x00", "both-memories": b"\x03"}
    # Edit 8 (nesting): 0x30000 modulo 2^17, 65536 levels of "a", closed.
    s["deep"] = bytes([3, 8, 0, 3, 0, 0, 4, 0, 0])
    s["entity"] = bytes([1, 12, 2, 0])
    s["garbage-memory"] = bytes([3, 5, 1, 6, 2, 15, 4, 16, 0, 0, 6, 0, 0, 19])
    # Accepted, then saved with more tags than a state may have (fixed since).
    s["saved-past-the-limit"] = bytes.fromhex("6f64c6d21db2d21db2d5ee3f47a7c7a9b0000000ffff080f375ba1003eaf0e5d")
    rng = random.Random(2024)
    for k in range(24):
        s["random-%02d" % k] = bytes(rng.randrange(256) for _ in range(rng.randrange(2, 48)))
    return s


def write(directory, seeds):
    os.makedirs(directory, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(directory, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    write(os.path.join(HERE, "corpus", "state"), raw_seeds())
    write(os.path.join(HERE, "corpus", "struct"), struct_seeds())
