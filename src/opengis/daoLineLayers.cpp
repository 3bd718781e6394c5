/*
 * Lays out and fills one line table for each surface or area attribute whose lines carry
 * attributes. createNames fixes the names, columns and reference system of each Layer, and the
 * table, index and attribute table requests are then answered from that list. During the read,
 * beginLineTable opens the record set, lineObject starts a row, beginLine and linePoint collect
 * its points, endLine stores it and endLineTable closes the set. The unfinished row is held in
 * rows_, and pending_ tells whether it still has to be stored. For an attribute without a layer
 * current_ is null and the read calls do nothing.
 */
#include "opengis/daoLineLayers.h"

#include "basics/bxex.h"
#include "basics/textconv.h"
#include "interlis/iliDatDef.h"
#include "interlis/yyerr.h"
#include "itf/LineTokenizer.h"
#include "opengis/daoAttrIter.h"
#include "opengis/daoTypes.h"
#include "opengis/dropTable.h"
#include "opengis/layerParts.h"

// The names are settled once by createNames; the indexes hold only for the record set opened last
// and are looked up again by each beginLineTable.
struct daoLineLayers::Layer {
    const Attribut* attribute = nullptr;
    std::string name;
    std::string lineAttributeTable;  // empty: the lines have no attributes
    std::vector<std::pair<Attribut*, daoAttribut*>> lineAttributes;
    bool inputZ = false;
    int srid = 0;
    std::string tidColumn = "tid";
    std::string geomColumn = "geom";
    // The column indexes in the open record set.
    int tidIndex = -1, gidIndex = -1, eseqIndex = -1, geomIndex = -1;
};

daoLineLayers::daoLineLayers(engine::Database& database, const daoLayerOptions& options)
    : database_(database), options_(options), builder_(options.arcTolerance) {}

daoLineLayers::~daoLineLayers() = default;

// ---- the schema ----

void daoLineLayers::createNames(TransferDef& model, std::set<std::string> taken) {
    layers_.clear();
    byAttribute_.clear();
    const int maxBytes = database_.maxNameBytes();
    for (auto& [topicName, topic] : model.get_datenmodell().themen) {
        for (auto& [tableName, table] : topic->tabellen) {
            auto& daoTable = dynamic_cast<daoTabelle&>(*table);
            for (Attribut* a : partsOf(table->get_attrdef().attribute)) {
                daoAttribut* dao = daoAttributOf(*a);
                const auto* type = dynamic_cast<const Attributtyp*>(dao);
                const AttrDef* lineAttributes = lineAttributesOf(*a);
                // Both conditions must hold: the attribute has line attributes and its type is one
                // of the two polygon types.
                if (!lineAttributes || (!dynamic_cast<const Einzelflaeche*>(type) &&
                                        !dynamic_cast<const Gebiet*>(type)))
                    continue;
                auto layer = std::make_unique<Layer>();
                layer->attribute = a;
                layer->name =
                    layerTableName(daoTable.daoName + "_" + a->name, kSuffix, maxBytes, taken);
                const PointDomain points = pointDomainOf(type);
                layer->inputZ = points.withZ;
                // A positive srs option overrides the model for every layer; otherwise the domain
                // of the points decides, and 0 is left where there is none.
                layer->srid = options_.srs > 0 ? options_.srs
                              : points.domain  ? epsgOfDomain(*points.domain)
                                               : 0;
                // Gathers in lower case every column name the table will have, so that the two
                // names chosen last can avoid them. A line attribute "Geom" with an empty suffix
                // enters as "geom", which is then taken for the geometry column.
                std::set<std::string> columns = {"gid", "eseq"};
                layer->lineAttributeTable = dao->getLineAttrTabname(*a);
                layer->lineAttributes = daoAttrIter(*lineAttributes).entries();
                for (const auto& [attribute, lineDao] : layer->lineAttributes) {
                    if (!lineDao) continue;
                    for (const daoAttribut::Column& c : lineDao->columns())
                        columns.insert(asciiLower(attribute->name + c.suffix));
                }
                layer->tidColumn = freeColumnName("tid", columns);
                // The TID column's name joins the set before the geometry column is named, so the
                // two cannot collide.
                columns.insert(asciiLower(layer->tidColumn));
                layer->geomColumn = freeColumnName("geom", columns);
                // The raw pointer has to be taken before the move empties `layer`. It stays valid
                // while layers_ grows, because the vector moves only the owning pointers.
                byAttribute_[a] = layer.get();
                layers_.push_back(std::move(layer));
            }
        }
    }
}

std::vector<std::pair<std::string, std::string>> daoLineLayers::attributeTables() const {
    std::vector<std::pair<std::string, std::string>> result;
    for (const auto& layer : layers_)
        if (!layer->lineAttributeTable.empty())
            result.emplace_back(layer->name, layer->lineAttributeTable);
    return result;
}

void daoLineLayers::createTables(const dataset::MakeTable& make) {
    for (const auto& layer : layers_) {
        const Layer* l = layer.get();
        make(layer->name, [l](engine::TableDef& definition) {
            definition.addColumn(l->tidColumn, engine::ColumnType::Text);
            definition.addColumn("gid", engine::ColumnType::Long);
            definition.addColumn("eseq", engine::ColumnType::Long);
            // An attribute without a dao gets no column; createNames and lineObject skip the same
            // entries, and the three must agree.
            for (const auto& [attribute, dao] : l->lineAttributes)
                if (dao) dao->createFields(*attribute, definition);
            definition.addGeometryColumn(
                {l->geomColumn, geometry::Kind::LineString, l->inputZ, l->srid});
        });
    }
}

