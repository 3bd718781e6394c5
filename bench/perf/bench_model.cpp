#include "bench_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace perf {
namespace {

// The model of a small cadastral survey with four topics. Strasse is defined before Eingang (a
// relation can only name a table defined before it), but the file writes Eingang first, as some
// exporters do: its references to Strasse are forward references.
const char* const kModel =
    "TRANSFER BenchTransfer;\r\n"
    "\r\n"
    "!! Model of the generated benchmark transfer file.\r\n"
    "\r\n"
    "DOMAIN\r\n"
    "  LKoord = COORD2 480000.000 60000.000 850000.000 320000.000;\r\n"
    "  HKoord = COORD3 480000.000 60000.000 -200.000 850000.000 320000.000 5000.000;\r\n"
    "  Qualitaet = (gut, mittel, schlecht);\r\n"
    "  Status = (projektiert, gueltig, aufgehoben);\r\n"
    "\r\n"
    "MODEL Bench\r\n"
    "\r\n"
    "  TOPIC Fixpunkte =\r\n"
    "    TABLE LFP =\r\n"
    "      Nummer: TEXT*12;\r\n"
    "      Geometrie: HKoord;\r\n"
    "      LageGen: DIM1 0.0 700.0;\r\n"
    "      Zuverl: Qualitaet;\r\n"
    "      Punktzeichen: (Stein, Kunststoffzeichen, Bolzen, Rohr, Pfahl, Kreuz, unversichert);\r\n"
    "      Datum: OPTIONAL DATE;\r\n"
    "    IDENT Nummer;\r\n"
    "    END LFP;\r\n"
    "\r\n"
    "    TABLE LFPPos =\r\n"
    "      Objekt: -> LFP;\r\n"
    "      Pos: LKoord;\r\n"
    "      Ori: OPTIONAL GRADS 0.0 400.0;\r\n"
    "      HAli: HALIGNMENT;\r\n"
    "      VAli: VALIGNMENT;\r\n"
    "    NO IDENT\r\n"
    "    END LFPPos;\r\n"
    "  END Fixpunkte.\r\n"
    "\r\n"
    "  TOPIC Bodenbedeckung =\r\n"
    "    TABLE BoFlaeche =\r\n"
    "      Art: (Gebaeude, befestigt, humusiert, Gewaesser, bestockt, vegetationslos);\r\n"
    "      Geometrie: AREA WITH (STRAIGHTS, ARCS) VERTEX LKoord WITHOUT OVERLAPS > 0.050;\r\n"
    "      Qualitaet: Qualitaet;\r\n"
    "      Datum: OPTIONAL DATE;\r\n"
    "    NO IDENT\r\n"
    "    END BoFlaeche;\r\n"
    "\r\n"
    "    TABLE Einzelobjekt =\r\n"
    "      Art: (Mauer, Brunnen, Treppe, Bruecke, Mast, Unterstand);\r\n"
    "      Form: SURFACE WITH (STRAIGHTS, ARCS) VERTEX LKoord WITHOUT OVERLAPS > 0.050;\r\n"
    "      Bezeichnung: OPTIONAL TEXT*40;\r\n"
    "    NO IDENT\r\n"
    "    END Einzelobjekt;\r\n"
    "\r\n"
    "    TABLE Linienelement =\r\n"
    "      Objekt: -> Einzelobjekt;\r\n"
    "      Geometrie: POLYLINE WITH (STRAIGHTS, ARCS) VERTEX LKoord;\r\n"
    "    NO IDENT\r\n"
    "    END Linienelement;\r\n"
    "  END Bodenbedeckung.\r\n"
    "\r\n"
    "  TOPIC Gebaeudeadressen =\r\n"
    "    TABLE Strasse =\r\n"
    "      Name: TEXT*60;\r\n"
    "      Status: Status;\r\n"
    "      Achse: POLYLINE WITH (STRAIGHTS, ARCS) VERTEX LKoord;\r\n"
    "    IDENT Name;\r\n"
    "    END Strasse;\r\n"
    "\r\n"
    "    TABLE Eingang =\r\n"
    "      Strasse: OPTIONAL -> Strasse;\r\n"
    "      Hausnummer: TEXT*12;\r\n"
    "      Lage: LKoord;\r\n"
    "      Status: Status;\r\n"
    "      Datum: DATE;\r\n"
    "    NO IDENT\r\n"
    "    END Eingang;\r\n"
    "  END Gebaeudeadressen.\r\n"
    "\r\n"
    "  TOPIC Leitungen =\r\n"
    "    TABLE Leitung =\r\n"
    "      Bezeichnung: TEXT*30;\r\n"
    "      Material: (Beton, Guss, Kunststoff, Stahl, Steinzeug);\r\n"
    "      Baujahr: [1900 .. 2030];\r\n"
    "      Nennweite: DIM1 0 3000;\r\n"
    "      Verlauf: OPTIONAL POLYLINE WITH (STRAIGHTS) VERTEX LKoord;\r\n"
    "    NO IDENT\r\n"
    "    END Leitung;\r\n"
    "\r\n"
    "    TABLE Schacht =\r\n"
    "      Leitung: -> Leitung;\r\n"
    "      Lage: HKoord;\r\n"
    "      Deckel: OPTIONAL DATE;\r\n"
    "    NO IDENT\r\n"
    "    END Schacht;\r\n"
    "  END Leitungen.\r\n"
    "\r\n"
    "END Bench.\r\n"
    "\r\n"
    "FORMAT FREE;\r\n"
    "CODE BLANK = DEFAULT, UNDEFINED = DEFAULT, CONTINUE = DEFAULT;\r\n"
    "TID = ANY;\r\n"
    "END.\r\n";

enum TableId {
    LFP,
    LFPPos,
    BoFlaeche,
    Einzelobjekt,
    Linienelement,
    Strasse,
    Eingang,
    Leitung,
    Schacht
};

// Objects per unit of size; a unit is what one megabyte of file holds on average.
constexpr double kUnitsPerMb = 6060.0;

// The objects of each table per unit, and the file order of the blocks.
struct BlockShare {
    int table;
    BlockKind kind;
    int attr;
    double share;
};
const BlockShare kShares[] = {
    {LFP, BlockKind::Main, -1, 0.050},
    {LFPPos, BlockKind::Main, -1, 0.050},
    {BoFlaeche, BlockKind::AreaLines, 1, 0.330},
    {BoFlaeche, BlockKind::Main, -1, 0.130},
    {Einzelobjekt, BlockKind::Main, -1, 0.070},
    {Einzelobjekt, BlockKind::SurfaceLines, 1, 0.0},  // every fourth object has two
    {Linienelement, BlockKind::Main, -1, 0.040},
    {Eingang, BlockKind::Main, -1, 0.110},
    {Strasse, BlockKind::Main, -1, 0.004},
    {Leitung, BlockKind::Main, -1, 0.050},
    {Schacht, BlockKind::Main, -1, 0.060},
};

// splitmix64: small, fast and good enough to make values look arbitrary.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // A whole number from lo to hi, both included.
    std::int64_t range(std::int64_t lo, std::int64_t hi) {
        return lo + static_cast<std::int64_t>(next() % static_cast<std::uint64_t>(hi - lo + 1));
    }
    bool chance(int percent) { return range(0, 99) < percent; }

private:
    std::uint64_t state_;
};

