/*
 * Gives the point, line, surface and area attributes of a model their map layers and fills these
 * while the tables are read. createNames makes one Layer per such attribute; the schema methods
 * after it turn these into columns, tables, reference systems and index requests. In the read,
 * beginTabelle selects the layers of one table, attributeValue and the line methods gather
 * geometry in them, and setRowGeometry, then objectStored, put it into rows. Surfaces are built
 * from their gathered lines in endTabelle. Areas take their faces object by object when the lines
 * came first, and otherwise wait for endTabelle too.
 */
#include "opengis/daoLayers.h"

#include <cstdio>
#include <exception>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "basics/bxex.h"
#include "basics/textconv.h"
#include "engine/reference_systems.h"
#include "geometry/topology.h"
#include "interlis/iliDatDef.h"
#include "interlis/yyerr.h"
#include "itf/LineTokenizer.h"
#include "opengis/coordinateToken.h"
#include "opengis/daoTypes.h"
#include "opengis/layerParts.h"
#include "opengis/layerReference.h"

namespace {
constexpr const char* kSource = "kolvari/layers";
constexpr const char* kLayerSuffix = "_Layer";

// Surface and Area both end as polygons but get there differently: a surface's lines name their
// object, while an area's lines belong to the whole table and an object finds its face by a label
// point.
enum class Shape { Point, Line, Surface, Area };

std::string place(const geometry::Point& p) { return placeText(p); }

// Ends a message whose consequence is a geometry without parts.
const char* const kStaysEmpty = "; die Geometrie bleibt leer";

// The umlauts are single Latin-1 bytes written as hex escapes. A literal is split after \xE4 where
// "che" follows, because c is a hex digit and would be read as part of the escape. The return
// after the switch serves a kind that no case names.
std::string problemText(const geometry::Problem& problem) {
    switch (problem.kind) {
        case geometry::ProblemKind::RingNotClosed:
            return "Rand nicht geschlossen bei " + place(problem.where);
        case geometry::ProblemKind::SelfIntersection:
            return "Rand schneidet sich bei " + place(problem.where);
        case geometry::ProblemKind::InvalidPolygon:
            return "ung\xFCltige Fl\xE4"
                   "che bei " +
                   place(problem.where);
        case geometry::ProblemKind::FaceWithoutLabel:
            return "Fl\xE4"
                   "che ohne Referenzpunkt bei " +
                   place(problem.where);
        case geometry::ProblemKind::LabelOutsideFaces:
            return "Referenzpunkt " + place(problem.where) + " liegt in keiner Fl\xE4" + "che";
        case geometry::ProblemKind::TwoLabelsInFace:
            return "Referenzpunkt " + place(problem.where) +
                   " liegt in einer Fl\xE4"
                   "che mit einem weiteren Referenzpunkt";
    }
    return "ung\xFCltige Geometrie";
}

// The kind is set although there are no parts, so what is stored is an empty polygon or line of
// the layer's own type.
geometry::Geometry emptyOf(geometry::Kind kind, bool hasZ = false) {
    geometry::Geometry g;
    g.kind = kind;
    g.hasZ = hasZ;
    return g;
}

}  // namespace

// One geometry attribute as a layer. The description is fixed by createNames and addLayerColumns
// and lasts for the whole conversion; the members from the record set on are working state of the
// table or object being read.
struct daoLayers::Layer {
    const Attribut* attribute = nullptr;
    daoTabelle* table = nullptr;
    Shape shape = Shape::Point;
    bool inputZ = false;  // the file gives a height with each point
    bool hasZ = false;    // the layer's geometry has one
    std::optional<CoordinateDomain> domain;
    std::string name;
    bool onDataTable = false;
    // These two defaults hold for a layer with a table of its own. addLayerColumns changes them
    // only for the layer on the data table, where attributes may have taken the names.
    std::string tidColumn = "tid";
    std::string geomColumn = "geom";
    // Zero stands for no known reference system.
    int srid = 0;

    geometry::Kind kind() const {
        return shape == Shape::Point  ? geometry::Kind::Point
               : shape == Shape::Line ? geometry::Kind::LineString
                                      : geometry::Kind::Polygon;
    }

