#!/usr/bin/env python3
"""Writes large netlists for the benchmarks, in the JSON form yosys writes.

  gen-scale-design.py copies N SOURCE.json OUT.json [--all-ports]
      N copies of SOURCE's top module in one module, every cell and net
      name prefixed with "uK_". By default the copies share the input
      ports (one top-level input feeds the same input of every copy) and
      each output bit of the top is the registered XOR of that bit over
      all copies, so the part needs the pads of one copy and no copy is
      dead logic. --all-ports brings every port of every copy out instead,
      named PORT_uK.
  gen-scale-design.py chain N OUT.json [--shared K]
      A chain of N 2-input LUTs between an input and a register; with
      --shared K, K inputs that every LUT of the chain also reads (the
      LUTs grow to 2 + K inputs), as a reset or enable net does.

Files written here belong in the build folder, not in the repository."""
import json
import os
import sys


def bits(value, width):
    return format(value, "0{}b".format(width))


def lut(mask, inputs, out):
    width = len(inputs)
    return {"hide_name": 1, "type": "$lut",
            "parameters": {"LUT": bits(mask, 1 << width), "WIDTH": bits(width, 32)},
            "attributes": {}, "port_directions": {"A": "input", "Y": "output"},
            "connections": {"A": inputs, "Y": [out]}}


def xor_mask(width):
    mask = 0
    for row in range(1 << width):
        if bin(row).count("1") % 2:
            mask |= 1 << row
    return mask


def dff(d, q, clk):
    return {"hide_name": 1, "type": "$_DFF_P_", "parameters": {}, "attributes": {},
            "port_directions": {"C": "input", "D": "input", "Q": "output"},
            "connections": {"C": [clk], "D": [d], "Q": [q]}}


def top_module(doc):
    for name, m in doc["modules"].items():
        top = str(m.get("attributes", {}).get("top", "0"))
        if top.strip("0") not in ("", "0"):
            return name, m
    return next(iter(doc["modules"].items()))


def write_json(doc, out):
    # Written aside and renamed, so an interrupted run leaves no half file
    # that a later benchmark run would take for the design.
    tmp = out + ".part"
    with open(tmp, "w") as f:
        json.dump(doc, f)
    os.replace(tmp, out)


def max_bit(m):
    top = 1
    for p in m.get("ports", {}).values():
        top = max([top] + [b for b in p["bits"] if isinstance(b, int)])
    for c in m.get("cells", {}).values():
        for v in c["connections"].values():
            top = max([top] + [b for b in v if isinstance(b, int)])
    for n in m.get("netnames", {}).values():
        top = max([top] + [b for b in n["bits"] if isinstance(b, int)])
    return top


def copies(n, source, out, all_ports):
    with open(source) as f:
        doc = json.load(f)
    name, m = top_module(doc)
    span = max_bit(m) + 1
    ports, cells, netnames = {}, {}, {}
    nid = [n * span + 2]

    def net():
        nid[0] += 1
        return nid[0] - 1

    # Shared inputs: the first copy's input bits are the top-level ones.
    shared = {}
    if not all_ports:
        for pname, p in m["ports"].items():
            if p["direction"] == "input":
                for b in p["bits"]:
                    if isinstance(b, int):
                        shared[b] = b
                ports[pname] = {"direction": "input", "bits": list(p["bits"])}

    def mapped(k, b):
        if not isinstance(b, int):
            return b
        return shared.get(b, b + k * span)

    for k in range(n):
        pre = "u{}_".format(k)
        for cname, c in m["cells"].items():
            c2 = dict(c)
            c2["connections"] = {pn: [mapped(k, b) for b in v] for pn, v in c["connections"].items()}
            cells[pre + cname] = c2
        for nname, nn in m.get("netnames", {}).items():
            nn2 = dict(nn)
            nn2["bits"] = [mapped(k, b) for b in nn["bits"]]
            netnames[pre + nname] = nn2
        if all_ports:
            for pname, p in m["ports"].items():
                ports["{}_u{}".format(pname, k)] = {"direction": p["direction"], "bits": [mapped(k, b) for b in p["bits"]]}

    if not all_ports:
        clock = None
        for cand in ("clk", "clock", "CLK"):
            if cand in m["ports"]:
                clock = m["ports"][cand]["bits"][0]
        if clock is None:
            sys.exit("gen-scale-design: the top module has no clk input to register the folded outputs with")
        for pname, p in m["ports"].items():
            if p["direction"] != "output":
                continue
            out_bits = []
            for i, b in enumerate(p["bits"]):
                if not isinstance(b, int):
                    out_bits.append(b)
                    continue
                level = [mapped(k, b) for k in range(n)]
                depth = 0
                while len(level) > 1:
                    nxt = []
                    for j in range(0, len(level), 6):
                        group = level[j:j + 6]
                        if len(group) == 1:
                            nxt.append(group[0])
                            continue
                        y = net()
                        cells["fold_{}_{}_{}_{}".format(pname, i, depth, j)] = lut(xor_mask(len(group)), group, y)
                        nxt.append(y)
                    level = nxt
                    depth += 1
                q = net()
                cells["fold_{}_{}_reg".format(pname, i)] = dff(level[0], q, clock)
                out_bits.append(q)
            ports[pname] = {"direction": "output", "bits": out_bits}

    top = "{}_x{}".format(name, n)
    result = {"creator": "gen-scale-design.py", "modules": {top: {
        "attributes": {"top": bits(1, 32)}, "ports": ports, "cells": cells, "netnames": netnames}}}
    write_json(result, out)
    print("{}: {} copies of {}, {} cells, {} ports".format(out, n, name, len(cells), len(ports)))


def chain(n, out, shared):
    nid = [2]

    def net():
        nid[0] += 1
        return nid[0] - 1

    clk, din = net(), net()
    extra = [net() for _ in range(shared)]
    cells, ports = {}, {"clk": {"direction": "input", "bits": [clk]}, "din": {"direction": "input", "bits": [din]}}
    for j, e in enumerate(extra):
        ports["s{}".format(j)] = {"direction": "input", "bits": [e]}
    prev, prev2 = din, din
    width = 2 + shared
    for i in range(n):
        y = net()
        cells["chain_{}".format(i)] = lut(xor_mask(width), [prev, prev2] + extra, y)
        prev2, prev = prev, y
    q = net()
    cells["chain_reg"] = dff(prev, q, clk)
    ports["dout"] = {"direction": "output", "bits": [q]}
    result = {"creator": "gen-scale-design.py", "modules": {"chain": {
        "attributes": {"top": bits(1, 32)}, "ports": ports, "cells": cells, "netnames": {}}}}
    write_json(result, out)
    print("{}: a chain of {} LUTs, {} shared inputs".format(out, n, shared))


def main(argv):
    # Options may stand anywhere; what is left are the positional arguments.
    args, shared, all_ports = [], 0, False
    i = 0
    while i < len(argv):
        if argv[i] == "--shared" and i + 1 < len(argv):
            shared = int(argv[i + 1])
            i += 2
            continue
        if argv[i] == "--all-ports":
            all_ports = True
        elif argv[i].startswith("--"):
            sys.exit("gen-scale-design: unknown option " + argv[i] + "\n" + __doc__)
        else:
            args.append(argv[i])
        i += 1
    if len(args) == 4 and args[0] == "copies":
        copies(int(args[1]), args[2], args[3], all_ports)
    elif len(args) == 3 and args[0] == "chain":
        if shared > 4:
            sys.exit("gen-scale-design: at most 4 shared inputs (6-input LUTs)")
        chain(int(args[1]), args[2], shared)
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
