"""Reads a dBASE table with dbfread and compares every record with the values our reader
found, given as JSON. dbfread reads dBASE IV memos only up to the first 0x1F byte, so memo
texts and blobs are compared up to that point. Exit status 0 when everything matches."""
import datetime
import json
import sys

import dbfread


def expected_value(ftype, ours):
    if ours is None:
        return "" if ftype == "C" else None
    if isinstance(ours, dict) and "date" in ours:
        return datetime.date.fromisoformat(ours["date"])
    if isinstance(ours, dict) and "hex" in ours:
        return bytes.fromhex(ours["hex"]).split(b"\x1f", 1)[0]
    if ftype == "M":
        return ours.split("\x1f", 1)[0]
    return ours


def main(table, dump):
    with open(dump, encoding="utf-8") as f:
        ours = json.load(f)
    theirs = list(dbfread.DBF(table, char_decode_errors="strict"))
    types = {f.name: f.type for f in dbfread.DBF(table).fields}
    problems = []
    if len(theirs) != len(ours):
        problems.append(f"{len(theirs)} records read by dbfread, {len(ours)} by us")
    for n, (a, b) in enumerate(zip(theirs, ours)):
        if list(a.keys()) != list(b.keys()):
            problems.append(f"record {n}: fields {list(a.keys())} against {list(b.keys())}")
            continue
        for name, value in a.items():
            want = expected_value(types[name], b[name])
            if value != want:
                problems.append(f"record {n} field {name}: dbfread {value!r:.80} ours {want!r:.80}")
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