    // The read: the record set of a further layer, or the columns in the data table's.
    std::unique_ptr<engine::Recordset> rows;
    // Looked up again in each beginBasis. idColumn stays at -1 for the layer on the data table,
    // whose id is not written here.
    int idColumn = -1, tidIndex = -1, geomIndex = -1;

    // The current object's geometry; none: an empty cell.
    bool given = false;
    geometry::Geometry value;
    std::optional<geometry::Point> label;

    // Surfaces: the boundary lines of each object, by its TID, in the order first met.
    std::vector<std::string> surfaceTids;
    // Gives the position of a TID in surfaceTids and surfaceLines, which grow together and share
    // their index.
    std::unordered_map<std::string, size_t> surfaceIndex;
    // By object, then by line, then by point.
    std::vector<std::vector<std::vector<geometry::Point>>> surfaceLines;
    // Areas: the table's boundary lines. Their line table comes before the objects, so its
    // faces are made when the objects begin and each object's polygon goes into its row.
    std::vector<std::vector<geometry::Point>> areaLines;
    std::unique_ptr<geometry::AreaFaces> faces;
    bool facesMade = false;  // also when GEOS could not make them
    // Objects with a label stored so far, which is also the number the next label is looked up
    // with.
    std::size_t labelCount = 0;
    int labelIndex = -1;               // the first token of the last label point read
    geometry::AreaFaces::Found found;  // the current object's face
    bool lateLinesTold = false;
    // Without lines before the objects, the objects' label points: their faces are set
    // afterwards, by the row's id.
    std::vector<geometry::Point> labels;
    // Parallel to labels: entry i of all three describes the same object.
    std::vector<int> labelIds;
    std::vector<std::string> labelTids;

    // Clears what was gathered for one table. The object's own value and label are left to
    // beginObject, the record set to endBasis.
    void forget() {
        surfaceTids = {};
        surfaceIndex = {};
        surfaceLines = {};
        areaLines = {};
        faces.reset();
        facesMade = false;
        labelCount = 0;
        labelIndex = -1;
        found = {};
        lateLinesTold = false;
        labels = {};
        labelIds = {};
        labelTids = {};
    }
};

daoLayers::daoLayers(engine::Database& database, const daoLayerOptions& options)
    : database_(database), options_(options), builder_(options.arcTolerance) {}

// Defined here because destroying the owned layers needs the complete Layer type.
daoLayers::~daoLayers() = default;

// ---- the schema ----

