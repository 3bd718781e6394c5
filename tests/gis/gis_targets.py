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

import atexit
import hashlib
import os
import sqlite3
import subprocess
import urllib.parse

from osgeo import gdal, ogr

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
                test.assertEqual(db.execute("SELECT rtreecheck(?)", (rtree.strip('"'),))
                                 .fetchone()[0], "ok", rtree)

    def enum_links(self, layer, column):
        """The lookup tables a column's codes are linked to: by the table enum_columns, and
        by the coded field domain a GIS reads."""
        with sqlite3.connect(self.path) as db:
            links = [t for (t,) in db.execute(
                "SELECT enum_table FROM enum_columns WHERE table_name = ? AND column_name = ?",
                (layer, column))]
        source = gdal.OpenEx(self.path, gdal.OF_VECTOR)
        definition = source.GetLayerByName(layer).GetLayerDefn()
        name = definition.GetFieldDefn(definition.GetFieldIndex(column)).GetDomainName()
        domain = source.GetFieldDomain(name) if name else None
        coded = domain is not None and domain.GetDomainType() == ogr.OFDT_CODED
        return links + [name if coded else None]

    def empty_flags(self, layer):
        with sqlite3.connect(self.path) as db:
            column = db.execute(
                "SELECT column_name FROM gpkg_geometry_columns WHERE table_name = ?",
                (layer,)).fetchone()[0]
            rows = db.execute('SELECT fid, "%s" FROM "%s"' % (column, layer)).fetchall()
        return {fid: (blob[3] & 0x10) != 0 for fid, blob in rows if blob is not None}


