#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz harnesses below OUT, one folder per
harness: the examples, the bad designs of the tests and the shared designs
(those small enough) for the two loaders, a few settings files for the ini
reader, and for the Tcl argument parser one input per command of every
library's table (its word, then each option with a value, one a line).

usage: fuzz-seeds.py OUT
"""
import glob
import json
import os
import shutil
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
MAX_SEED = 128 * 1024
sys.path.insert(0, os.path.join(ROOT, "scripts"))


def put(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode("utf-8"))


def copy_small(paths, folder):
    for p in paths:
        if os.path.getsize(p) <= MAX_SEED:
            os.makedirs(folder, exist_ok=True)
            shutil.copy(p, os.path.join(folder, os.path.basename(p)))


def design_seeds(out):
    bad = sorted(glob.glob(os.path.join(ROOT, "tests", "app", "bad_designs", "*.json")))
    shared = sorted(glob.glob(os.path.join(ROOT, "..", "shared", "designs", "*.json")))
    examples = sorted(glob.glob(os.path.join(ROOT, "examples", "*.json")))
    host, yosys = [], []
    for p in bad + shared + examples:
        try:
            with open(p, encoding="utf-8") as f:
                d = json.load(f)
        except ValueError:
            host.append(p)
            yosys.append(p)
            continue
        (host if isinstance(d, dict) and "format" in d else yosys).append(p)
    # The loader reads both formats; the importer only yosys netlists.
    copy_small(host + yosys, os.path.join(out, "design_loader"))
    every_section_seed(os.path.join(out, "design_loader"))
    copy_small(yosys, os.path.join(out, "yosys_import"))


def every_section_seed(folder):
    """A small valid host design with each optional section filled in, so
    the fuzzer starts from readers that no other seed reaches."""
    base = os.path.join(ROOT, "tests", "app", "bad_designs", "region_box_is_text.json")
    with open(base, encoding="utf-8") as f:
        d = json.load(f)
    d["clocks"] = [{"name": "clk", "period_ps": 10000, "target": "clk~ibuf", "uncertainty_ps": 20}]
    d["io_delays"] = [{"port": "d", "clock": "clk", "direction": "input", "max_ps": 300, "min_ps": 100},
                      {"port": "q", "clock": "clk", "direction": "output", "max_ps": 200}]
    d["assignments"] = [{"instance": "q_reg", "name": "LCELL_AS_VIO", "value": "on"}]
    d["regions"] = [{"name": "R", "boxes": [[0, 0, 9, 4]], "members": ["q_reg"], "floating": True}]
    d["clock_routing_partitions"] = ["|"]
    d["ip_instances"] = [{"instance": "q_reg", "ip": "mem"}]
    put(folder, "every_section.json", json.dumps(d, sort_keys=True))


def ini_seeds(out):
    folder = os.path.join(out, "ini_reader")
    put(folder, "plain.ini", "host_place_effort = 3\nkorva_enable_regpack = on\n")
    put(folder, "comments.ini", "# a comment\n; another\n\nhost_debug_messages=off ; trailing\nhost_fail_ops = a,b\n")
    put(folder, "bom.ini", b"\xef\xbb\xbfhost_route_max_iterations = 20\r\nx.y-z = text\n")
    put(folder, "bad.ini", "= 1\nname without value\nhost_place_effort = 5000\n")


def tcl_seeds(out):
    import gen_tcl_args
    folder = os.path.join(out, "tcl_args")
    index = 0
    for table in gen_tcl_args.default_tables():
        lib = gen_tcl_args.LIBRARY(table)
        for c in lib.cmds:
            words = []
            for r in c.rows:
                if not r.positional:
                    words.append("-" + r.name)
                kinds = gen_tcl_args.KINDS
                if r.kind == kinds["flag"]:
                    continue
                if r.kind in (kinds["integer"], kinds["unsigned"]):
                    words.append("1")
                elif r.kind == kinds["list"]:
                    words.append("{a b}")
                else:
                    words.append("name")
            put(folder, "%03d_%s" % (index, c.definition), "\n".join([c.word] + words))
            put(folder, "%03d_%s_help" % (index, c.definition), c.word + "\n-long_help")
            index += 1


def main():
    out = sys.argv[1]
    design_seeds(out)
    ini_seeds(out)
    tcl_seeds(out)


if __name__ == "__main__":
    main()