void daoLayers::createNames(TransferDef& model) {
    // Two passes over the model: the first gathers the table names in use, the second makes the
    // layers, so a layer table cannot take the name of a data table that comes later. The data and
    // geometry tables must have their names already. Tables and attributes are remembered by
    // address, so the model has to stay in place as long as the layers are used.
    layers_.clear();
    byAttribute_.clear();
    byTable_.clear();
    // Names are kept in lower case, so two that differ only in case count as the same.
    std::set<std::string> used;
    for (auto& [topicName, topic] : model.get_datenmodell().themen) {
        for (auto& [tableName, table] : topic->tabellen) {
            auto& daoTable = dynamic_cast<daoTabelle&>(*table);
            used.insert(asciiLower(daoTable.daoName));
            for (Attribut* a : partsOf(table->get_attrdef().attribute)) {
                daoAttribut* dao = daoAttributOf(*a);
                if (dao && dao->hasGeom()) used.insert(asciiLower(dao->getGeomTabname(*a)));
            }
        }
    }
    const int maxBytes = database_.maxNameBytes();
    for (auto& [topicName, topic] : model.get_datenmodell().themen) {
        for (auto& [tableName, table] : topic->tabellen) {
            auto& daoTable = dynamic_cast<daoTabelle&>(*table);
            for (Attribut* a : partsOf(table->get_attrdef().attribute)) {
                daoAttribut* dao = daoAttributOf(*a);
                if (!dao) continue;
                auto layer = std::make_unique<Layer>();
                // A cast across the class hierarchy, from the database side of the attribute to
                // its type in the model.
                const Attributtyp* type = dynamic_cast<const Attributtyp*>(dao);
                if (dynamic_cast<const Koord2*>(type)) {
                    layer->shape = Shape::Point;
                } else if (dynamic_cast<const Koord3*>(type)) {
                    layer->shape = Shape::Point;
                } else if (dynamic_cast<const Linientyp*>(type)) {
                    layer->shape = Shape::Line;
                } else if (dynamic_cast<const Einzelflaeche*>(type)) {
                    layer->shape = Shape::Surface;
                } else if (dynamic_cast<const Gebiet*>(type)) {
                    layer->shape = Shape::Area;
                } else {
                    // An attribute of any other type makes no layer.
                    continue;
                }
                const PointDomain points = pointDomainOf(type);
                layer->domain = points.domain;
                layer->inputZ = points.withZ;
                // Polygons from boundary lines lie in the plane.
                layer->hasZ =
                    layer->inputZ && (layer->shape == Shape::Point || layer->shape == Shape::Line);
                layer->attribute = a;
                layer->table = &daoTable;
                // The first geometry attribute of a table puts its layer on the data table itself;
                // each further one gets a table of its own. With attributes Lage and Rand in table
                // T, Lage becomes a column of T, and Rand a table whose name is made from T_Rand.
                std::vector<Layer*>& ofTable = byTable_[&daoTable];
                if (ofTable.empty()) {
                    layer->onDataTable = true;
                    layer->name = daoTable.daoName;
                } else {
                    // Shortened like every table name, then told apart by a number.
                    layer->name = layerTableName(daoTable.daoName + "_" + a->name, kLayerSuffix,
                                                 maxBytes, used);
                }
                // A reference system given in the options wins over the one derived from the
                // coordinate range. A result of zero or less is treated as undefined by
                // addReferences.
                layer->srid = options_.srs > 0 ? options_.srs
                              : layer->domain  ? epsgOfDomain(*layer->domain)
                                               : 0;
                // Both lookups hold plain pointers and layers_ owns the object. They must be
                // filled before the move below, which empties the local pointer but leaves the
                // Layer at its address.
                ofTable.push_back(layer.get());
                byAttribute_[a] = layer.get();
                layers_.push_back(std::move(layer));
            }
        }
    }
}

void daoLayers::addReferences() {
    // Registers each reference system once, however many layers use it. Layers without one are
    // grouped by their coordinate range, so the message comes once per range and not once per
    // layer.
    std::set<int> known;
    std::map<std::string, std::string> undefined;  // domain text -> first layer
    for (const auto& layer : layers_) {
        if (layer->srid <= 0) {
            std::string domain = "ohne Koordinatenbereich";
            if (layer->domain) {
                char text[160];
                std::snprintf(text, sizeof text, "Ost %.3f bis %.3f, Nord %.3f bis %.3f",
                              layer->domain->minEast, layer->domain->maxEast,
                              layer->domain->minNorth, layer->domain->maxNorth);
                domain = text;
            }
            // emplace leaves an existing entry alone, which keeps the first layer as the example
            // for the range.
            undefined.emplace(domain, layer->name);
            continue;
        }
        if (!known.insert(layer->srid).second) continue;
        std::optional<engine::SpatialReference> reference = engine::epsgReference(layer->srid);
        // A number that the PROJ database does not know ends the conversion here, before it is
        // registered with the database.
        if (!reference) {
            throw EXkolvari("EXkolvari", 9,
                            "Bezugssystem <EPSG:" + std::to_string(layer->srid) +
                                "> ist in der PROJ-Datenbank nicht bekannt",
                            "daoLayers", "addReferences", __LINE__, kSource);
        }
        database_.addSpatialReference(*reference);
        yyerr::instance().info("Kartenebenen im Bezugssystem <EPSG:" + std::to_string(layer->srid) +
                               "> (" + reference->name + ")");
    }
    for (const auto& [domain, layer] : undefined) {
        yyerr::instance().info(
            "Kartenebenen ohne Bezugssystem (" + domain + ", zum Beispiel <" + layer +
            ">): der Bereich ist weder LV95 noch LV03, die Ebenen stehen im undefinierten "
            "kartesischen System; --srs EPSG:N gibt eines an");
    }
}