// Coordinates in millimetres inside LKoord, kept away from its edges so that a walk stays in.
constexpr std::int64_t kMinX = 490000000, kMaxX = 840000000;
constexpr std::int64_t kMinY = 70000000, kMaxY = 310000000;

void randomPoint(Random& r, std::int64_t& x, std::int64_t& y) {
    x = r.range(kMinX, kMaxX);
    y = r.range(kMinY, kMaxY);
}

// A line of `count` points walking from a random start in steps of up to `step` millimetres;
// with `arcs`, some inner points are arc points (never the first or last, never two in a row),
// so that every line keeps at least two stored points.
void walk(Random& r, std::vector<Point>& points, int count, std::int64_t step, bool arcs) {
    points.clear();
    std::int64_t x, y;
    randomPoint(r, x, y);
    for (int i = 0; i < count; ++i) {
        bool arc = arcs && i > 0 && i + 1 < count && !points.back().arc && r.chance(6);
        points.push_back({x, y, arc});
        x += r.range(-step, step);
        y += r.range(-step, step);
    }
}

// A closed ring around a centre, for the boundaries of surfaces.
void ring(Random& r, std::vector<Point>& points, int count, std::int64_t cx, std::int64_t cy,
          std::int64_t radius) {
    points.clear();
    for (int i = 0; i < count; ++i) {
        double angle = 6.283185307179586 * i / count;
        std::int64_t rr = radius + r.range(-radius / 5, radius / 5);
        points.push_back({cx + static_cast<std::int64_t>(rr * std::cos(angle)),
                          cy + static_cast<std::int64_t>(rr * std::sin(angle)), false});
    }
    points.push_back(points.front());
}

