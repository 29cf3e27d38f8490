#!/usr/bin/env python3
"""Writes examples/counter.json: a 16-bit counter with enable and
synchronous clear, its top byte on the outputs, as a netlist of 6-input
LUTs and flip-flops in the JSON form yosys writes (the host reads it).

Bit i toggles when enable and every lower bit are 1; the carry into bit i
is one LUT per bit (carry_i = carry_{i-1} & q_{i-1}), the next value one
LUT (q_i ^ carry_i), so the example has a real carry path to time."""
import json
import sys

WIDTH = 16


def bits(value, width):
    return format(value, "0{}b".format(width))


def lut(table, inputs, out):
    width = len(inputs)
    mask = 0
    for row in range(1 << width):
        args = [(row >> k) & 1 for k in range(width)]
        if table(*args):
            mask |= 1 << row
    return {"type": "$lut", "parameters": {"LUT": bits(mask, 1 << width), "WIDTH": bits(width, 32)},
            "attributes": {}, "port_directions": {"A": "input", "Y": "output"},
            "connections": {"A": inputs, "Y": [out]}}


def main(path):
    nid = [2]

    def net():
        nid[0] += 1
        return nid[0] - 1

    clk, en, clr = net(), net(), net()
    q = [net() for _ in range(WIDTH)]
    cells, netnames = {}, {}
    carry = en
    for i in range(WIDTH):
        if i > 0:
            c = net()
            cells["carry_{}".format(i)] = lut(lambda a, b: a and b, [carry, q[i - 1]], c)
            carry = c
        d = net()
        cells["next_{}".format(i)] = lut(lambda a, b: a != b, [q[i], carry], d)
        # Synchronous clear to 0, active high.
        cells["q_reg_{}".format(i)] = {"type": "$_SDFF_PP0_", "parameters": {}, "attributes": {},
                                      "port_directions": {"C": "input", "D": "input", "Q": "output", "R": "input"},
                                      "connections": {"C": [clk], "D": [d], "Q": [q[i]], "R": [clr]}}
    netnames["q"] = {"hide_name": 0, "bits": q, "attributes": {}}
    module = {"attributes": {"top": "00000000000000000000000000000001"},
              "ports": {"clk": {"direction": "input", "bits": [clk]},
                        "en": {"direction": "input", "bits": [en]},
                        "clr": {"direction": "input", "bits": [clr]},
                        "count": {"direction": "output", "bits": q[WIDTH - 8:]}},
              "cells": cells, "netnames": netnames}
    with open(path, "w") as f:
        json.dump({"creator": "scripts/gen-example-design.py", "modules": {"counter": module}}, f, indent=1, sort_keys=True)
        f.write("\n")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "examples/counter.json")
