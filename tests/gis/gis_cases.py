"""The map-layer cases: real transfer files and small fixtures, each converted on every target
and read back as a GIS reads it. Paths are below tests/data."""

import math
from dataclasses import dataclass, field


@dataclass
class Case:
    name: str
    itf: str
    model: str
    status: int = 0
    args: list = field(default_factory=list)
    # The largest distance of the stroked arcs from the true ones (--arc-tolerance).
    arc_tolerance: float = 0.001
    # layer: (geometry type as OGR names it, EPSG code or None for no known system, features)
    layers: dict = field(default_factory=dict)
    # Layers whose every feature has a valid, non-empty geometry.
    drawn: list = field(default_factory=list)
    # (layer, column, tolerance in m²): the polygon's area against the official area the file
    # gives for the object.
    official_areas: list = field(default_factory=list)
    # (layer, topic, line table): surface polygons against those computed from the file here.
    surface_areas: list = field(default_factory=list)
    # (layer, topic, line table, area attribute): area faces, found by the objects' label points,
    # against those computed from the file here.
    area_areas: list = field(default_factory=list)
    # layer: {tid: (area, arc length)} and layer: {tid: (length, arc length)}, exactly as
    # geometry gives them; the stroked arcs may differ by their distance from the arc along
    # their length.
    exact_areas: dict = field(default_factory=dict)
    exact_lengths: dict = field(default_factory=dict)
    # layer: TIDs whose feature keeps an empty geometry, and TIDs that have none at all.
    empty: dict = field(default_factory=dict)
    null: dict = field(default_factory=dict)
    # (layer, topic, line table, token of the first line attribute, [(column, kind)]): a layer of
    # boundary lines against the file's line table: one feature per line object, by its TID,
    # with the file's line, and each line attribute as the file writes it (kind "code" for a
    # whole number, "text" for a text with its blank marks).
    boundary_lines: list = field(default_factory=list)
    # layer: {tid: {column: value}}: cells exactly as read back (None: empty).
    values: dict = field(default_factory=dict)
    # (layer, column): the lookup table of the column's enumeration, as the target links it.
    coded: dict = field(default_factory=dict)
    # Layers that must not be there.
    absent: list = field(default_factory=list)
    # Beginnings of protocol lines that are in the protocol exactly once.
    once: list = field(default_factory=list)
    # The protocol's lines about layers ("Tabelle <...> ..."), exactly and in order; None: not
    # checked. Lines that must be in the protocol.
    problems: list = None
    notes: list = field(default_factory=list)


LV95 = "Kartenebenen im Bezugssystem <EPSG:2056> (CH1903+ / LV95)"
SO = "interlis/dm01avso24lv95.ili"

# A circular segment of chord 100 m and height 10 m (radius 130 m).
SEGMENT = 130 ** 2 * math.acos(120 / 130) - 120 * math.sqrt(130 ** 2 - 120 ** 2)
SEGMENT_ARC = 2 * 130 * math.acos(120 / 130)