// The area between the chord a-c and the arc from a through b to c, in square metres.
double segmentArea(const Point& a, const Point& b, const Point& c) {
    const double ax = a.x / 1000.0, ay = a.y / 1000.0, bx = b.x / 1000.0, by = b.y / 1000.0;
    const double cx = c.x / 1000.0, cy = c.y / 1000.0;
    const double d = 2 * (ax * (by - cy) + bx * (cy - ay) + cx * (ay - by));
    if (d == 0) return 0;
    const double a2 = ax * ax + ay * ay, b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
    const double ux = (a2 * (by - cy) + b2 * (cy - ay) + c2 * (ay - by)) / d;
    const double uy = (a2 * (cx - bx) + b2 * (ax - cx) + c2 * (bx - ax)) / d;
    const double radius = std::hypot(ax - ux, ay - uy);
    const double chord = std::hypot(cx - ax, cy - ay);
    double angle = 2 * std::asin(std::min(1.0, chord / (2 * radius)));
    // b beyond the centre as seen from the chord: the arc is the larger part of the circle.
    const double side = (cx - ax) * (by - ay) - (cy - ay) * (bx - ax);
    const double centreSide = (cx - ax) * (uy - ay) - (cy - ay) * (ux - ax);
    if (side * centreSide > 0) angle = 2 * 3.141592653589793 - angle;
    return radius * radius / 2 * (angle - std::sin(angle));
}

// The shoelace area of a closed ring of stored points, in square metres (positive for a ring
// that runs counter-clockwise).
double ringArea(const std::vector<Point>& points) {
    double twice = 0;
    for (size_t i = 0; i + 1 < points.size(); ++i)
        twice += static_cast<double>(points[i].x) / 1000.0 * (points[i + 1].y / 1000.0) -
                 static_cast<double>(points[i + 1].x) / 1000.0 * (points[i].y / 1000.0);
    return twice / 2;
}

// The area network of BoFlaeche: a grid of square cells of kSide millimetres, filled row by row,
// every ninth cell (as far as needed) with a square island that is a face of its own, so that
// the cell has a hole. Some vertical edges are arcs that bulge to the right, into the next cell.
// Each edge is one boundary line; the labels are the cells' and then the islands'.
class AreaGrid {
public:
    static constexpr std::int64_t kSide = 20000, kIsland = 5000, kSagitta = 2000;

    explicit AreaGrid(std::int64_t labels)
        : cells_(std::max<std::int64_t>(1, labels - labels / 11)),
          islands_(std::max<std::int64_t>(0, labels - cells_)),
          width_(std::max<std::int64_t>(1, std::llround(std::ceil(std::sqrt(cells_))))) {}

