#!/usr/bin/env python3
"""Writes the small municipal transfer files of Region.ili (and RegionCH.ili's one):

    python3 make.py        (in this folder)

Each municipality is a grid of parcels (Liegenschaft, an area, with its Grundstueck), its
corners the boundary points, and land cover strips across the grid (BoFlaeche, an area). Every
grid edge is a line of its own, so lines meet at their ends only; some parcel lines carry a
line type. The files differ in size and place, so that their datasets differ.
"""

MUNICIPALITIES = {  # name: columns, rows, west, south
    "2463": (3, 3, 2603000, 1218000),
    "252400": (2, 2, 2610000, 1225000),
    "254900": (3, 2, 2620000, 1230000),
}
SIZE = 40  # metres of a parcel's side


def coordinates(x, y):
    return "%.3f %.3f" % (x, y)


def edges(columns, rows, west, south, inner_vertical=range(0), all_inner=True):
    """The unit edges of the grid: the outline, and the inner ones asked for."""
    for i in range(columns):
        for j in range(rows + 1):
            if j in (0, rows) or all_inner:
                yield (west + i * SIZE, south + j * SIZE), (west + (i + 1) * SIZE, south + j * SIZE)
    for i in range(columns + 1):
        for j in range(rows):
            if i in (0, columns) or all_inner or i in inner_vertical:
                yield (west + i * SIZE, south + j * SIZE), (west + i * SIZE, south + (j + 1) * SIZE)


def line(tid, start, end, attributes=""):
    return ["OBJE %d%s" % (tid, attributes), "STPT " + coordinates(*start),
            "LIPT " + coordinates(*end), "ELIN"]


def transfer(model, name, columns, rows, west, south, with_egrid=True):
    nb = "SO02000%05d" % int(name[:5])
    out = ["SCNT", "Kleine Gemeinde %s fuer die Tests" % name, "////", "MTID INTERLIS1",
           "MODL " + model]
    out += ["TOPI Bodenbedeckung", "TABL BBNachfuehrung",
            "OBJE 0 %s BB1 Ersterhebung 1 20060927" % nb, "ETAB", "TABL BoFlaeche_Geometrie"]
    # Land cover: one strip per column pair, the last one alone.
    strips = list(range(0, columns, 2))
    for tid, (a, b) in enumerate(edges(columns, rows, west, south, inner_vertical=strips,
                                       all_inner=False)):
        out += line(tid, a, b)
    out += ["ETAB", "TABL BoFlaeche"]
    for tid, first in enumerate(strips):
        width = min(2, columns - first)
        x = west + (first + width / 2) * SIZE
        out.append("OBJE %d 0 %s 0 %d" % (tid, coordinates(x, south + rows * SIZE / 2),
                                          (0, 8, 20)[tid % 3]))
    out += ["ETAB", "ETOP", "TOPI Liegenschaften", "TABL LSNachfuehrung",
            "OBJE 0 %s LS1 Ersterhebung 1 20080508 20081024" % nb, "ETAB", "TABL Grenzpunkt"]
    tid = 0
    for i in range(columns + 1):
        for j in range(rows + 1):
            out.append("OBJE %d 0 @ %s 3.0 0 0 0 1" % (
                tid, coordinates(west + i * SIZE, south + j * SIZE)))
            tid += 1
    out += ["ETAB", "TABL Grundstueck"]
    parcels = [(i, j) for j in range(rows) for i in range(columns)]
    for tid, _ in enumerate(parcels):
        egrid = " CH%012d" % (int(name) * 100 + tid) if with_egrid else ""
        out.append("OBJE %d 0 %s %d%s 0 0 0 @" % (tid, nb, tid + 1, egrid))
    out += ["ETAB", "TABL Liegenschaft_Geometrie"]
    for tid, (a, b) in enumerate(edges(columns, rows, west, south)):
        out += line(tid, a, b, (" @", " 0", " 1")[tid % 3])
    out += ["ETAB", "TABL Liegenschaft"]
    for tid, (i, j) in enumerate(parcels):
        centre = coordinates(west + (i + 0.5) * SIZE, south + (j + 0.5) * SIZE)
        out.append("OBJE %d %d @ %s %d" % (tid, tid, centre, SIZE * SIZE))
    out += ["ETAB", "ETOP", "EMOD", "ENDE"]
    return "".join(l + "\r\n" for l in out)


for name, grid in MUNICIPALITIES.items():
    with open(name + ".itf", "w", newline="") as f:
        f.write(transfer("Region", name, *grid))
with open("ch_254900.itf", "w", newline="") as f:
    f.write(transfer("RegionCH", "254900", *MUNICIPALITIES["254900"], with_egrid=False))
