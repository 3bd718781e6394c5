#!/usr/bin/python3
"""Holds the polygons of a converted benchmark file's map layers against the exact areas the
generator wrote (bench.areas): every polygon there, valid, and within what stroking its arcs at
the tolerance allows (tolerance x perimeter).

    check_layers.py TARGET.gpkg bench.areas [TOLERANCE]
"""
import sys
from collections import defaultdict

from osgeo import ogr

ogr.UseExceptions()


def main():
    target, areas_file = sys.argv[1], sys.argv[2]
    tolerance = float(sys.argv[3]) if len(sys.argv) > 3 else 0.001
    exact = defaultdict(float)
    with open(areas_file) as f:
        for line in f:
            layer, tid, area = line.split()
            exact[(layer, tid)] += float(area)
    source = ogr.Open(target)
    bad = 0
    worst = 0.0
    for layer_name in sorted({layer for layer, _ in exact}):
        layer = source.GetLayerByName(layer_name)
        seen = 0
        for feature in layer:
            key = (layer_name, feature.GetField("tid"))
            if key not in exact:
                continue
            seen += 1
            g = feature.GetGeometryRef()
            if g is None or g.IsEmpty() or not g.IsValid():
                bad += 1
                continue
            deviation = abs(g.GetArea() - exact[key])
            worst = max(worst, deviation)
            if deviation > tolerance * g.Boundary().Length() + 1e-6:
                bad += 1
        expected = sum(1 for layer, _ in exact if layer == layer_name)
        bad += expected - seen
        print("layer %s: %d polygons, %d expected" % (layer_name, seen, expected))
    print("RESULT polygons=%d wrong=%d worst_deviation_m2=%.6f" % (len(exact), bad, worst))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