    // The boundary lines: every edge once, then the islands' rings.
    std::int64_t lines() const {
        std::int64_t n = islands_;
        for (std::int64_t c = 0; c < cells_; ++c) n += static_cast<std::int64_t>(edges(c).size());
        return n;
    }

    // Calls line(points) for each boundary line, in order.
    template <typename Emit>
    void eachLine(Random& r, Emit emit) const {
        std::vector<Point> points;
        for (std::int64_t c = 0; c < cells_; ++c) {
            for (Edge e : edges(c)) {
                edgeLine(r, c, e, points);
                emit(points);
            }
        }
        for (std::int64_t i = 0; i < islands_; ++i) {
            const std::int64_t x = x0(9 * i) + (kSide - kIsland) / 2;
            const std::int64_t y = y0(9 * i) + (kSide - kIsland) / 2;
            points = {{x, y, false},
                      {x + kIsland, y, false},
                      {x + kIsland, y + kIsland, false},
                      {x, y + kIsland, false},
                      {x, y, false}};
            emit(points);
        }
    }

    // Label point and exact area of face `k` (the cells', then the islands').
    void face(std::int64_t k, std::int64_t& x, std::int64_t& y, double& area) const {
        if (k >= cells_) {
            const std::int64_t c = 9 * (k - cells_);
            x = x0(c) + kSide / 2;
            y = y0(c) + kSide / 2;
            area = kIsland / 1000.0 * (kIsland / 1000.0);
            return;
        }
        x = x0(k) + 5000;
        y = y0(k) + 5000;
        const std::int64_t row = k / width_, col = k % width_;
        area = kSide / 1000.0 * (kSide / 1000.0);
        if (isArc(row, col)) area -= arcSegment();
        if (isArc(row, col + 1)) area += arcSegment();
        if (k % 9 == 0 && k / 9 < islands_) area -= kIsland / 1000.0 * (kIsland / 1000.0);
    }

private:
    enum class Edge { Bottom, Left, Right, Top };

    std::int64_t x0(std::int64_t c) const { return kMinX + (c % width_) * kSide; }
    std::int64_t y0(std::int64_t c) const { return kMinY + (c / width_) * kSide; }

    // Each cell draws its bottom and left edge, and its right and top edge where no cell is
    // there to draw them.
    std::vector<Edge> edges(std::int64_t c) const {
        std::vector<Edge> list = {Edge::Bottom, Edge::Left};
        if (c % width_ == width_ - 1 || c + 1 == cells_) list.push_back(Edge::Right);
        if (c + width_ >= cells_) list.push_back(Edge::Top);
        return list;
    }

    // Whether the vertical edge at the left of column `col` in `row` is an arc.
    static bool isArc(std::int64_t row, std::int64_t col) {
        std::uint64_t h = static_cast<std::uint64_t>(row) * 0x9E3779B97F4A7C15ULL ^
                          static_cast<std::uint64_t>(col) * 0xBF58476D1CE4E5B9ULL;
        h ^= h >> 31;
        return h % 4 == 0;
    }

    static double arcSegment() {
        static const double area =
            segmentArea({0, 0, false}, {kSagitta, kSide / 2, true}, {0, kSide, false});
        return area;
    }

    void edgeLine(Random& r, std::int64_t c, Edge e, std::vector<Point>& points) const {
        const std::int64_t row = c / width_, col = c % width_;
        std::int64_t x = x0(c), y = y0(c), dx = 0, dy = 0;
        std::int64_t arcCol = -1;
        switch (e) {
            case Edge::Bottom:
                dx = kSide;
                break;
            case Edge::Top:
                y += kSide;
                dx = kSide;
                break;
            case Edge::Left:
                dy = kSide;
                arcCol = col;
                break;
            case Edge::Right:
                x += kSide;
                dy = kSide;
                arcCol = col + 1;
                break;
        }
        points.clear();
        points.push_back({x, y, false});
        if (arcCol >= 0 && isArc(row, arcCol)) {
            points.push_back({x + kSagitta, y + kSide / 2, true});
        } else {
            // Vertices along the edge, as surveyed boundaries have them.
            const int inner = static_cast<int>(r.range(3, 17));
            for (int i = 1; i <= inner; ++i)
                points.push_back({x + dx * i / (inner + 1), y + dy * i / (inner + 1), false});
        }
        points.push_back({x + dx, y + dy, false});
    }