void daoLayers::addLayerColumns(daoTabelle& table, engine::TableDef& definition) {
    auto found = byTable_.find(&table);
    if (found == byTable_.end() || found->second.empty()) return;
    // The front layer is the one on the data table; the columns of the others are made by
    // createLayerTables.
    Layer& layer = *found->second.front();
    // An attribute may itself be called tid or geom, so all columns of the table are gathered
    // first. One attribute can make several, told apart by their suffixes.
    std::set<std::string> taken = {"id"};
    for (Attribut* a : partsOf(table.get_attrdef().attribute)) {
        daoAttribut* dao = daoAttributOf(*a);
        if (!dao) continue;
        for (const daoAttribut::Column& c : dao->columns())
            taken.insert(asciiLower(dao->columnName(*a) + c.suffix));
    }
    layer.tidColumn = freeColumnName("tid", taken);
    // Entered before the geometry column is named, so that the two cannot get the same name.
    taken.insert(asciiLower(layer.tidColumn));
    layer.geomColumn = freeColumnName("geom", taken);
    definition.addColumn(layer.tidColumn, engine::ColumnType::Text);
    definition.addGeometryColumn({layer.geomColumn, layer.kind(), layer.hasZ, layer.srid});
}

void daoLayers::createLayerTables(const dataset::MakeTable& make) {
    for (const auto& layer : layers_) {
        if (layer->onDataTable) continue;
        // The callback captures the plain pointer, which stays good because layers_ keeps the
        // object.
        const Layer* l = layer.get();
        make(layer->name, [l](engine::TableDef& definition) {
            // Holds the id of the object's row in the data table, so the two can be joined;
            // objectStored writes it.
            definition.addColumn("id", engine::ColumnType::Long);
            definition.addColumn(l->tidColumn, engine::ColumnType::Text);
            definition.addGeometryColumn({l->geomColumn, l->kind(), l->hasZ, l->srid});
        });
    }
}

void daoLayers::addIndexRequests(std::vector<engine::IndexRequest>& requests) const {
    for (const auto& layer : layers_)
        requests.push_back(spatialIndexOn(layer->name, layer->geomColumn));
}

std::vector<std::string> daoLayers::names() const {
    std::vector<std::string> result;
    for (const auto& layer : layers_) result.push_back(layer->name);
    return result;
}

// ---- the read ----

engine::RowFilter daoLayers::rowFilter() const {
    // An empty filter covers the whole table; with a dataset, the later geometry updates are
    // limited to its rows.
    if (options_.dataset.empty()) return {};
    return {dataset::kColumn, options_.dataset};
}

daoLayers::Layer* daoLayers::layerOf(const Attribut& attribute) {
    // Null for an attribute without a layer; the reading methods then ignore its data.
    auto found = byAttribute_.find(&attribute);
    return found == byAttribute_.end() ? nullptr : found->second;
}

geometry::Point daoLayers::pointAt(LineTokenizer& line, int first, bool withZ) const {
    return pointOfTokens(line, first, withZ);
}

void daoLayers::report(const Layer& layer, std::string_view tid, const std::string& text) const {
    // Without a TID the message speaks of the layer as a whole.
    std::string line = "Tabelle <" + layer.name + ">";
    if (!tid.empty()) line += " Objekt <" + std::string(tid) + ">";
    yyerr::instance().error(line + " Attribut <" + layer.attribute->name + ">: " + text);
}

void daoLayers::beginTabelle(daoTabelle& table) {
    // Selects the layers that all calls up to endTabelle work on. For a table without any,
    // current_ is null and those calls do nothing. It points into byTable_, so createNames must
    // not run during a read.
    table_ = &table;
    auto found = byTable_.find(&table);
    current_ = found == byTable_.end() ? nullptr : &found->second;
    if (current_)
        for (Layer* layer : *current_) layer->forget();
}

void daoLayers::endTabelle() {
    if (current_) {
        for (Layer* layer : *current_) {
            // Only now are all boundary lines known, whether they stood before or after the
            // objects. The rows exist by then and are updated by id.
            if (layer->shape == Shape::Surface) buildSurfaces(*layer);
            if (layer->shape == Shape::Area) {
                // When the faces were made before the objects, the polygons are in the rows
                // already and only the faces nobody claimed remain to be told. Otherwise lines and
                // labels are brought together here.
                if (layer->facesMade)
                    reportUntakenFaces(*layer);
                else
                    buildAreas(*layer);
            }
            layer->forget();
        }
    }
    current_ = nullptr;
    table_ = nullptr;
    lineLayer_ = nullptr;
}

