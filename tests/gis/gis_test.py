"""Converts the cases of gis_cases.py with the real program and reads the layers back through
GDAL, as QGIS would:

    gis_test.py --kolvari PROGRAM --data TESTDATA --target gpkg [unittest options]
"""

import argparse
import math
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from osgeo import gdal, ogr

import gis_cases
import gis_targets
import itf_geometry

ogr.UseExceptions()

# The program's largest distance of a stroked arc from the true arc.
ARC_TOLERANCE = 0.001

OPTIONS = None


def protocol_lines(path):
    with open(path, encoding="cp1252", newline="") as f:
        return f.read().split("\r\n")


class Converted:
    """One case converted into one target, in a folder of its own."""

    def __init__(self, case, target, work=None, stem=None, env=None):
        self.case = case
        self.target = target
        self.work = work or tempfile.mkdtemp(prefix="kv_gis_")
        data = OPTIONS.data
        itf = os.path.join(self.work, os.path.basename(case.itf))
        shutil.copy(os.path.join(data, case.itf), itf)
        self.itf = itf
        log = os.path.splitext(itf)[0] + ".log"
        stem = stem or os.path.splitext(os.path.basename(case.itf))[0]
        args = [OPTIONS.kolvari, "--yes", "--model", os.path.join(data, case.model)]
        args += case.args + [itf] + target.target_args(self.work, stem)
        run = subprocess.run(args, capture_output=True, text=True, stdin=subprocess.DEVNULL,
                             env=env)
        self.status = run.returncode
        self.output = run.stdout + run.stderr
        self.protocol = protocol_lines(log)
        self.source = target.open() if self.status in (0, 1) else None

    def close(self):
        self.source = None
        shutil.rmtree(self.work, ignore_errors=True)

    def layer(self, name):
        layer = self.source.GetLayerByName(name)
        if layer is None:
            raise AssertionError("layer %s missing" % name)
        return layer

    def features(self, name):
        return {f.GetField("tid"): f for f in self.layer(name)}


