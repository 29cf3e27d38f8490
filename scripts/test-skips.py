#!/usr/bin/env python3
"""Prints one line naming how many tests a ctest run skipped and why, from
the run's JUnit file (ctest --output-junit FILE). A test skips with
GTEST_SKIP; its reason is the text Google Test prints after "Skipped".
Prints nothing when no test skipped.

usage: test-skips.py JUNIT.xml [LABEL]
"""
import collections
import re
import sys
import xml.etree.ElementTree as ET


def reason_of(output):
    # "file:line: Skipped\nREASON\n[  SKIPPED ] ..."
    m = re.search(r": Skipped\n(.*?)\n\[  SKIPPED \]", output or "", re.S)
    return m.group(1).strip() if m and m.group(1).strip() else "no reason given"


def main():
    path = sys.argv[1]
    label = sys.argv[2] if len(sys.argv) > 2 else "ctest"
    try:
        root = ET.parse(path).getroot()
    except (OSError, ET.ParseError) as e:
        print("%s: cannot read the test results %s: %s" % (label, path, e), file=sys.stderr)
        return 1
    total = 0
    reasons = collections.Counter()
    for tc in root.iter("testcase"):
        total += 1
        if tc.get("status") != "notrun":
            continue
        out = tc.find("system-out")
        reasons[reason_of(out.text if out is not None else "")] += 1
    skipped = sum(reasons.values())
    if skipped:
        why = "; ".join("%d because %s" % (n, r) for r, n in reasons.most_common())
        print("%s: %d of %d tests skipped: %s" % (label, skipped, total, why))
    return 0


if __name__ == "__main__":
    sys.exit(main())