    std::int64_t cells_, islands_, width_;
};

// The outer ring of a surface, counter-clockwise around its centre, its first edge an arc that
// bulges outwards; the two ends of the arc lie on the largest radius, so that the arc stays clear
// of every other edge. Returns the exact area.
double arcRing(Random& r, std::vector<Point>& points, std::int64_t cx, std::int64_t cy,
               std::int64_t radius) {
    points.clear();
    const int count = static_cast<int>(r.range(4, 8));
    for (int i = 0; i < count; ++i) {
        double angle = 6.283185307179586 * i / count;
        std::int64_t rr = i < 2 ? radius : radius - r.range(0, radius / 5);
        points.push_back({cx + static_cast<std::int64_t>(rr * std::cos(angle)),
                          cy + static_cast<std::int64_t>(rr * std::sin(angle)), false});
    }
    points.push_back(points.front());
    const double area = ringArea(points);
    const Point a = points[0], c = points[1];
    const double length =
        std::hypot(static_cast<double>(c.x - a.x), static_cast<double>(c.y - a.y));
    const double sagitta = length / 10;
    const Point b{(a.x + c.x) / 2 + static_cast<std::int64_t>((c.y - a.y) / length * sagitta),
                  (a.y + c.y) / 2 - static_cast<std::int64_t>((c.x - a.x) / length * sagitta),
                  true};
    points.insert(points.begin() + 1, b);
    return area + segmentArea(a, b, c);
}

void setText(Value& v, const char* text) {
    v.null = false;
    v.length = static_cast<int>(std::min(std::strlen(text), sizeof v.text));
    std::memcpy(v.text, text, static_cast<size_t>(v.length));
}

template <typename... Args>
void formatText(Value& v, const char* format, Args... args) {
    v.null = false;
    int n = std::snprintf(v.text, sizeof v.text, format, args...);
    v.length = std::min(n, static_cast<int>(sizeof v.text) - 1);
}

void setWhole(Value& v, std::int64_t a, std::int64_t b = 0, std::int64_t c = 0) {
    v.null = false;
    v.v[0] = a;
    v.v[1] = b;
    v.v[2] = c;
}

void setNull(Value& v) { v.null = true; }

void date(Random& r, Value& v, int fromYear) {
    setWhole(v, r.range(fromYear, 2024) * 10000 + r.range(1, 12) * 100 + r.range(1, 28));
}

// Street names with ISO-8859-1 umlauts and "_" for blanks, as the file's coding writes them.
const char* const kStreetWords[] = {
    "Bahnhofstra\xDF"
    "e",
    "Z\xFCrcherstrasse",
    "M\xFChleweg",
    "Sch\xF6nb\xFChlstrasse",
    "Kirchgasse",
    "Am_B\xE4"
    "chli",
    "Rue_du_Lac",
    "Route_de_Gen\xE8ve",
    "Chemin_des_\xC9"
    "coles",
    "Via_San_Gottardo",
    "H\xF6heweg",
    "Obere_G\xE4sse",
    "Seestrasse",
    "L\xE4nggasse",
    "Gr\xFCnaustrasse",
    "Place_de_l'\xC9glise"};
const char* const kObjectWords[] = {"Mauer_Nord",
                                    "Brunnen_beim_Schulhaus",
                                    "Treppe",
                                    ("Br\xFC"
                                     "cke_\xFC"
                                     "ber_den_Bach"),
                                    "Mast_47",
                                    "Unterstand"};
