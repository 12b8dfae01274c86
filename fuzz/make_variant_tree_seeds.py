#!/usr/bin/env python3
"""Writes the variant tree target's seed corpus (fuzz/variant_tree_corpus).

An input is a sequence of trees, as fuzz/VariantTreeDriver.cpp reads them: a node count byte
(count - 1), then per node a type selector (an index into the driver's type table), a
by-reference byte (0 a value, 1 by reference) and a pointer byte (0 null, otherwise the node
it names: for a variable another node, for a typed reference the node's own value)."""
import os
import sys

TYPES = ["EMPTY", "NULL", "I2", "I4", "R4", "R8", "CY", "DATE", "BSTR", "DISPATCH", "ERROR", "BOOL",
         "VARIANT", "UNKNOWN", "DECIMAL", "UI1", "RECORD", "ARRAY", "BAD"]
NULL = None


def pointer(target, count):
    """The pointer byte that names node `target` of `count`, or null."""
    if target is NULL:
        return 0
    return next(b for b in range(1, 256) if b % 3 != 0 and b % count == target)


def tree(*nodes):
    """nodes: (type, by_reference, target) with target a node index, "own" or None."""
    out = bytes([len(nodes) - 1])
    for type_name, by_ref, target in nodes:
        own = 1 if target == "own" else target
        out += bytes([TYPES.index(type_name), 1 if by_ref else 0, pointer(own, len(nodes))])
    return out


def seeds():
    yield "null_typed_references", b"".join(
        tree((t, True, NULL), ("VARIANT", True, 0), ("VARIANT", True, 1), ("VARIANT", True, NULL))
        for t in TYPES if t != "VARIANT")
    yield "variable_chains_and_cycles", b"".join([
        tree(("VARIANT", True, 0)),
        tree(("VARIANT", True, 1), ("VARIANT", True, 0)),
        tree(("I2", False, NULL), ("VARIANT", True, 0), ("VARIANT", True, 1), ("VARIANT", True, 2)),
    ])
    yield "sound_values", b"".join(
        tree((t, False, NULL), (t, True, "own"), ("VARIANT", True, 0), ("VARIANT", True, 1))
        for t in TYPES if t != "VARIANT")


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "variant_tree_corpus")
    os.makedirs(out_dir, exist_ok=True)
    for name, data in seeds():
        with open(os.path.join(out_dir, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