CASES = [
    Case(
        name="cadastre_2463",
        itf="itf/2463.itf", model=SO,
        layers={
            "Liegenschaften_Liegenschaft": ("Polygon", 2056, 239),
            "Bodenbedeckung_BoFlaeche": ("Polygon", 2056, 407),
            "Einzelobjekte_Flaechenelement": ("Polygon", 2056, 210),
            "Liegenschaften_Grenzpunkt": ("Point", 2056, 1570),
            "Einzelobjekte_Linienelement": ("Line String", 2056, 54),
            "Gebaeudeadressen_Strassenstueck": ("Line String", 2056, 82),
            "Gebaeudeadressen_Strassenstueck_Anfangspunkt_Layer": ("Point", 2056, 82),
            "Liegenschaften_GrundstueckPos_Hilfslinie_Layer": ("Line String", 2056, 264),
            "Hoehen_Hoehenpunkt": ("3D Point", 2056, 0),
            "Hoehen_Gelaendekante": ("3D Line String", 2056, 0),
            "Gemeindegrenzen_Gemeindegrenze_Geometrie_Linien_Layer": ("Line String", 2056, 1),
            "Liegenschaften_Liegenschaft_Geometrie_Linien_Layer": ("Line String", 2056, 1993),
        },
        # Boundary lines without line attributes are drawn by their polygons' outlines.
        absent=["Einzelobjekte_Flaechenelement_Geometrie_Linien_Layer",
                "Bodenbedeckung_BoFlaeche_Geometrie_Linien_Layer"],
        boundary_lines=[
            ("Gemeindegrenzen_Gemeindegrenze_Geometrie_Linien_Layer", "Gemeindegrenzen",
             "Gemeindegrenze_Geometrie", 2, [("Linienart", "code")]),
            ("Liegenschaften_Liegenschaft_Geometrie_Linien_Layer", "Liegenschaften",
             "Liegenschaft_Geometrie", 2, [("Linienart", "code")]),
            ("Liegenschaften_SelbstRecht_Geometrie_Linien_Layer", "Liegenschaften",
             "SelbstRecht_Geometrie", 3, [("Linienart", "code")]),
        ],
        values={"Gemeindegrenzen_Gemeindegrenze_Geometrie_Linien_Layer": {
            "0": {"Linienart": 0, "gid": 1, "eseq": 1}}},
        coded={("Gemeindegrenzen_Gemeindegrenze_Geometrie_Linien_Layer", "Linienart"):
               "enum_Gemeindegrenzen_Gemeindegrenze_Geometrie_Linienart"},
        drawn=["Liegenschaften_Liegenschaft", "Bodenbedeckung_BoFlaeche",
               "Einzelobjekte_Flaechenelement", "Liegenschaften_Grenzpunkt",
               "Einzelobjekte_Linienelement"],
        official_areas=[("Liegenschaften_Liegenschaft", "Flaechenmass", 0.5)],
        surface_areas=[("Einzelobjekte_Flaechenelement", "Einzelobjekte",
                        "Flaechenelement_Geometrie")],
        area_areas=[("Bodenbedeckung_BoFlaeche", "Bodenbedeckung", "BoFlaeche_Geometrie",
                     "Geometrie")],
        problems=[],
        notes=[LV95],
    ),
    Case(
        name="cadastre_252400",
        itf="itf/252400.itf", model=SO,
        layers={"Liegenschaften_Liegenschaft": ("Polygon", 2056, 110),
                "Bodenbedeckung_BoFlaeche": ("Polygon", 2056, 216)},
        drawn=["Liegenschaften_Liegenschaft", "Bodenbedeckung_BoFlaeche"],
        official_areas=[("Liegenschaften_Liegenschaft", "Flaechenmass", 0.5)],
        area_areas=[("Liegenschaften_Liegenschaft", "Liegenschaften", "Liegenschaft_Geometrie",
                     "Geometrie"),
                    ("Bodenbedeckung_BoFlaeche", "Bodenbedeckung", "BoFlaeche_Geometrie",
                     "Geometrie")],
        problems=[],
    ),
    Case(
        name="cadastre_254900",
        itf="itf/254900.itf", model=SO,
        layers={"Liegenschaften_Liegenschaft": ("Polygon", 2056, 34),
                "Bodenbedeckung_BoFlaeche": ("Polygon", 2056, 125)},
        drawn=["Liegenschaften_Liegenschaft", "Bodenbedeckung_BoFlaeche"],
        official_areas=[("Liegenschaften_Liegenschaft", "Flaechenmass", 0.5)],
        area_areas=[("Bodenbedeckung_BoFlaeche", "Bodenbedeckung", "BoFlaeche_Geometrie",
                     "Geometrie")],
        problems=[],
    ),
    Case(
        name="cadastre_federal_model",
        itf="itf/ch_254900.itf", model="interlis/DM01AVCH24LV95D.ili",
        layers={"Liegenschaften_Liegenschaft": ("Polygon", 2056, 34),
                "Bodenbedeckung_BoFlaeche": ("Polygon", 2056, 125),
                "Liegenschaften_Grenzpunkt": ("Point", 2056, 417)},
        drawn=["Liegenschaften_Liegenschaft", "Bodenbedeckung_BoFlaeche"],
        official_areas=[("Liegenschaften_Liegenschaft", "Flaechenmass", 0.5)],
        problems=[],
        notes=[LV95],
    ),
    Case(
        # A surface with holes in a model whose domain is the old Swiss system.
        name="lv03_surface_with_holes",
        itf="itf/surface_complex.itf", model="interlis/surface.ili",
        layers={"SURFC_TOP_SURFC_TBL": ("Polygon", 21781, 1)},
        drawn=["SURFC_TOP_SURFC_TBL"],
        surface_areas=[("SURFC_TOP_SURFC_TBL", "SURFC_TOP", "SURFC_TBL_SHAPE")],
        problems=[],
        notes=["Kartenebenen im Bezugssystem <EPSG:21781> (CH1903 / LV03)"],
    ),
    Case(
        # A domain that is neither Swiss system: the layers are in no known system.
        name="no_known_reference_system",
        itf="itf/multigeom.itf", model="interlis/multigeom.ili",
        layers={"MultigeomTests_MultigeomTable": ("Line String", None, 1),
                "MultigeomTests_MultigeomTable_GeomPoint_Layer": ("Point", None, 1)},
        problems=[],
        notes=["Kartenebenen ohne Bezugssystem (Ost 100.000 bis 300.000, Nord 100.000 bis "
               "300.000, zum Beispiel <MultigeomTests_MultigeomTable>): der Bereich ist weder "
               "LV95 noch LV03, die Ebenen stehen im undefinierten kartesischen System; --srs "
               "EPSG:N gibt eines an"],
    ),
    Case(
        # Arcs, a hole, an area split by an arc, a polyline with an arc and a further point
        # attribute, all of known size.
        name="arcs_and_holes",
        itf="gis/topo_ok.itf", model="gis/Topo.ili",
        layers={"Karte_Parzelle": ("Polygon", 2056, 1),
                "Karte_Bedeckung": ("Polygon", 2056, 2),
                "Karte_Leitung": ("Line String", 2056, 2),
                "Karte_Leitung_Anfang_Layer": ("Point", 2056, 2)},
        absent=["Karte_Parzelle_Form_Linien_Layer", "Karte_Bedeckung_Lage_Linien_Layer"],
        drawn=["Karte_Parzelle", "Karte_Bedeckung", "Karte_Leitung"],
        exact_areas={"Karte_Parzelle": {"10": (100 * 100 + SEGMENT - 10 * 10, SEGMENT_ARC)},
                     "Karte_Bedeckung": {"20": (100 * 100 - SEGMENT, SEGMENT_ARC),
                                         "21": (100 * 100 + SEGMENT, SEGMENT_ARC)}},
        exact_lengths={"Karte_Leitung": {"30": (math.pi * 50, math.pi * 50), "31": (100, 0)}},
        null={"Karte_Leitung_Anfang_Layer": ["31"]},
        problems=[],
        notes=[LV95],
    ),
    Case(
        # Coarser arcs on request; a reference system given instead of the one found.
        name="coarse_arcs_in_a_given_system",
        itf="gis/topo_ok.itf", model="gis/Topo.ili",
        args=["--arc-tolerance", "0.1", "--srs", "EPSG:21781"], arc_tolerance=0.1,
        layers={"Karte_Parzelle": ("Polygon", 21781, 1),
                "Karte_Bedeckung": ("Polygon", 21781, 2)},
        exact_areas={"Karte_Parzelle": {"10": (100 * 100 + SEGMENT - 10 * 10, SEGMENT_ARC)},
                     "Karte_Bedeckung": {"21": (100 * 100 + SEGMENT, SEGMENT_ARC)}},
        problems=[],
        notes=["Kartenebenen im Bezugssystem <EPSG:21781> (CH1903 / LV03)"],
    ),
    Case(
        # One fault per object; every other object is converted.
        name="topology_faults",
        itf="gis/topo_faults.itf", model="gis/Topo.ili", status=1,
        layers={"Karte_Parzelle": ("Polygon", 2056, 3),
                "Karte_Bedeckung": ("Polygon", 2056, 4),
                "Karte_Leitung": ("Line String", 2056, 1)},
        exact_areas={"Karte_Parzelle": {"12": (5000, 0)},
                     "Karte_Bedeckung": {"20": (10000, 0)}},
        empty={"Karte_Parzelle": ["10", "11"], "Karte_Bedeckung": ["21", "22"],
               "Karte_Leitung": ["30"]},
        null={"Karte_Bedeckung": ["23"]},
        problems=[
            "Tabelle <Karte_Parzelle> Objekt <10> Attribut <Form>: Rand nicht geschlossen bei "
            "(2600000.000, 1200000.000); die Geometrie bleibt leer",
            "Tabelle <Karte_Parzelle> Objekt <11> Attribut <Form>: Rand schneidet sich bei "
            "(2600250.000, 1200050.000); die Geometrie bleibt leer",
            "Tabelle <Karte_Bedeckung> Objekt <21> Attribut <Lage>: Referenzpunkt (2600060.000, "
            "1200260.000) liegt in einer Fl\u00e4che mit einem weiteren Referenzpunkt; die "
            "Geometrie bleibt leer",
            "Tabelle <Karte_Bedeckung> Objekt <22> Attribut <Lage>: Referenzpunkt (2600500.000, "
            "1200500.000) liegt in keiner Fl\u00e4che; die Geometrie bleibt leer",
            "Tabelle <Karte_Bedeckung> Attribut <Lage>: Fl\u00e4che ohne Referenzpunkt bei "
            "(2600150.000, 1200250.000)",
            "Tabelle <Karte_Bedeckung> Attribut <Lage>: Fl\u00e4che ohne Referenzpunkt bei "
            "(2600250.000, 1200250.000)",
            "Tabelle <Karte_Leitung> Objekt <30> Attribut <Verlauf>: Linie aus nur einem Punkt "
            "(2600000.000, 1200400.000); die Geometrie bleibt leer",
        ],
    ),
    Case(
        # An area table's lines after its objects: the polygons are set afterwards.
        name="area_lines_after_the_objects",
        itf="gis/topo_area_late.itf", model="gis/Topo.ili",
        layers={"Karte_Bedeckung": ("Polygon", 2056, 2)},
        drawn=["Karte_Bedeckung"],
        exact_areas={"Karte_Bedeckung": {"20": (10000, 0), "21": (10000, 0)}},
        problems=[],
    ),
    Case(
        # Lines before and after the objects: the objects took their faces from the lines
        # before them; the later lines are told and left out.
        name="area_lines_before_and_after_the_objects",
        itf="gis/topo_area_split.itf", model="gis/Topo.ili", status=1,
        layers={"Karte_Bedeckung": ("Polygon", 2056, 2)},
        exact_areas={"Karte_Bedeckung": {"20": (10000, 0)}},
        empty={"Karte_Bedeckung": ["21"]},
        problems=[
            "Tabelle <Karte_Bedeckung> Objekt <21> Attribut <Lage>: Referenzpunkt (2600150.000, "
            "1200250.000) liegt in keiner Fl\u00e4che; die Geometrie bleibt leer",
            "Tabelle <Karte_Bedeckung> Attribut <Lage>: Linien nach den Objekten der Tabelle "
            "werden f\u00fcr die Fl\u00e4chen nicht verwendet",
        ],
    ),
    Case(
        # A real file whose area boundary does not close around its label point.
        name="open_area_boundary",
        itf="itf/Beispiel1d.itf", model="interlis/Beispiel1.ili", status=1,
        layers={"Bodenbedeckung_BoFlaechen": ("Polygon", 2056, 2)},
        empty={"Bodenbedeckung_BoFlaechen": ["1"]},
        null={"Bodenbedeckung_BoFlaechen": ["2"]},
        problems=[
            "Tabelle <Bodenbedeckung_BoFlaechen> Objekt <1> Attribut <Form>: Referenzpunkt "
            "(2480111.000, 1060111.000) liegt in keiner Fl\u00e4che; die Geometrie bleibt leer",
        ],
    ),
    Case(
        # Boundary lines with attributes of every kind: a code, a text with blanks, a number
        # the table refuses, a line of one point, a line object without a line, and a surface
        # whose vertices have heights.
        name="boundary_lines_with_attributes",
        itf="gis/grenzen.itf", model="gis/Grenzen.ili", status=1,
        layers={"Gemeinden_Gemeinde": ("Polygon", 2056, 2),
                "Gemeinden_Gemeinde_Gebiet_Linien_Layer": ("Line String", 2056, 5),
                "Gemeinden_Parzelle": ("Polygon", 2056, 1),
                "Gemeinden_Parzelle_Form_Linien_Layer": ("3D Line String", 2056, 2)},
        drawn=["Gemeinden_Gemeinde", "Gemeinden_Parzelle"],
        exact_lengths={"Gemeinden_Gemeinde_Gebiet_Linien_Layer": {
            "1": (300, 0), "2": (100, 0), "3": (200 + SEGMENT_ARC, SEGMENT_ARC)}},
        values={
            "Gemeinden_Gemeinde_Gebiet_Linien_Layer": {
                "1": {"gid": 1, "eseq": 1, "Linienart": 0, "Bemerkung": "Bach links",
                      "Stufe": 1},
                "2": {"gid": 2, "Linienart": 1, "Bemerkung": None, "Stufe": None},
                "3": {"gid": 3, "Linienart": 2, "Bemerkung": "Seeufer", "Stufe": None},
                "5": {"gid": 5, "eseq": 1, "Linienart": 0, "Bemerkung": "ohne Linie",
                      "Stufe": 9}},
            "Gemeinden_Parzelle_Form_Linien_Layer": {
                "201": {"gid": 1, "eseq": 1, "Linienart": 0},
                "202": {"gid": 1, "eseq": 2, "Linienart": None}}},
        coded={("Gemeinden_Gemeinde_Gebiet_Linien_Layer", "Linienart"):
               "enum_Gemeinden_Gemeinde_Gebiet_Linienart",
               ("Gemeinden_Parzelle_Form_Linien_Layer", "Linienart"):
               "enum_Gemeinden_Parzelle_Form_Linienart"},
        empty={"Gemeinden_Gemeinde_Gebiet_Linien_Layer": ["4"]},
        null={"Gemeinden_Gemeinde_Gebiet_Linien_Layer": ["5"]},
        # The refused number is reported by the line attribute table, not again by the layer.
        once=["Objekt <2> Attribut <Stufe> Wert <x> ist keine Zahl"],
        problems=[
            "Tabelle <Gemeinden_Gemeinde_Gebiet_Linien_Layer> Objekt <4> Attribut <Gebiet>: "
            "Linie aus nur einem Punkt (2600500.000, 1200500.000); die Geometrie bleibt leer",
        ],
    ),
]