const char* const kLineWords[] = {"Hauptleitung", "Zuleitung_Ost", "Sammelkanal", "Entw\xE4sserung",
                                  ("Schmutzwasser_S\xFC"
                                   "d")};

template <size_t N>
const char* pick(Random& r, const char* const (&words)[N]) {
    return words[r.range(0, N - 1)];
}

}  // namespace

const char* modelText() { return kModel; }

const std::vector<Table>& tables() {
    static const std::vector<Table> list = {
        {"Fixpunkte",
         "LFP",
         {{"Nummer", Type::Text},
          {"Geometrie", Type::Coord3},
          {"LageGen", Type::Real, 1},
          {"Zuverl", Type::Enum},
          {"Punktzeichen", Type::Enum},
          {"Datum", Type::Date}},
         {"Nummer"}},
        {"Fixpunkte",
         "LFPPos",
         {{"Objekt", Type::Ref, 0, LFP},
          {"Pos", Type::Coord2},
          {"Ori", Type::Real, 1},
          {"HAli", Type::Small},
          {"VAli", Type::Small}},
         {}},
        {"Bodenbedeckung",
         "BoFlaeche",
         {{"Art", Type::Enum},
          {"Geometrie", Type::Area},
          {"Qualitaet", Type::Enum},
          {"Datum", Type::Date}},
         {}},
        {"Bodenbedeckung",
         "Einzelobjekt",
         {{"Art", Type::Enum}, {"Form", Type::Surface}, {"Bezeichnung", Type::Text}},
         {}},
        {"Bodenbedeckung",
         "Linienelement",
         {{"Objekt", Type::Ref, 0, Einzelobjekt}, {"Geometrie", Type::Polyline}},
         {}},
        {"Gebaeudeadressen",
         "Strasse",
         {{"Name", Type::Text}, {"Status", Type::Enum}, {"Achse", Type::Polyline}},
         {"Name"}},
        {"Gebaeudeadressen",
         "Eingang",
         {{"Strasse", Type::Ref, 0, Strasse},
          {"Hausnummer", Type::Text},
          {"Lage", Type::Coord2},
          {"Status", Type::Enum},
          {"Datum", Type::Date}},
         {}},
        {"Leitungen",
         "Leitung",
         {{"Bezeichnung", Type::Text},
          {"Material", Type::Enum},
          {"Baujahr", Type::Real, 0},
          {"Nennweite", Type::Real, 0},
          {"Verlauf", Type::Polyline}},
         {}},
        {"Leitungen",
         "Schacht",
         {{"Leitung", Type::Ref, 0, Leitung}, {"Lage", Type::Coord3}, {"Deckel", Type::Date}},
         {}},
    };
    return list;
}

std::string dataTableName(const Table& table) {
    return std::string(table.topic) + "_" + table.name;
}

std::string geometryTableName(const Table& table, const Attr& attr) {
    return dataTableName(table) + "_" + attr.name;
}

// The objects of the BoFlaeche table: the faces of its network.
std::int64_t areaLabels(double units) {
    for (const BlockShare& s : kShares)
        if (s.table == BoFlaeche && s.kind == BlockKind::Main)
            return std::max<std::int64_t>(1, std::llround(units * s.share));
    return 1;
}

Plan::Plan(double sizeMb) : sizeMb_(sizeMb), mainBlockOf_(tables().size(), -1) {
    const double units = std::max(1.0, sizeMb * kUnitsPerMb);
    std::int64_t tid = 1;
    std::int64_t einzelobjekte = 0;
    for (const BlockShare& s : kShares) {
        Block b{s.table, s.kind, s.attr, 0, tid};
        if (s.kind == BlockKind::SurfaceLines) {
            // n objects, every fourth with two boundaries.
            b.count = einzelobjekte + (einzelobjekte + 3) / 4;
        } else if (s.kind == BlockKind::AreaLines) {
            // The lines of the network whose faces the table's objects are.
            b.count = AreaGrid(areaLabels(units)).lines();
        } else {
            b.count = std::max<std::int64_t>(1, std::llround(units * s.share));
        }
        if (s.table == Einzelobjekt && s.kind == BlockKind::Main) einzelobjekte = b.count;
        if (s.kind == BlockKind::Main)
            mainBlockOf_[static_cast<size_t>(s.table)] = static_cast<int>(blocks_.size());
        tid += b.count;
        blocks_.push_back(b);
    }
}