void daoLayers::beginBasis(engine::Recordset& rows) {
    // Called with the data table's open record set, before its first object.
    if (!current_) return;
    for (Layer* layer : *current_) {
        // Area lines met so far mean that the line table came first, so the faces can be made now.
        // With none, facesMade stays false and objectStored gathers the labels instead.
        if (layer->shape == Shape::Area && !layer->areaLines.empty()) makeFaces(*layer);
        if (layer->onDataTable) {
            layer->tidIndex = rows.columnIndex(layer->tidColumn);
            layer->geomIndex = rows.columnIndex(layer->geomColumn);
            continue;
        }
        layer->rows = dataset::openRows(database_, layer->name, options_.dataset);
        layer->idColumn = layer->rows->columnIndex("id");
        layer->tidIndex = layer->rows->columnIndex(layer->tidColumn);
        layer->geomIndex = layer->rows->columnIndex(layer->geomColumn);
    }
}

void daoLayers::endBasis() {
    if (!current_) return;
    for (Layer* layer : *current_) {
        // The layer on the data table has no record set here: that one belongs to the caller.
        if (layer->rows) layer->rows->close();
        layer->rows.reset();
    }
}

void daoLayers::beginObject() {
    if (!current_) return;
    for (Layer* layer : *current_) {
        // Keeps one object's geometry from passing to the next when the next has none. labelIndex
        // is kept on purpose, since nextObject needs it to find the label of an object not yet
        // read.
        layer->given = false;
        layer->value.parts.clear();
        layer->label.reset();
        layer->found = {};
    }
}

void daoLayers::attributeValue(const Attribut& attribute, LineTokenizer& line, int index) {
    Layer* layer = layerOf(attribute);
    if (!layer) return;
    // Only a point layer reads the height. An area's label needs just its place in the plane, so
    // two tokens do even where the file gives three.
    const int count = layer->inputZ && layer->shape == Shape::Point ? 3 : 2;
    for (int k = 0; k < count; ++k)
        if (line.isNull(index + k)) return;  // undefined or incomplete: no geometry
    const geometry::Point p = pointAt(line, index, count == 3);
    if (layer->shape == Shape::Point) {
        layer->value = emptyOf(geometry::Kind::Point, layer->hasZ);
        layer->value.parts.push_back({p});
        layer->given = true;
    } else if (layer->shape == Shape::Area) {
        // No value yet: the label only leads to the polygon, through findFace or buildAreas.
        layer->label = p;
        layer->labelIndex = index;
    }
}

void daoLayers::nextObject(LineTokenizer& line) {
    if (!current_) return;
    for (Layer* layer : *current_) {
        // Until a first label has been read, labelIndex is -1 and there is no known token to look
        // at.
        if (layer->shape != Shape::Area || !layer->faces || layer->labelIndex < 0) continue;
        const int index = layer->labelIndex;
        if (line.isNull(index) || line.isNull(index + 1)) continue;
        try {
            layer->faces->lookAhead(pointAt(line, index, false));
        } catch (const std::exception&) {
            // Not a point: the object's own read tells what is wrong with it.
        }
    }
}

void daoLayers::setRowGeometry(engine::Recordset& rows, std::string_view tid) {
    if (!current_) return;
    // All area layers are searched here, not just the one on the data table, because objectStored
    // relies on the result for the others. This method therefore has to run before objectStored
    // for the same object.
    for (Layer* area : *current_)
        if (area->shape == Shape::Area && area->facesMade) findFace(*area);
    Layer& layer = *current_->front();
    // The TID is written even when there is no geometry, so the cell stays empty but the row can
    // still be identified.
    rows.setValue(layer.tidIndex, tid);
    if (!layer.given) return;
    try {
        rows.setGeometry(layer.geomIndex, layer.value);
    } catch (const engine::EngineError& e) {
        // A geometry the engine refuses is reported and costs only itself; any other engine error
        // is passed on.
        if (e.number() != engine::kValueRefused) throw;
        report(layer, tid, e.description());
    }
}

