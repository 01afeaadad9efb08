#!/usr/bin/python3
"""Reads a DXF file with ezdxf, an independent reader, and checks it.

Usage: check_dxf.py FILE.dxf [LAYER ...]

Fails (exit 1) when ezdxf cannot read the file, when its audit finds errors,
when a named LAYER is missing, when an INSERT names a block that does not
exist, when a block is inserted more than once or two blocks have one name
but for case, and when there is a POINT (most readers draw it as a dot; a
mark is the cross of two lines). Otherwise prints a JSON summary on stdout:
version, encoding, layers, line types, header values, the entities of every
QL_ block and of the model space, in file order, with their coordinates,
colours and lineweights.
"""
import json
import sys

import ezdxf


def point(p):
    return [p[0], p[1]]


def describe(entity):
    d = {"type": entity.dxftype(), "layer": entity.dxf.layer}
    if entity.dxf.hasattr("linetype"):
        d["linetype"] = entity.dxf.linetype
    if entity.dxf.hasattr("color"):
        d["color"] = entity.dxf.color
    if entity.dxf.hasattr("lineweight"):
        d["lineweight"] = entity.dxf.lineweight
    kind = entity.dxftype()
    if kind == "LINE":
        d["start"] = point(entity.dxf.start)
        d["end"] = point(entity.dxf.end)
    elif kind == "CIRCLE":
        d["center"] = point(entity.dxf.center)
        d["radius"] = entity.dxf.radius
    elif kind == "ARC":
        d["center"] = point(entity.dxf.center)
        d["radius"] = entity.dxf.radius
        d["startAngle"] = entity.dxf.start_angle
        d["endAngle"] = entity.dxf.end_angle
    elif kind == "POINT":
        d["position"] = point(entity.dxf.location)
    elif kind == "POLYLINE":
        d["vertices"] = [point(v.dxf.location) for v in entity.vertices]
        d["flags"] = entity.dxf.flags
    elif kind == "TEXT":
        d["position"] = point(entity.dxf.insert)
        d["height"] = entity.dxf.height
        d["text"] = entity.dxf.text
    elif kind == "INSERT":
        d["name"] = entity.dxf.name
        d["insert"] = point(entity.dxf.insert)
    return d


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    doc = ezdxf.readfile(sys.argv[1])
    auditor = doc.audit()
    problems = []
    if auditor.has_errors:
        problems += ["audit error: %s" % e.message for e in auditor.errors]
    layers = [layer.dxf.name for layer in doc.layers]
    for wanted in sys.argv[2:]:
        if wanted not in layers:
            problems.append("layer %r missing (have %r)" % (wanted, layers))
    msp = doc.modelspace()
    inserted = [insert.dxf.name.upper() for insert in msp.query("INSERT")]
    for insert in msp.query("INSERT"):
        if insert.dxf.name not in doc.blocks:
            problems.append("INSERT of missing block %r" % insert.dxf.name)
        if inserted.count(insert.dxf.name.upper()) > 1:
            problems.append("block %r inserted more than once" % insert.dxf.name)
    names = [block.name.upper() for block in doc.blocks]
    if len(set(names)) != len(names):
        problems.append("two blocks of one name: %r" % sorted(names))
    for layout in doc.blocks:
        if any(e.dxftype() == "POINT" for e in layout):
            problems.append("a POINT in %s" % getattr(layout, "name", "model space"))
    if problems:
        print("\n".join(problems), file=sys.stderr)
        return 1
    summary = {
        "version": doc.dxfversion,
        "encoding": doc.encoding,
        # ezdxf 0.18 "fixes" the SEQEND of every POLYLINE inside a block of
        # an R12 file, its own R12 files included; any other fix is a fault.
        "auditFixes": [f.message for f in auditor.fixes],
        "layers": layers,
        "linetypes": [lt.dxf.name for lt in doc.linetypes],
        "ltscale": doc.header.get("$LTSCALE", None),
        "insunits": doc.header.get("$INSUNITS", None),
        "blocks": {
            block.name: [describe(e) for e in block]
            for block in doc.blocks
            if block.name.startswith("QL_")
        },
        "modelspace": [describe(e) for e in msp],
    }
    json.dump(summary, sys.stdout, ensure_ascii=False)
    print()
    return 0


if __name__ == "__main__":
    sys.exit(main())