class PostgisTarget:
    """PostgreSQL with --postgis, on the test server (KOLVARI_TEST_PG_URI, the password in
    PGPASSWORD): each conversion into a schema of its own, dropped when the tests end. Besides
    what the cases read through GDAL, the server itself is asked (PostGIS's ST_ functions) so
    that what a SQL user gets is checked too."""

    name = "postgis"
    _made = []

    def __init__(self):
        self.uri = os.environ.get("KOLVARI_TEST_PG_URI", "")
        self.schema = None

    def available(self):
        return None if self.uri else "no PostgreSQL test server (KOLVARI_TEST_PG_URI is not set)"

    def target_args(self, work, stem):
        # The same folder and name give the same schema, as they give the same file.
        digest = hashlib.sha1((work + "/" + stem).encode("utf-8")).hexdigest()[:12]
        self.schema = "kg_%d_%s" % (os.getpid(), digest)
        if self.schema not in PostgisTarget._made:
            PostgisTarget._made.append(self.schema)
            self._sql('DROP SCHEMA IF EXISTS "%s" CASCADE' % self.schema)
        return ["--postgis", "--schema", self.schema, self.uri]

    def _conninfo(self):
        parts = urllib.parse.urlsplit(self.uri)
        info = ["dbname=" + parts.path.lstrip("/")]
        if parts.hostname:
            info.append("host=" + parts.hostname)
        if parts.port:
            info.append("port=%d" % parts.port)
        if parts.username:
            info.append("user=" + parts.username)
        return " ".join(info)

    def _sql(self, sql):
        """The rows of one statement run by psql, each a tuple of texts."""
        run = subprocess.run(["psql", "-X", "-q", "-A", "-t", "-F", "\t", "-v", "ON_ERROR_STOP=1",
                              "-d", self.uri, "-c", sql],
                             capture_output=True, text=True, stdin=subprocess.DEVNULL,
                             # One statement over a hundred layers would be compiled for
                             # longer than it runs.
                             env=dict(os.environ,
                                      PGOPTIONS="-c client_min_messages=warning -c jit=off"))
        if run.returncode != 0:
            raise AssertionError("psql: %s: %s" % (sql, run.stderr))
        return [tuple(line.split("\t")) for line in run.stdout.splitlines() if line]

    def open(self):
        return ogr.Open("PG:%s schemas=%s" % (self._conninfo(), self.schema))

    def check_format(self, test):
        columns = self._sql(
            "SELECT f_table_name, f_geometry_column, type, srid FROM geometry_columns WHERE "
            "f_table_schema = '%s' ORDER BY 1" % self.schema)
        test.assertTrue(columns, "no layer in geometry_columns")
        # The layers' reference systems are ones PostGIS knows.
        systems = sorted({srid for _, _, _, srid in columns if srid != "0"})
        if systems:
            known = self._sql("SELECT srid FROM spatial_ref_sys WHERE srid IN (%s)"
                              % ", ".join(systems))
            test.assertEqual(sorted(srid for (srid,) in known), systems)
        # A GiST index on every geometry column.
        indexes = self._sql("SELECT tablename, indexdef FROM pg_indexes WHERE schemaname = '%s'"
                            % self.schema)
        for table, column, _, _ in columns:
            gist = [d for t, d in indexes if t == table and "USING gist (%s)" % column in d]
            test.assertEqual(len(gist), 1, table)
        # Every geometry is of its column's type and system, every polygon valid; what the
        # server measures is what the reader measures (so the cases, which check it through
        # GDAL, hold for a SQL user too).
        bad, measures = [], []
        for table, column, kind, srid in columns:
            where, g = '"%s"."%s"' % (self.schema, table), '"%s"' % column
            bad.append("SELECT '%s', count(*) FROM %s WHERE %s IS NOT NULL AND (ST_SRID(%s) <> %s "
                       "OR GeometryType(%s) <> '%s' OR (NOT ST_IsEmpty(%s) AND GeometryType(%s) "
                       "= 'POLYGON' AND NOT ST_IsValid(%s)))"
                       % (table, where, g, g, srid, g, kind, g, g, g))
            if kind in ("POLYGON", "LINESTRING"):
                measure = "ST_Area" if kind == "POLYGON" else "ST_Length"
                measures.append("SELECT '%s', tid, %s(%s) FROM %s WHERE %s IS NOT NULL AND NOT "
                                "ST_IsEmpty(%s)" % (table, measure, g, where, g, g))
        test.assertEqual([(t, n) for t, n in self._sql(" UNION ALL ".join(bad)) if n != "0"], [])
        measured = {}
        if measures:
            for table, tid, value in self._sql(" UNION ALL ".join(measures)):
                measured[(table, tid)] = float(value)
        source = self.open()
        for table, _, kind, _ in columns:
            if kind not in ("POLYGON", "LINESTRING"):
                continue
            for f in source.GetLayerByName(table):
                g = f.GetGeometryRef()
                if g is None or g.IsEmpty():
                    continue
                read = g.GetArea() if kind == "POLYGON" else g.Length()
                # Both sum the same coordinates of some 10^6 m, in their own way: they agree to
                # far below a square millimetre, or a part in 10^12 of a large area.
                test.assertAlmostEqual(measured[(table, f.GetField("tid"))], read,
                                       delta=1e-5 + 1e-12 * read, msg=table)

    def enum_links(self, layer, column):
        """The lookup tables a column's codes are linked to: by the table enum_columns, and
        by a foreign key."""
        links = self._sql(
            "SELECT enum_table FROM \"%s\".enum_columns WHERE table_name = '%s' AND "
            "column_name = '%s'" % (self.schema, layer, column))
        links += self._sql(
            "SELECT r.relname FROM pg_constraint k JOIN pg_class t ON t.oid = k.conrelid "
            "JOIN pg_namespace n ON n.oid = t.relnamespace JOIN pg_class r ON r.oid = k.confrelid "
            "JOIN pg_attribute a ON a.attrelid = t.oid AND a.attnum = k.conkey[1] "
            "WHERE k.contype = 'f' AND n.nspname = '%s' AND t.relname = '%s' AND a.attname = '%s'"
            % (self.schema, layer, column))
        return [table for (table,) in links]

    def empty_flags(self, layer):
        # An empty geometry reads back as an empty one, not as none: the cases see it already.
        return None

    @classmethod
    def drop_schemas(cls):
        target = cls()
        for schema in cls._made:
            try:
                target._sql('DROP SCHEMA IF EXISTS "%s" CASCADE' % schema)
            except AssertionError:
                pass


atexit.register(PostgisTarget.drop_schemas)


TARGETS = {"gpkg": GeoPackageTarget, "postgis": PostgisTarget}
