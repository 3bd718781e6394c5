// The value check of a conversion (--check): every value of an object line is held against its
// attribute's type while the object is stored, and references, TIDs and IDENT keys against the
// other objects of their tables. Each violation is one protocol line naming table, TID,
// attribute and value; the values are stored all the same. Only what the model says is
// checked: a value the engine refuses (a text for a number) is reported by the conversion
// itself and not again.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

class Attribut;
class Attributtyp;
class LineTokenizer;
class Tabelle;
class daoAttribut;
class daoTabelle;

class ValueCheck {
public:
    // The tokens of each attribute in an object line: [first, second).
    using Spans = std::vector<std::pair<int, int>>;
    using Entries = std::vector<std::pair<Attribut*, daoAttribut*>>;

    ValueCheck();
    ~ValueCheck();
    ValueCheck(const ValueCheck&) = delete;
    ValueCheck& operator=(const ValueCheck&) = delete;

    // The objects of a main table follow, with the attributes in `entries` order.
    void beginObjects(daoTabelle& table, const Entries& entries);
    // One object of the main table: `spans` holds the tokens of each entry.
    void object(std::string_view tid, const LineTokenizer& line, const Spans& spans);
    // The line objects of a surface's or area's line table follow, with its line attributes
    // in `entries` order; lineObject checks their values (not their TIDs).
    void beginLineAttributes(const Tabelle& table, const Attribut& geometry,
                             const Entries& entries);
    void lineObject(std::string_view tid, const LineTokenizer& line, const Spans& spans);
    // A model table has ended: references waiting for its objects that have come are settled.
    void tableEnded(const Tabelle& table);
    // The topic has ended: every reference still waiting names an object that never came.
    void topicEnded();

    // The points of a line of `attribute` (polyline, surface or area boundary) of object `tid`.
    void beginLine(const Tabelle& table, const Attribut& attribute, std::string_view tid);
    void point(double east, double north);

private:
    struct Rule;
    struct TableRules;
    struct Waiting;

    TableRules& rulesFor(daoTabelle& table, const Entries& entries);
    void buildRules(TableRules& t, daoTabelle* table, const Entries& entries);
    void checkValues(TableRules& t, const LineTokenizer& line, const Spans& spans, int oid);
    void checkKeys(TableRules& t, const LineTokenizer& line, const Spans& spans);
    void report(const std::string& attribute, const std::string& text) const;

    std::map<const Tabelle*, std::unique_ptr<TableRules>> tables_;
    std::map<const Attribut*, std::unique_ptr<TableRules>> lineTables_;
    TableRules* current_ = nullptr;
    std::string tid_;
    // References to objects not seen yet, per referring attribute.
    std::vector<std::unique_ptr<Waiting>> waiting_;

    // The vertex domain of the current line (east and north, lower then upper); unchecked when
    // its type has no coordinates.
    bool lineChecked_ = false;
    double lineBox_[4] = {0, 0, 0, 0};
    std::string lineTable_;
    std::string lineAttribute_;
    std::string lineTid_;
};