std::int64_t Plan::tidOf(int table, std::int64_t index) const {
    return blocks_[static_cast<size_t>(mainBlockOf_[static_cast<size_t>(table)])].firstTid + index;
}

std::int64_t Plan::objects() const {
    std::int64_t n = 0;
    for (const Block& b : blocks_) n += b.count;
    return n;
}

void produce(const Plan& plan, Sink& sink) {
    std::vector<Value> values(8);
    std::vector<Point> points;
    points.reserve(64);
    std::int64_t cx = 0, cy = 0;  // centre of the current surface, shared by its rings
    const char* topic = nullptr;
    auto countOf = [&](int table) {
        for (const Block& b : plan.blocks())
            if (b.table == table && b.kind == BlockKind::Main) return b.count;
        return std::int64_t{1};
    };
    const AreaGrid areas(countOf(BoFlaeche));

    for (size_t bi = 0; bi < plan.blocks().size(); ++bi) {
        const Block& block = plan.blocks()[bi];
        const Table& table = tables()[static_cast<size_t>(block.table)];
        if (!topic || std::strcmp(topic, table.topic) != 0) {
            if (topic) sink.endTopic();
            topic = table.topic;
            sink.beginTopic(topic);
        }
        // Each block has a stream of its own, so that its content does not depend on the others.
        Random r(0x4B6F6C7661726942ULL + bi * 0x10001ULL);
        sink.beginBlock(block);
        for (std::int64_t k = 0; k < block.count; ++k) {
            switch (block.kind) {
                case BlockKind::AreaLines:
                    // The whole network at once: the grid's edges, then the islands.
                    AreaGrid(countOf(block.table)).eachLine(r, [&](const std::vector<Point>& line) {
                        sink.lineObject(k++, -1);
                        sink.polyline(line.data(), line.size());
                    });
                    continue;
                case BlockKind::SurfaceLines: {
                    // Boundaries come in the order of their objects: outer ring, then inner ring.
                    std::int64_t main = (k / 5) * 4 + (k % 5 == 0 ? 0 : (k % 5) - 1);
                    bool inner = k % 5 == 1;
                    if (main >= countOf(Einzelobjekt)) main = countOf(Einzelobjekt) - 1;
                    sink.lineObject(k, main);
                    if (!inner) randomPoint(r, cx, cy);
                    // An outer ring with an arc, or a hole well inside it.
                    double area = 0;
                    if (inner) {
                        ring(r, points, static_cast<int>(r.range(4, 8)), cx, cy, 1500);
                        area = -ringArea(points);
                    } else {
                        area = arcRing(r, points, cx, cy, 6000);
                    }
                    sink.polyline(points.data(), points.size());
                    sink.polygonArea(Einzelobjekt, main, area);
                    continue;
                }
                case BlockKind::Main:
                    break;
            }
            Value* v = values.data();
            switch (block.table) {
                case LFP: {
                    formatText(v[0], "LFP3_%lld", static_cast<long long>(k + 1));
                    std::int64_t x, y;
                    randomPoint(r, x, y);
                    setWhole(v[1], x, y, r.range(250000, 3500000));
                    setWhole(v[2], r.range(5, 250));
                    setWhole(v[3], r.range(0, 2));
                    setWhole(v[4], r.range(0, 6));
                    if (r.chance(15))
                        setNull(v[5]);
                    else
                        date(r, v[5], 1950);
                    sink.object(k, v);
                    break;
                }
                case LFPPos: {
                    setWhole(v[0], k);  // one label per point, in the points' order
                    std::int64_t x, y;
                    randomPoint(r, x, y);
                    setWhole(v[1], x, y);
                    if (r.chance(30))
                        setNull(v[2]);
                    else
                        setWhole(v[2], r.range(0, 3999));
                    setWhole(v[3], r.range(0, 2));
                    setWhole(v[4], r.range(0, 4));
                    sink.object(k, v);
                    break;
                }
                case BoFlaeche: {
                    setWhole(v[0], r.range(0, 5));
                    std::int64_t x, y;
                    double area;
                    areas.face(k, x, y, area);
                    sink.polygonArea(BoFlaeche, k, area);
                    setWhole(v[1], x, y);
                    setWhole(v[2], r.range(0, 2));
                    if (r.chance(20))
                        setNull(v[3]);
                    else
                        date(r, v[3], 1980);
                    sink.object(k, v);
                    break;
                }
                case Einzelobjekt:
                    setWhole(v[0], r.range(0, 5));
                    if (r.chance(40))
                        setNull(v[2]);
                    else
                        setText(v[2], pick(r, kObjectWords));
                    sink.object(k, v);
                    break;
                case Linienelement:
                    setWhole(v[0], r.range(0, countOf(Einzelobjekt) - 1));
                    sink.object(k, v);
                    walk(r, points, static_cast<int>(r.range(2, 8)), 3000, true);
                    sink.polyline(points.data(), points.size());
                    break;
                case Strasse:
                    // Unique names: the IDENT on Name gets a unique index.
                    formatText(v[0], "%s_%lld", pick(r, kStreetWords),
                               static_cast<long long>(k + 1));
                    setWhole(v[1], r.range(0, 2));
                    sink.object(k, v);
                    walk(r, points, static_cast<int>(r.range(10, 50)), 20000, true);
                    sink.polyline(points.data(), points.size());
                    break;
                case Eingang: {
                    // Entrances lie along the streets in the streets' order, with some scatter:
                    // every reference here names a street whose line comes later.
                    std::int64_t streets = countOf(Strasse);
                    std::int64_t s = k * streets / block.count + r.range(-2, 2);
                    s = std::clamp<std::int64_t>(s, 0, streets - 1);
                    if (r.chance(3))
                        setNull(v[0]);
                    else
                        setWhole(v[0], s);
                    if (r.chance(20))
                        formatText(v[1], "%lld%c", static_cast<long long>(r.range(1, 250)),
                                   static_cast<char>('a' + r.range(0, 3)));
                    else
                        formatText(v[1], "%lld", static_cast<long long>(r.range(1, 250)));
                    std::int64_t x, y;
                    randomPoint(r, x, y);
                    setWhole(v[2], x, y);
                    setWhole(v[3], r.range(0, 2));
                    date(r, v[4], 1990);
                    sink.object(k, v);
                    break;
                }
                case Leitung:
                    formatText(v[0], "%s_%lld", pick(r, kLineWords),
                               static_cast<long long>(r.range(1, 9999)));
                    setWhole(v[1], r.range(0, 4));
                    setWhole(v[2], r.range(1900, 2030));
                    setWhole(v[3], r.range(1, 30) * 50);
                    sink.object(k, v);
                    if (r.chance(3)) {
                        sink.noLine();
                    } else {
                        walk(r, points, static_cast<int>(r.range(3, 20)), 15000, false);
                        sink.polyline(points.data(), points.size());
                    }
                    break;
                case Schacht: {
                    setWhole(v[0],
                             std::min(k * countOf(Leitung) / block.count, countOf(Leitung) - 1));
                    std::int64_t x, y;
                    randomPoint(r, x, y);
                    setWhole(v[1], x, y, r.range(250000, 3500000));
                    if (r.chance(50))
                        setNull(v[2]);
                    else
                        date(r, v[2], 1960);
                    sink.object(k, v);
                    break;
                }
            }
        }
        sink.endBlock();
    }
    if (topic) sink.endTopic();
}

}  // namespace perf
