"""Polygons computed from a transfer file independently of the program under test: its own
reading of the line tables, its own arc stroking (much finer than the program's), and GDAL's
polygonizer. The areas a layer holds are compared with these."""

import math

from osgeo import ogr

ogr.UseExceptions()

# Finer than the program's 1 mm, so that the comparison measures the program's error.
FINE_TOLERANCE = 0.0001
# Faces without label smaller than this are slivers between overlapping lines.
SLIVER = 0.01


def read_line_table(path, topic, table):
    """The objects of one line table: a list of (the object's tokens, its polylines), each
    polyline a list of (x, y, is_arc_point)."""
    objects = []
    in_topic = in_table = False
    line = None
    with open(path, encoding="latin-1") as f:
        for raw in f:
            tokens = raw.split()
            if not tokens:
                continue
            code = tokens[0]
            if code == "TOPI":
                in_topic = tokens[1] == topic
            elif code == "TABL":
                in_table = in_topic and tokens[1] == table
            elif code == "ETAB":
                in_table = False
            elif not in_table:
                continue
            elif code == "OBJE":
                objects.append((tokens, []))
            elif code == "STPT":
                line = [(float(tokens[1]), float(tokens[2]), False)]
            elif code in ("LIPT", "ARCP"):
                line.append((float(tokens[1]), float(tokens[2]), code == "ARCP"))
            elif code == "ELIN":
                objects[-1][1].append(line)
                line = None
    return objects


def arc_points(a, b, c, tolerance):
    """The arc from a through b to c as points no farther than tolerance from the arc."""
    (ax, ay), (bx, by), (cx, cy) = a, b, c
    d = 2 * (ax * (by - cy) + bx * (cy - ay) + cx * (ay - by))
    if abs(d) < 1e-12:
        return [a, b, c]
    ux = ((ax * ax + ay * ay) * (by - cy) + (bx * bx + by * by) * (cy - ay) +
          (cx * cx + cy * cy) * (ay - by)) / d
    uy = ((ax * ax + ay * ay) * (cx - bx) + (bx * bx + by * by) * (ax - cx) +
          (cx * cx + cy * cy) * (bx - ax)) / d
    r = math.hypot(ax - ux, ay - uy)
    counter = ((bx - ax) * (cy - by) - (by - ay) * (cx - bx)) > 0
    step = 2 * math.acos(max(-1.0, 1 - tolerance / r)) if tolerance < r else math.pi / 2

    # The arc runs the way a, b, c turn; b is kept, as other lines may end there.
    def piece(p, q):
        frm = math.atan2(p[1] - uy, p[0] - ux)
        to = math.atan2(q[1] - uy, q[0] - ux)
        total = (to - frm) % (2 * math.pi)
        if not counter:
            total -= 2 * math.pi
        n = max(1, int(math.ceil(abs(total) / step)))
        return [(ux + r * math.cos(frm + total * i / n), uy + r * math.sin(frm + total * i / n))
                for i in range(1, n)] + [q]

    return [a] + piece(a, b) + piece(b, c)


def stroke(polyline, tolerance=FINE_TOLERANCE):
    out = [polyline[0][:2]]
    i = 1
    while i < len(polyline):
        x, y, arc = polyline[i]
        if arc and i + 1 < len(polyline):
            out.extend(arc_points(out[-1], (x, y), polyline[i + 1][:2], tolerance)[1:])
            i += 2
        else:
            out.append((x, y))
            i += 1
    return out


def _faces(polylines):
    lines = ogr.Geometry(ogr.wkbMultiLineString)
    for polyline in polylines:
        ls = ogr.Geometry(ogr.wkbLineString)
        for x, y in stroke(polyline):
            ls.AddPoint_2D(x, y)
        lines.AddGeometry(ls)
    if lines.GetGeometryCount() == 0:
        return []
    # The model allows arcs to overlap their neighbours by a little; the finely stroked arcs
    # then cross them, so the lines are noded first (which makes slivers between them).
    noded = ogr.ForceToMultiLineString(lines.Union(_start(lines.GetGeometryRef(0))))
    faces = noded.Polygonize()
    if faces is None:
        return []
    return [faces.GetGeometryRef(i).Clone() for i in range(faces.GetGeometryCount())]


def _start(line):
    point = ogr.Geometry(ogr.wkbPoint)
    point.AddPoint_2D(*line.GetPoint_2D(0))
    return point


def _outer_area(face):
    ring = ogr.Geometry(ogr.wkbPolygon)
    ring.AddGeometry(face.GetGeometryRef(0).Clone())
    return ring.GetArea()


def surface_polygons(path, topic, line_table):
    """For each surface object (by the TID its boundary lines name): its polygon."""
    lines = {}
    for tokens, polylines in read_line_table(path, topic, line_table):
        if len(tokens) > 2 and tokens[2] != "@":
            lines.setdefault(tokens[2], []).extend(polylines)
    result = {}
    for tid, polylines in lines.items():
        faces = _faces(polylines)
        if faces:
            # The outer face encloses the others; the holes are its inner rings.
            result[tid] = max(faces, key=_outer_area)
    return result


def area_faces(path, topic, line_table):
    """The faces of an area table's boundary network."""
    return _faces([p for _, ps in read_line_table(path, topic, line_table) for p in ps])
