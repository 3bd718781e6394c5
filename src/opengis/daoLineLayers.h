// The boundary lines of every surface and area attribute with line attributes (LINEATTR) as a
// line layer of their own, "<data table>_<attribute>_Linien_Layer": one feature per line, with
// the TID of its line object, `gid` and `eseq` (the line as the geometry table and the line
// attribute table name it) and one column per line attribute, so that a boundary can be drawn
// and styled by its attributes, a municipal boundary by its Linienart for example. Lines
// without attributes get no layer: the outlines of their polygons draw them already, and every
// further layer table makes each later schema change of a GeoPackage slower.
//
// A line's row is begun with its line object and stored when its points are read, arcs stroked
// like those of the other layers; a line object without a line keeps no geometry (NULL).
// The line attribute values go in as they go into the line attribute table: a value refused
// there is reported there, and its cell here stays empty without a second protocol line.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "geometry/arcs.h"
#include "opengis/daoDataset.h"
#include "opengis/daoLayers.h"

class Attribut;
class LineTokenizer;
class TransferDef;
class daoAttribut;

class daoLineLayers {
public:
    static constexpr const char* kSuffix = "_Linien_Layer";

    daoLineLayers(engine::Database& database, const daoLayerOptions& options);
    ~daoLineLayers();
    daoLineLayers(const daoLineLayers&) = delete;
    daoLineLayers& operator=(const daoLineLayers&) = delete;

    // ---- the schema ----
    // After every other table and layer is named; `taken` holds their names in lower case.
    void createNames(TransferDef& model, std::set<std::string> taken);
    // The layers that repeat the columns of a line attribute table: (layer, that table).
    std::vector<std::pair<std::string, std::string>> attributeTables() const;
    // The layer tables, each made by `make` (which replaces a table of its name, or with a
    // dataset keeps it); after the other layers' tables.
    void createTables(const dataset::MakeTable& make);
    // The spatial index of every layer.
    void addIndexRequests(std::vector<engine::IndexRequest>& requests) const;

    // ---- the read ----
    // The line table of a surface or area attribute is read.
    void beginLineTable(const Attribut& attribute);
    void endLineTable();
    // A line object: its TID, the geometry id and element its line gets, its line attribute
    // values from token `firstValue` on.
    void lineObject(std::string_view tid, int gid, int eseq, LineTokenizer& line, int firstValue);
    void beginLine(LineTokenizer& line);
    void linePoint(LineTokenizer& line, bool arcMiddle);
    // The line is stored as element `eseq` of geometry `gid`.
    void endLine(int gid, int eseq);

private:
    struct Layer;

    void storePending();

    engine::Database& database_;
    daoLayerOptions options_;
    std::vector<std::unique_ptr<Layer>> layers_;
    std::unordered_map<const Attribut*, Layer*> byAttribute_;
    Layer* current_ = nullptr;  // the layer of the line table being read
    std::unique_ptr<engine::Recordset> rows_;
    bool pending_ = false;  // a line object's row waits for its line
    bool inLine_ = false;
    std::string tid_;  // the line object's
    geometry::LineBuilder builder_;
};
