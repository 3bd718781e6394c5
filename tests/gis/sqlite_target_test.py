"""The map layers are an addition beside the tables, never a change of them: an .sqlite target
is what it was before layers existed, and a .gpkg target holds the very same tables and rows,
its layers only adding columns (tid, geometry, row id), tables of their own and the rows that
describe those tables (the enumeration columns of the boundary line layers in enum_columns).

    sqlite_target_test.py --kolvari PROGRAM --data TESTDATA [unittest options]
"""

import argparse
import hashlib
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import unittest

OPTIONS = None

# The SHA-256 of the dump (schema and rows, as sqlite3's iterdump writes them) of the .sqlite
# target of each file, as the program wrote it before it had map layers. A change here changes
# what every user of an .sqlite target gets: make it on purpose, or not at all.
UNCHANGED = [
    ("gis/topo_ok.itf", "gis/Topo.ili",
     "81c688427972861a3c1cbf5c2521a6309e0087962db27e65e2aa4e33e0452a3c"),
    ("itf/surface_complex.itf", "interlis/surface.ili",
     "9425172f1cc2d7c6b15fd013dbc051124b8d90f1ddf6cf264913d5238d79fb76"),
]


def convert(work, itf, model, target):
    copy = os.path.join(work, os.path.basename(itf))
    shutil.copy(os.path.join(OPTIONS.data, itf), copy)
    run = subprocess.run([OPTIONS.kolvari, "--yes", "--model", os.path.join(OPTIONS.data, model),
                          copy, os.path.join(work, target)],
                         capture_output=True, text=True, stdin=subprocess.DEVNULL)
    return run.returncode, os.path.join(work, target)


def dump_digest(path):
    with sqlite3.connect(path) as db:
        text = "\n".join(db.iterdump())
    return hashlib.sha256(text.encode("utf-8")).hexdigest()


def tables(db):
    return [r[0] for r in db.execute(
        "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")]


def columns(db, table):
    return [(r[1], r[2]) for r in db.execute('SELECT * FROM pragma_table_info("%s")' % table)]


class SqliteTarget(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="kv_sqlite_")

    def tearDown(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def test_an_sqlite_target_is_what_it_was(self):
        for itf, model, digest in UNCHANGED:
            with self.subTest(itf=itf):
                stem = os.path.splitext(os.path.basename(itf))[0]
                status, db = convert(self.work, itf, model, stem + ".sqlite")
                self.assertEqual(status, 0)
                self.assertEqual(dump_digest(db), digest)
                with sqlite3.connect(db) as c:
                    self.assertEqual(c.execute("PRAGMA application_id").fetchone()[0], 0)
                    self.assertEqual(c.execute(
                        "SELECT count(*) FROM sqlite_master WHERE name LIKE 'gpkg%' OR name "
                        "LIKE 'rtree%'").fetchone()[0], 0)

    def test_a_geopackage_holds_the_sqlite_tables_and_rows(self):
        itf, model = "itf/2463.itf", "interlis/dm01avso24lv95.ili"
        self.assertEqual(convert(self.work, itf, model, "out.sqlite")[0], 0)
        self.assertEqual(convert(self.work, itf, model, "out.gpkg")[0], 0)
        plain = sqlite3.connect(os.path.join(self.work, "out.sqlite"))
        gpkg = sqlite3.connect(os.path.join(self.work, "out.gpkg"))
        layers = dict(gpkg.execute("SELECT table_name, column_name FROM gpkg_geometry_columns"))
        own_tables = set(tables(gpkg)) - set(tables(plain))
        for table in tables(plain):
            with self.subTest(table=table):
                own = columns(plain, table)
                theirs = columns(gpkg, table)
                self.assertEqual(theirs[:len(own)], own)
                names = [name for name, _ in own]
                if table in layers:
                    self.assertEqual([n for n, _ in theirs[len(own):]],
                                     ["tid", layers[table], "fid"])
                else:
                    self.assertEqual(theirs, own)
                select = "SELECT %s FROM \"%s\" ORDER BY rowid" % (
                    ", ".join('"%s"' % n for n in names), table)
                rows = gpkg.execute(select).fetchall()
                if table == "enum_columns":
                    # Beside the same rows, those of the layers' own tables.
                    added = [r for r in rows if r[0] in own_tables]
                    self.assertTrue(added)
                    self.assertEqual([r for r in added if r[0] not in layers], [])
                    rows = [r for r in rows if r[0] not in own_tables]
                self.assertEqual(plain.execute(select).fetchall(), rows)
        # The indexes of the tables are the same.
        index_sql = "SELECT name, tbl_name, sql FROM sqlite_master WHERE type = 'index' AND " \
                    "sql IS NOT NULL AND tbl_name NOT LIKE 'gpkg%' ORDER BY name"
        self.assertEqual(plain.execute(index_sql).fetchall(), gpkg.execute(index_sql).fetchall())
        plain.close()
        gpkg.close()


def main():
    global OPTIONS
    parser = argparse.ArgumentParser()
    parser.add_argument("--kolvari", required=True)
    parser.add_argument("--data", required=True)
    OPTIONS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
