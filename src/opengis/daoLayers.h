// The map layers of a target that stores them (a GeoPackage file, PostGIS): one layer per
// geometry attribute of the model. The data table of a model table is itself the layer of its
// first geometry attribute; every further geometry attribute gets a layer table of its own
// ("<data table>_<attribute>_Layer"). Every layer has the object's id and its TID as the file
// writes it.
//
// The layers are fed by the same callbacks as the data and geometry tables, so arcs reach them
// before the segment tables drop them. Points and polylines are known when their object ends
// and go into its row; the polygons of a surface or area table are known only once the table's
// boundary lines and its objects are both read. An area table's lines come before its objects:
// its faces are made when the objects begin, and each object's polygon goes into its row as it
// is stored. A surface table's lines come after its objects: their polygons are set afterwards,
// by the row's id (so are an area table's without lines before its objects). Only the lines of
// the model table being read are held.
//
// Bad geometry never ends the run: each fault is one counted protocol line naming the layer, the
// object's TID and the place, and the feature keeps an empty geometry.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/engine.h"
#include "geometry/arcs.h"
#include "geometry/geometry.h"
#include "opengis/daoDataset.h"

class Attribut;
class LineTokenizer;
class TransferDef;
class daoTabelle;

namespace geometry {
class GeosContext;
}

// What the layers of a run are made with.
struct daoLayerOptions {
    // The largest distance of a stroked arc's pieces from the true arc, in metres.
    double arcTolerance = 0.001;
    // An EPSG code for every layer instead of the one found from the model; 0: found.
    int srs = 0;
    // Not empty: the rows are those of this dataset (see daoDataset.h).
    std::string dataset;
};

class daoLayers {
public:
    daoLayers(engine::Database& database, const daoLayerOptions& options);
    ~daoLayers();
    daoLayers(const daoLayers&) = delete;
    daoLayers& operator=(const daoLayers&) = delete;

    // ---- the schema ----
    // After the names of all tables are fixed: the layers of the model, their names and
    // reference systems.
    void createNames(TransferDef& model);
    // Makes the layers' reference systems known to the target; before any table is created.
    void addReferences();
    // The layer columns (tid, geometry) of a data table whose model table has a geometry.
    void addLayerColumns(daoTabelle& table, engine::TableDef& definition);
    // The layer tables of further geometry attributes, each made by `make` (which replaces a
    // table of its name, or with a dataset keeps it).
    void createLayerTables(const dataset::MakeTable& make);
    // The spatial index of every layer.
    void addIndexRequests(std::vector<engine::IndexRequest>& requests) const;
    // The names of the layers.
    std::vector<std::string> names() const;

    // ---- the read ----
    void beginTabelle(daoTabelle& table);
    void endTabelle();
    // The data table's record set of the model table's objects is open.
    void beginBasis(engine::Recordset& rows);
    void endBasis();
    // An object of the main table: its values start at `index` for each attribute.
    void beginObject();
    void attributeValue(const Attribut& attribute, LineTokenizer& line, int index);
    // The next object of the main table, read before the pending row of the one before it is
    // stored: its label points are looked up meanwhile where they are where the ones before
    // were found in the line.
    void nextObject(LineTokenizer& line);
    // The object's TID and its geometry for the data table's own layer, into the pending row.
    void setRowGeometry(engine::Recordset& rows, std::string_view tid);
    // The object's row is stored: its features in the further layers.
    void objectStored(std::string_view tid, int id);
    // An object of a surface attribute's line table (its token 2 names the surface object).
    void lineObject(const Attribut& attribute, LineTokenizer& line);
    // The lines of an object or of a line table, point by point. `read`: the point's x and y
    // as the caller has read them from the line already (nullptr: read here).
    void beginLine(const Attribut& attribute, LineTokenizer& line,
                   const geometry::Point* read = nullptr);
    void linePoint(LineTokenizer& line, bool arcMiddle, const geometry::Point* read = nullptr);
    void endLine(std::string_view objectTid);

private:
    struct Layer;

    Layer* layerOf(const Attribut& attribute);
    // The rows of this run's dataset, where there is one.
    engine::RowFilter rowFilter() const;
    geometry::Point pointAt(LineTokenizer& line, int first, bool withZ) const;
    // The point of the line being read, its x and y taken from `read` where given.
    geometry::Point linePointAt(LineTokenizer& line, const geometry::Point* read) const;
    void buildSurfaces(Layer& layer);
    void buildAreas(Layer& layer);
    void makeFaces(Layer& layer);
    void findFace(Layer& layer);
    void faceStored(Layer& layer, std::string_view tid);
    void reportUntakenFaces(Layer& layer);
    void report(const Layer& layer, std::string_view tid, const std::string& text) const;

    engine::Database& database_;
    daoLayerOptions options_;
    std::vector<std::unique_ptr<Layer>> layers_;
    std::unordered_map<const Attribut*, Layer*> byAttribute_;
    std::unordered_map<const daoTabelle*, std::vector<Layer*>> byTable_;
    std::vector<Layer*>* current_ = nullptr;  // the layers of the model table being read
    daoTabelle* table_ = nullptr;
    Layer* lineLayer_ = nullptr;  // the layer of the line being read
    geometry::LineBuilder builder_;
    std::string lineObjectTid_;  // a surface line's object
    std::unique_ptr<geometry::GeosContext> geos_;
};