void daoLayers::objectStored(std::string_view tid, int id) {
    if (!current_) return;
    for (Layer* layer : *current_) {
        // With the faces made, the label settles its face now. Otherwise it is put aside with the
        // row's id, by which buildAreas sets the polygon later.
        if (layer->shape == Shape::Area && layer->label && layer->facesMade) {
            faceStored(*layer, tid);
        } else if (layer->shape == Shape::Area && layer->label) {
            layer->labels.push_back(*layer->label);
            layer->labelIds.push_back(id);
            layer->labelTids.emplace_back(tid);
        }
        if (layer->onDataTable || !layer->rows) continue;
        try {
            engine::Recordset& rows = *layer->rows;
            rows.addNew();
            rows.setWhole(layer->idColumn, id);
            rows.setValue(layer->tidIndex, tid);
            if (layer->given) rows.setGeometry(layer->geomIndex, layer->value);
            rows.update();
        } catch (const engine::EngineError& e) {
            if (e.number() != engine::kValueRefused) throw;
            report(*layer, tid, e.description());
        }
    }
}

void daoLayers::lineObject(const Attribut& attribute, LineTokenizer& line) {
    Layer* layer = layerOf(attribute);
    // Cleared first, so that a line without a reference is not added to the object of the line
    // before. The TID is copied because endLine needs it after further lines of the file have been
    // read.
    lineObjectTid_.clear();
    if (layer && layer->shape == Shape::Surface && !line.isNull(2)) {
        std::string_view reference = line.get(2);
        lineObjectTid_.assign(reference.data(), reference.size());
    }
}

geometry::Point daoLayers::linePointAt(LineTokenizer& line, const geometry::Point* read) const {
    // A line point has its coordinates from token 1 on, so the height is token 3. If the caller
    // has read the point already, only the height is taken from the tokens, and a missing one
    // counts as 0.
    if (!read) return pointAt(line, 1, lineLayer_->inputZ);
    geometry::Point p{read->x, read->y, 0};
    if (lineLayer_->inputZ && !line.isNull(3)) p.z = coordinateOfToken(line.get(3));
    return p;
}

void daoLayers::beginLine(const Attribut& attribute, LineTokenizer& line,
                          const geometry::Point* read) {
    // Set to null for an attribute without a layer, which makes linePoint and endLine skip the
    // whole line.
    lineLayer_ = layerOf(attribute);
    if (!lineLayer_) return;
    builder_.clear();
    // A line cannot begin with the middle point of an arc.
    builder_.add(linePointAt(line, read), false);
}

void daoLayers::linePoint(LineTokenizer& line, bool arcMiddle, const geometry::Point* read) {
    if (lineLayer_) builder_.add(linePointAt(line, read), arcMiddle);
}

void daoLayers::endLine(std::string_view objectTid) {
    Layer* layer = lineLayer_;
    // Reset before any return, so stray points after the line go nowhere.
    lineLayer_ = nullptr;
    if (!layer) return;
    std::vector<geometry::Point> points = builder_.points();
    builder_.clear();
    switch (layer->shape) {
        case Shape::Line:
            layer->value = emptyOf(geometry::Kind::LineString, layer->hasZ);
            // Set before the length is checked: a line of one point is then stored as an empty
            // line, together with the message.
            layer->given = true;
            if (points.size() < 2) {
                report(*layer, objectTid,
                       "Linie aus nur einem Punkt " +
                           (points.empty() ? std::string("()") : place(points.front())) +
                           kStaysEmpty);
                return;
            }
            layer->value.parts.push_back(std::move(points));
            return;
        case Shape::Surface: {
            // Without a reference the line belongs to no known object and is dropped.
            if (lineObjectTid_.empty()) return;
            // emplace returns the old position for a TID met before. Lines of objects 7, 9 and 7
            // go to positions 0, 1 and 0, so object 7 ends with two lines in one entry.
            auto [at, added] =
                layer->surfaceIndex.emplace(lineObjectTid_, layer->surfaceTids.size());
            if (added) {
                layer->surfaceTids.push_back(lineObjectTid_);
                layer->surfaceLines.emplace_back();
            }
            for (geometry::Point& p : points) p.z = 0;
            layer->surfaceLines[at->second].push_back(std::move(points));
            return;
        }
        case Shape::Area:
            if (layer->facesMade) {
                // Lines after the objects: the objects have their faces already.
                if (!layer->lateLinesTold)
                    report(*layer, {},
                           "Linien nach den Objekten der Tabelle werden f\xFCr die Fl\xE4"
                           "chen nicht verwendet");
                // One message per table is enough, however many such lines follow.
                layer->lateLinesTold = true;
                return;
            }
            for (geometry::Point& p : points) p.z = 0;
            layer->areaLines.push_back(std::move(points));
            return;
        case Shape::Point:
            return;
    }
}

