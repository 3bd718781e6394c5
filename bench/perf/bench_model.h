// The content of the benchmark transfer file, produced once and consumed twice: the generator
// prints it as an ITF file, the floor program stores it straight into SQLite. Both walk the very
// same deterministic stream of objects and lines, so the floor stores what a conversion of the
// generated file stores, without reading any text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace perf {

// The column kinds a conversion makes of the model's attribute types.
enum class Type {
    Text,      // TEXT*n: one TEXT column
    Enum,      // enumeration: one INTEGER column
    Real,      // DIM1, GRADS, [a .. b]: one DOUBLE column
    Small,     // HALIGNMENT, VALIGNMENT: one SMALLINT column
    Date,      // DATE: one DATE column, stored as YYYY-MM-DD
    Coord2,    // COORD2: _re, _ho
    Coord3,    // COORD3: _re, _ho, _z
    Area,      // AREA: the area's point (_re, _ho) and a geometry table
    Ref,       // -> Table: one INTEGER column with the object number of the referenced object
    Polyline,  // POLYLINE: one INTEGER column with a geometry id, and a geometry table
    Surface,   // SURFACE: one INTEGER column with a geometry id, and a geometry table
};

struct Attr {
    const char* name;
    Type type;
    int decimals = 0;   // Real: digits after the point as written in the file
    int refTable = -1;  // Ref: index of the referenced table in tables()
};

struct Table {
    const char* topic;
    const char* name;
    std::vector<Attr> attrs;
    std::vector<const char*> ident;  // columns of the one identification, empty for NO IDENT
};

// The model tables, in the model's order.
const std::vector<Table>& tables();

// The model file's text (ISO-8859-1).
const char* modelText();

// A block of the transfer file: the objects of a table, or the line table of one of its area or
// surface attributes.
enum class BlockKind { Main, AreaLines, SurfaceLines };

struct Block {
    int table;
    BlockKind kind;
    int attr;  // line tables: the attribute whose boundaries they hold
    std::int64_t count;
    std::int64_t firstTid;
};

// One attribute's value. Coordinates are whole millimetres; a Real is `v[0]` divided by
// 10^decimals; a Date is `v[0]` as YYYYMMDD; a Ref is the index of the referenced object in its
// table's main block. Text is ISO-8859-1 with "_" for blanks.
struct Value {
    bool null = false;
    std::int64_t v[3] = {0, 0, 0};
    char text[64] = {};
    int length = 0;

    std::string_view textView() const {
        return std::string_view(text, static_cast<size_t>(length));
    }
};

struct Point {
    std::int64_t x, y;  // millimetres
    bool arc;           // an ARCP point: read, but not part of the stored segments
};

// What the producer calls, in file order.
class Sink {
public:
    virtual ~Sink() = default;
    virtual void beginTopic(const char* topic) = 0;
    virtual void endTopic() = 0;
    virtual void beginBlock(const Block& block) = 0;
    virtual void endBlock() = 0;
    // An object of a main block: one value per attribute of the table (ignored for Polyline and
    // Surface). After it come exactly one polyline() or noLine() per Polyline attribute, in order.
    virtual void object(std::int64_t index, const Value* values) = 0;
    // An object of a line table; `mainIndex` is the main-table object a surface boundary belongs
    // to (-1 for area boundaries). One polyline() follows.
    virtual void lineObject(std::int64_t index, std::int64_t mainIndex) = 0;
    virtual void polyline(const Point* points, size_t count) = 0;
    virtual void noLine() = 0;
    // The exact area (m²) of a polygon of object `index` of the main block of `table`, or a part
    // of it (a hole counts negative); the parts of one object add up.
    virtual void polygonArea(int table, std::int64_t index, double squareMetres) {
        (void)table;
        (void)index;
        (void)squareMetres;
    }
};

// Every count of the file follows from the size in megabytes alone.
class Plan {
public:
    explicit Plan(double sizeMb);
    double sizeMb() const { return sizeMb_; }
    const std::vector<Block>& blocks() const { return blocks_; }
    // The TID of object `index` of the main block of `table`.
    std::int64_t tidOf(int table, std::int64_t index) const;
    std::int64_t objects() const;  // OBJE lines, line tables included

private:
    double sizeMb_;
    std::vector<Block> blocks_;
    std::vector<int> mainBlockOf_;
};

// Streams the whole content into the sink. Deterministic: the same plan gives the same calls.
void produce(const Plan& plan, Sink& sink);

// The name of the data table of a model table and of the geometry table of an attribute, as a
// conversion names them (no name here is long enough to be shortened).
std::string dataTableName(const Table& table);
std::string geometryTableName(const Table& table, const Attr& attr);

}  // namespace perf