class LayerCases(unittest.TestCase):
    target_name = None

    def run_case(self, case):
        target = gis_targets.TARGETS[self.target_name]()
        why_not = target.available()
        if why_not:
            self.skipTest(why_not)
        converted = Converted(case, target)
        try:
            self.check(converted)
        finally:
            converted.close()

    def test_replacing_a_transfer_leaves_other_layers_alone(self):
        target = gis_targets.TARGETS[self.target_name]()
        why_not = target.available()
        if why_not:
            self.skipTest(why_not)
        cases = {case.name: case for case in gis_cases.CASES}
        mine, other = cases["arcs_and_holes"], cases["no_known_reference_system"]
        work = tempfile.mkdtemp(prefix="kv_gis_")
        try:
            for case in (mine, other, mine):
                converted = Converted(case, target, work, "shared")
                self.assertEqual(converted.status, 0, converted.output)
            target.check_format(self)
            for case in (mine, other):
                for name, (_, _, count) in case.layers.items():
                    with self.subTest(layer=name):
                        self.assertEqual(converted.layer(name).GetFeatureCount(), count)
            converted.source = None
        finally:
            shutil.rmtree(work, ignore_errors=True)

    def test_worker_threads_give_what_one_thread_gives(self):
        """Polygons are built on several threads: every layer's features, their geometry to the
        last bit, and the protocol's lines in their order are those of a run on one thread."""
        cases = {case.name: case for case in gis_cases.CASES}
        for name in ("cadastre_2463", "lv03_surface_with_holes", "topology_faults",
                     "area_lines_after_the_objects", "open_area_boundary"):
            with self.subTest(case=name):
                runs = []
                for threads in ("1", "4"):
                    target = gis_targets.TARGETS[self.target_name]()
                    why_not = target.available()
                    if why_not:
                        self.skipTest(why_not)
                    converted = Converted(cases[name], target,
                                          env=dict(os.environ, KOLVARI_THREADS=threads))
                    try:
                        self.assertEqual(converted.status, cases[name].status, converted.output)
                        layers = {}
                        for layer in converted.source:
                            features = []
                            for f in layer:
                                g = f.GetGeometryRef()
                                features.append((f.GetField("tid") if "tid" in f.keys() else None,
                                                 None if g is None else bytes(g.ExportToIsoWkb())))
                            layers[layer.GetName()] = sorted(features, key=repr)
                        # The first line holds the time of the run.
                        runs.append((layers, [line.replace(converted.work, "WORK")
                                              for line in converted.protocol[1:]]))
                    finally:
                        converted.close()
                one, four = runs
                self.assertGreater(len(one[0]), 0)
                self.assertEqual(sorted(one[0]), sorted(four[0]))
                for layer in one[0]:
                    self.assertEqual(one[0][layer], four[0][layer], layer)
                self.assertEqual(one[1], four[1])

    def test_enumeration_columns_read_as_coded_domains(self):
        """A GeoPackage describes every enumeration column of a layer as a coded field domain,
        so that a GIS shows the model's texts instead of bare codes."""
        if self.target_name != "gpkg":
            self.skipTest("PostgreSQL links the codes by foreign keys instead")
        target = gis_targets.TARGETS[self.target_name]()
        case = {case.name: case for case in gis_cases.CASES}["cadastre_2463"]
        converted = Converted(case, target)
        try:
            self.assertEqual(converted.status, case.status, converted.output)
            source = gdal.OpenEx(target.path, gdal.OF_VECTOR)
            definition = source.GetLayerByName("Bodenbedeckung_BoFlaeche").GetLayerDefn()
            field = definition.GetFieldDefn(definition.GetFieldIndex("Art"))
            self.assertEqual(field.GetDomainName(), "enum_DM01AVSO24LV95_Bodenbedeckung_BBArt")
            domain = source.GetFieldDomain(field.GetDomainName())
            self.assertEqual(domain.GetDomainType(), ogr.OFDT_CODED)
            codes = domain.GetEnumeration()
            self.assertEqual(codes["0"], "Gebaeude")
            self.assertEqual(codes["2"], "Trottoir")
            self.assertEqual(len(codes), 41)
            source = None
        finally:
            converted.close()

    def check(self, c):
        case = c.case
        self.assertEqual(c.status, case.status, c.output + "\n".join(c.protocol))
        c.target.check_format(self)

        for name, (geometry_type, epsg, count) in case.layers.items():
            with self.subTest(layer=name):
                layer = c.layer(name)
                self.assertEqual(ogr.GeometryTypeToName(layer.GetGeomType()), geometry_type)
                srs = layer.GetSpatialRef()
                code = srs.GetAuthorityCode(None) if srs is not None else None
                self.assertEqual(int(code) if code else None, epsg)
                self.assertEqual(layer.GetFeatureCount(), count)
                # Every layer leads back to the source by the object's TID.
                self.assertGreaterEqual(layer.GetLayerDefn().GetFieldIndex("tid"), 0)

        for name in case.drawn:
            with self.subTest(drawn=name):
                for tid, f in c.features(name).items():
                    g = f.GetGeometryRef()
                    self.assertTrue(g is not None and not g.IsEmpty(), tid)
                    self.assertTrue(g.IsValid(), tid)

        for name, column, tolerance in case.official_areas:
            with self.subTest(official=name):
                worst = max(abs(f.GetGeometryRef().GetArea() - f.GetField(column))
                            for f in c.layer(name))
                self.assertLessEqual(worst, tolerance)

        for name, topic, table in case.surface_areas:
            with self.subTest(surfaces=name):
                expected = itf_geometry.surface_polygons(c.itf, topic, table)
                features = c.features(name)
                self.assertEqual(set(expected), {t for t, f in features.items()
                                                 if f.GetGeometryRef() is not None})
                for tid, polygon in expected.items():
                    got = features[tid].GetGeometryRef()
                    self.assertAlmostEqual(got.GetArea(), polygon.GetArea(),
                                           delta=ARC_TOLERANCE * polygon.Boundary().Length(),
                                           msg=tid)
                    self.assertEqual(got.GetGeometryCount(), polygon.GetGeometryCount(), tid)

        for name, topic, table, attribute in case.area_areas:
            with self.subTest(areas=name):
                faces = itf_geometry.area_faces(c.itf, topic, table)
                # A face can hold a label only within its bounding box: the exact test is
                # made for those faces alone.
                boxes = [face.GetEnvelope() for face in faces]
                labelled = set()
                for f in c.layer(name):
                    x, y = f.GetField(attribute + "_re"), f.GetField(attribute + "_ho")
                    label = ogr.Geometry(ogr.wkbPoint)
                    label.AddPoint_2D(x, y)
                    tid = f.GetField("tid")
                    found = [i for i, (face, (x0, x1, y0, y1)) in enumerate(zip(faces, boxes))
                             if x0 <= x <= x1 and y0 <= y <= y1 and face.Contains(label)]
                    self.assertEqual(len(found), 1, tid)
                    face = faces[found[0]]
                    self.assertAlmostEqual(f.GetGeometryRef().GetArea(), face.GetArea(),
                                           delta=ARC_TOLERANCE * face.Boundary().Length(),
                                           msg=tid)
                    self.assertNotIn(found[0], labelled, tid)
                    labelled.add(found[0])
                # Every face of the network belongs to an object, but for slivers where arcs
                # overlap their neighbours as far as the model allows.
                for i, face in enumerate(faces):
                    if i not in labelled:
                        self.assertLess(face.GetArea(), itf_geometry.SLIVER)

        for name, areas in case.exact_areas.items():
            features = c.features(name)
            for tid, (area, arcs) in areas.items():
                with self.subTest(area=name, tid=tid):
                    got = features[tid].GetGeometryRef().GetArea()
                    self.assertAlmostEqual(got, area, delta=case.arc_tolerance * arcs + 1e-6)
                    if case.arc_tolerance > ARC_TOLERANCE and arcs > 0:
                        # Coarser pieces do lie farther from the arc.
                        self.assertGreater(abs(got - area), case.arc_tolerance * arcs / 10)

        for name, lengths in case.exact_lengths.items():
            features = c.features(name)
            for tid, (length, arcs) in lengths.items():
                with self.subTest(length=name, tid=tid):
                    self.assertAlmostEqual(features[tid].GetGeometryRef().Length(), length,
                                           delta=case.arc_tolerance * arcs + 1e-6)

        for name, tids in case.empty.items():
            with self.subTest(empty=name):
                features = c.features(name)
                flags = c.target.empty_flags(name)
                for tid in tids:
                    g = features[tid].GetGeometryRef()
                    self.assertTrue(g is not None and g.IsEmpty(), tid)
                    if flags is not None:
                        self.assertTrue(flags[features[tid].GetFID()], tid)
                for tid, f in features.items():
                    if tid not in tids and f.GetGeometryRef() is not None:
                        self.assertFalse(f.GetGeometryRef().IsEmpty(), tid)

        for name, tids in case.null.items():
            with self.subTest(null=name):
                features = c.features(name)
                for tid in tids:
                    self.assertIsNone(features[tid].GetGeometryRef(), tid)

        for name, topic, table, first, columns in case.boundary_lines:
            with self.subTest(boundary_lines=name):
                objects = itf_geometry.read_line_table(c.itf, topic, table)
                features = c.features(name)
                self.assertEqual(len(features), len(objects))
                self.assertEqual(c.layer(name).GetFeatureCount(), len(objects))
                for tokens, polylines in objects:
                    tid = tokens[1]
                    f = features[tid]
                    g = f.GetGeometryRef()
                    if not polylines:
                        self.assertIsNone(g, tid)
                        continue
                    self.assertEqual(len(polylines), 1, tid)
                    line = itf_geometry.stroke(polylines[0])
                    self.assertEqual(g.GetPoint_2D(0), line[0], tid)
                    self.assertEqual(g.GetPoint_2D(g.GetPointCount() - 1), line[-1], tid)
                    # Each arc's pieces lie within the program's tolerance of it; so does
                    # their length.
                    length = sum(math.dist(p, q) for p, q in zip(line, line[1:]))
                    arcs = sum(1 for _, _, arc in polylines[0] if arc)
                    self.assertAlmostEqual(g.Length(), length,
                                           delta=2 * ARC_TOLERANCE * arcs + 1e-6, msg=tid)
                    for k, (column, kind) in enumerate(columns):
                        token = tokens[first + k] if first + k < len(tokens) else "@"
                        expected = (None if token == "@" else int(token) if kind == "code"
                                    else token.replace("_", " "))
                        self.assertEqual(f.GetField(column), expected, (tid, column))

        for name, rows in case.values.items():
            features = c.features(name)
            for tid, cells in rows.items():
                with self.subTest(values=name, tid=tid):
                    self.assertEqual({k: features[tid].GetField(k) for k in cells}, cells)

        for (name, column), table in case.coded.items():
            with self.subTest(coded=name, column=column):
                self.assertEqual(c.target.enum_links(name, column), [table, table])

        for name in case.absent:
            with self.subTest(absent=name):
                self.assertIsNone(c.source.GetLayerByName(name))

        for beginning in case.once:
            self.assertEqual(len([x for x in c.protocol if x.startswith(beginning)]), 1,
                             beginning)

        if case.problems is not None:
            lines = [line for line in c.protocol if line.startswith("Tabelle <")]
            self.assertEqual(lines, case.problems)
        for note in case.notes:
            self.assertIn(note, c.protocol)


def add_cases():
    for case in gis_cases.CASES:
        def test(self, case=case):
            self.run_case(case)
        setattr(LayerCases, "test_" + case.name, test)


def main():
    global OPTIONS
    parser = argparse.ArgumentParser()
    parser.add_argument("--kolvari", required=True)
    parser.add_argument("--data", required=True)
    parser.add_argument("--target", required=True, choices=sorted(gis_targets.TARGETS))
    OPTIONS, rest = parser.parse_known_args()
    LayerCases.target_name = OPTIONS.target
    add_cases()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