void daoLineLayers::addIndexRequests(std::vector<engine::IndexRequest>& requests) const {
    for (const auto& layer : layers_)
        requests.push_back(spatialIndexOn(layer->name, layer->geomColumn));
}

// ---- the read ----

void daoLineLayers::beginLineTable(const Attribut& attribute) {
    auto found = byAttribute_.find(&attribute);
    current_ = found == byAttribute_.end() ? nullptr : found->second;
    // The state of the line table before is reset ahead of the early return, so it is also gone
    // when this attribute has no layer.
    pending_ = false;
    inLine_ = false;
    tid_.clear();
    if (!current_) return;
    rows_ = dataset::openRows(database_, current_->name, options_.dataset);
    // Indexes are found by name because a table kept for a dataset need not have been created in
    // this run.
    current_->tidIndex = rows_->columnIndex(current_->tidColumn);
    current_->gidIndex = rows_->columnIndex("gid");
    current_->eseqIndex = rows_->columnIndex("eseq");
    current_->geomIndex = rows_->columnIndex(current_->geomColumn);
}

void daoLineLayers::endLineTable() {
    // The last line object may have had no line; its row is still waiting and must be stored
    // before the record set closes.
    if (current_) storePending();
    if (rows_) rows_->close();
    rows_.reset();
    current_ = nullptr;
    inLine_ = false;
}

void daoLineLayers::storePending() {
    if (!pending_) return;
    // Cleared before the update, so that a row that fails is not stored a second time by the next
    // call.
    pending_ = false;
    try {
        rows_->update();
    } catch (const engine::EngineError& e) {
        // Only a refused value is reported and survived; any other engine error goes on to the
        // caller.
        if (e.number() != engine::kValueRefused) throw;
        yyerr::instance().error("Tabelle <" + current_->name + "> Objekt <" + tid_ +
                                ">: " + e.description());
    }
}

void daoLineLayers::lineObject(std::string_view tid, int gid, int eseq, LineTokenizer& line,
                               int firstValue) {
    if (!current_) return;
    // Stores the preceding object's row if no line completed it. This must come before tid_
    // changes, since an error message there names the object by tid_.
    storePending();
    tid_.assign(tid.data(), tid.size());
    rows_->addNew();
    rows_->setValue(current_->tidIndex, tid);
    rows_->setWhole(current_->gidIndex, gid);
    rows_->setWhole(current_->eseqIndex, eseq);
    int index = firstValue;
    for (const auto& [attribute, dao] : current_->lineAttributes) {
        if (!dao) continue;
        // Each attribute has its own try, so one refused value leaves the remaining attributes of
        // the row to be set.
        try {
            dao->setField(*attribute, line, index, *rows_);
        } catch (const engine::EngineError& e) {
            // Reported by the line attribute table, where the same value was refused.
            if (e.number() != engine::kValueRefused) throw;
        } catch (const EXattrkonvert&) {
            // As above.
        }
    }
    pending_ = true;
}

void daoLineLayers::beginLine(LineTokenizer& line) {
    if (!current_) return;
    inLine_ = true;
    builder_.clear();
    // The first point is never the middle of an arc, as an arc needs a point before it.
    builder_.add(pointOfTokens(line, 1, current_->inputZ), false);
}

void daoLineLayers::linePoint(LineTokenizer& line, bool arcMiddle) {
    // inLine_ is set only where current_ is not null, so the layer needs no check of its own here
    // or in endLine.
    if (inLine_) builder_.add(pointOfTokens(line, 1, current_->inputZ), arcMiddle);
}

void daoLineLayers::endLine(int gid, int eseq) {
    if (!inLine_) return;
    inLine_ = false;
    geometry::Geometry value;
    value.kind = geometry::Kind::LineString;
    value.hasZ = current_->inputZ;
    std::vector<geometry::Point> points = builder_.take();
    auto report = [&](const std::string& text) {
        yyerr::instance().error("Tabelle <" + current_->name + "> Objekt <" + tid_ +
                                "> Attribut <" + current_->attribute->name + ">: " + text);
    };
    // With fewer than two points `value` keeps no parts, but the row is still stored, with an
    // empty geometry rather than NULL.
    if (points.size() < 2)
        report("Linie aus nur einem Punkt " +
               (points.empty() ? std::string("()") : placeText(points.front())) +
               "; die Geometrie bleibt leer");
    else
        value.parts.push_back(std::move(points));
    // A further line of the same line object is a feature of its own, without the values.
    if (!pending_) {
        rows_->addNew();
        rows_->setValue(current_->tidIndex, tid_);
    }
    // Replaces the numbers set by lineObject with those the line was finally given; for a further
    // line they are set here for the first time.
    rows_->setWhole(current_->gidIndex, gid);
    rows_->setWhole(current_->eseqIndex, eseq);
    try {
        rows_->setGeometry(current_->geomIndex, value);
    } catch (const engine::EngineError& e) {
        if (e.number() != engine::kValueRefused) throw;
        // The row is stored even so, keeping its TID, numbers and attribute values.
        report(e.description());
    }
    pending_ = true;
    // Storing at once clears pending_, which is how a second line is recognised: with two lines,
    // the first fills the row begun by lineObject and the second finds pending_ false and adds a
    // row.
    storePending();
}
