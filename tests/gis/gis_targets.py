"""The targets the map-layer cases run against. A target converts into a place of its own and
opens the result the way a GIS opens it (GDAL's OGR, a reader only); each case of gis_cases.py
runs on every target named on the command line.

A target has:
  name                 what --target picks
  available()          None when it can run here, otherwise why not (the cases are skipped)
  target_args(work, stem) the kolvari arguments that name the target (and its options)
  open()               an OGR data source on the converted result
  check_format(test)   the target's own checks of the result (GeoPackage requirements ...)
  empty_flags(layer)   for each feature id: whether the stored geometry is marked empty, or None
                       when the target does not tell (used to tell an empty geometry from none)
"""

import os
import sqlite3

from osgeo import ogr

ogr.UseExceptions()


class GeoPackageTarget:
    name = "gpkg"

    def __init__(self):
        self.path = None

    def available(self):
        return None

    def target_args(self, work, stem):
        self.path = os.path.join(work, stem + ".gpkg")
        return [self.path]

    def open(self):
        return ogr.Open(self.path)

    def check_format(self, test):
        from osgeo_utils.samples.validate_gpkg import check

        errors = check(self.path, abort_at_first_error=False, extra_checks=True,
                       warning_as_error=True)
        # GDAL 3.6's validator reads the empty flag from bit 3 of the header flags instead of
        # bit 4, so every empty geometry written to the standard looks inconsistent to it; the
        # flag itself is checked in empty_flags().
        errors = [e for e in errors if e != (152, "Inconsistent empty_flag vs geometry content")]
        test.assertEqual(errors, [], "GeoPackage requirements")
        with sqlite3.connect(self.path) as db:
            test.assertEqual(db.execute("PRAGMA application_id").fetchone()[0], 0x47504B47)
            test.assertEqual(db.execute("PRAGMA user_version").fetchone()[0], 10300)
            test.assertEqual(db.execute("PRAGMA integrity_check").fetchone()[0], "ok")
            # Every layer has its R-tree, holding exactly the rows with a geometry.
            for table, column in db.execute(
                    "SELECT table_name, column_name FROM gpkg_geometry_columns").fetchall():
                rtree = '"rtree_%s_%s"' % (table, column)
                indexed = db.execute("SELECT count(*) FROM " + rtree).fetchone()[0]
                blobs = db.execute('SELECT "%s" FROM "%s"' % (column, table)).fetchall()
                drawn = sum(1 for (b,) in blobs if b is not None and not b[3] & 0x10)
                test.assertEqual(indexed, drawn, rtree)

    def empty_flags(self, layer):
        with sqlite3.connect(self.path) as db:
            column = db.execute(
                "SELECT column_name FROM gpkg_geometry_columns WHERE table_name = ?",
                (layer,)).fetchone()[0]
            rows = db.execute('SELECT fid, "%s" FROM "%s"' % (column, layer)).fetchall()
        return {fid: (blob[3] & 0x10) != 0 for fid, blob in rows if blob is not None}


TARGETS = {"gpkg": GeoPackageTarget}