void daoLayers::makeFaces(Layer& layer) {
    if (!geos_) geos_ = std::make_unique<geometry::GeosContext>();
    // Set before the attempt, so a failure counts as made too: the objects then get empty
    // polygons, and endTabelle does not try a second time with lines that are gone.
    layer.facesMade = true;
    try {
        layer.faces = std::make_unique<geometry::AreaFaces>(*geos_, std::move(layer.areaLines));
    } catch (const std::exception& e) {
        report(layer, {},
               std::string("Gebietsfl\xE4") + "chen nicht gebildet: " + e.what() + kStaysEmpty);
    }
    layer.areaLines = {};
    if (layer.faces && layer.faces->failure())
        report(layer, {}, problemText(*layer.faces->failure()));
}

// The face of the current object's label point, into its geometry.
void daoLayers::findFace(Layer& layer) {
    layer.found = {};
    // Without a label, given stays false and the cell stays empty.
    if (!layer.label) return;
    // The label is looked up under the number it will have once stored: 0 for the first, 1 for the
    // next. faceStored moves the count on, so an object that is not stored uses up no number.
    if (layer.faces) layer.found = layer.faces->find(*layer.label, layer.labelCount);
    layer.value = std::move(layer.found.polygon);
    layer.found.polygon = {};
    layer.value.kind = geometry::Kind::Polygon;
    layer.value.hasZ = false;
    // Holds also when no face was found; an empty polygon is stored then.
    layer.given = true;
}

// The current object is stored: its label takes the face found, or its problem is told.
void daoLayers::faceStored(Layer& layer, std::string_view tid) {
    ++layer.labelCount;
    if (layer.found.problem) {
        report(layer, tid, problemText(*layer.found.problem) + kStaysEmpty);
    } else if (layer.found.face == geometry::AreaFaces::kNoFace) {
        report(layer, tid,
               "keine Fl\xE4" + std::string("che zum Referenzpunkt ") + place(*layer.label) +
                   kStaysEmpty);
    } else {
        // Taken only once the object is stored, so a face found for an object that never got its
        // row remains unclaimed.
        layer.faces->take(layer.found.face);
    }
    layer.found = {};
}

void daoLayers::reportUntakenFaces(Layer& layer) {
    // Null when the faces could not be made, which makeFaces has reported already.
    if (!layer.faces) return;
    for (const geometry::Problem& problem : layer.faces->untaken())
        report(layer, {}, problemText(problem));
}

void daoLayers::buildSurfaces(Layer& layer) {
    if (layer.surfaceTids.empty()) return;
    if (!geos_) geos_ = std::make_unique<geometry::GeosContext>();
    auto updater = database_.openGeometryUpdater(layer.name, "id", layer.geomColumn, rowFilter());
    // The objects stored, in the order first met; their surfaces are built on the geometry's
    // worker threads and stored here in that order.
    std::vector<std::size_t> stored;
    // Parallel to stored: position k gives the object's place in the gathered lines and its row
    // id.
    std::vector<int> ids;
    for (size_t i = 0; i < layer.surfaceTids.size(); ++i) {
        const int id = layer.table->oids.find(layer.surfaceTids[i], -1);
        // Lines may name an object that was never stored; there is no row to update for it.
        if (id < 0) continue;
        stored.push_back(i);
        ids.push_back(id);
    }
    geometry::buildSurfaces(
        *geos_, stored.size(),
        [&](std::size_t k) -> const std::vector<std::vector<geometry::Point>>& {
            // Handed out by reference, so the lines of an object must stay untouched until its
            // result has arrived.
            return layer.surfaceLines[stored[k]];
        },
        [&](std::size_t k, geometry::SurfaceResult&& result, const std::exception_ptr& error) {
            const std::string& tid = layer.surfaceTids[stored[k]];
            geometry::Geometry polygon = emptyOf(geometry::Kind::Polygon);
            try {
                // Raises the worker's error inside this try, so it costs one surface and not the
                // whole table.
                if (error) std::rethrow_exception(error);
                if (!result.polygon.isEmpty()) polygon = std::move(result.polygon);
                polygon.kind = geometry::Kind::Polygon;
                polygon.hasZ = false;
                // A problem does not always mean that there is no polygon; the ending about the
                // empty geometry is added only when there is none.
                for (const geometry::Problem& problem : result.problems)
                    report(layer, tid,
                           problemText(problem) + (polygon.isEmpty() ? kStaysEmpty : ""));
                if (polygon.isEmpty() && result.problems.empty())
                    report(layer, tid, std::string("Fl\xE4") + "che nicht gebildet" + kStaysEmpty);
            } catch (const std::exception& e) {
                report(layer, tid,
                       std::string("Fl\xE4") + "che nicht gebildet: " + e.what() + kStaysEmpty);
            }
            // The object's result is there, so its lines are no longer needed and can go while the
            // others are still being worked on.
            layer.surfaceLines[stored[k]] = {};
            try {
                // Reached after a failure too, with the empty polygon.
                updater->set(ids[k], polygon);
            } catch (const engine::EngineError& e) {
                if (e.number() != engine::kValueRefused) throw;
                report(layer, tid, e.description());
            }
        });
    updater->close();
}

void daoLayers::buildAreas(Layer& layer) {
    if (layer.labels.empty() && layer.areaLines.empty()) return;
    if (!geos_) geos_ = std::make_unique<geometry::GeosContext>();
    geometry::AreaResult result;
    try {
        // Polygon i of the result belongs to label i, and so to row labelIds[i].
        result = geometry::buildAreas(*geos_, std::move(layer.areaLines), layer.labels);
    } catch (const std::exception& e) {
        report(layer, {},
               std::string("Gebietsfl\xE4") + "chen nicht gebildet: " + e.what() + kStaysEmpty);
        // One empty polygon per label, so that the loop below still visits every row.
        result.polygons.assign(layer.labels.size(), {});
    }
    layer.areaLines = {};
    result.polygons.resize(layer.labels.size());
    std::vector<bool> faulty(layer.labels.size(), false);
    for (const geometry::Problem& problem : result.problems) {
        // A problem whose label number lies outside the list concerns the area as a whole. With
        // three labels, 0 to 2 name an object and anything higher is reported without a TID.
        const bool ofLabel = problem.label < layer.labels.size();
        // Marks labels whose problem has been told, so the loop below does not report them again
        // as having no face. Their rows get an empty polygon.
        if (ofLabel) faulty[problem.label] = true;
        report(layer, ofLabel ? std::string_view(layer.labelTids[problem.label]) : "",
               problemText(problem) + (ofLabel ? kStaysEmpty : ""));
    }
    // Lines without any label still had their problems reported above, but there is no row to
    // update.
    if (layer.labels.empty()) return;
    auto updater = database_.openGeometryUpdater(layer.name, "id", layer.geomColumn, rowFilter());
    for (size_t i = 0; i < layer.labels.size(); ++i) {
        geometry::Geometry polygon = emptyOf(geometry::Kind::Polygon);
        if (!faulty[i] && !result.polygons[i].isEmpty()) {
            polygon = std::move(result.polygons[i]);
            polygon.kind = geometry::Kind::Polygon;
            polygon.hasZ = false;
        } else if (!faulty[i]) {
            report(layer, layer.labelTids[i],
                   "keine Fl\xE4" + std::string("che zum Referenzpunkt ") + place(layer.labels[i]) +
                       kStaysEmpty);
        }
        // Each polygon is dropped after its turn instead of being kept until the end.
        result.polygons[i] = {};
        try {
            updater->set(layer.labelIds[i], polygon);
        } catch (const engine::EngineError& e) {
            if (e.number() != engine::kValueRefused) throw;
            report(layer, layer.labelTids[i], e.description());
        }
    }
    updater->close();
}
