#include "opengis/daoTransfer.h"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "basics/bxex.h"
#include "basics/bxtrace.h"
#include "basics/ftools.h"
#include "basics/qmxstr.h"
#include "basics/textconv.h"
#include "interlis/iliDatDef.h"
#include "interlis/parse.h"
#include "interlis/yyerr.h"
#include "itf/BasicTransfer.h"
#include "itf/LineTokenizer.h"
#include "opengis/coordinateToken.h"
#include "opengis/daoAttrIter.h"
#include "opengis/daoCheck.h"
#include "opengis/daoDataset.h"
#include "opengis/daoEnumTables.h"
#include "opengis/daoFactory.h"
#include "opengis/daoTypes.h"

namespace {
constexpr const char* kSource = "kolvari/main";

// Writes "begin" when an operation starts and "end" when it finishes, also by a failure.
class TraceScope {
public:
    explicit TraceScope(const char* method) : method_(method) {
        bxtrace("daoTransfer", method_, kSource, __LINE__, 4, "begin");
    }
    ~TraceScope() { bxtrace("daoTransfer", method_, kSource, __LINE__, 4, "end"); }

private:
    const char* method_;
};

// Failures of a value stay with their object; any other engine failure (a full disk, a lost
// file) is the storage's and ends the run.
bool isValueFailure(const engine::EngineError& e) { return e.number() == engine::kValueRefused; }

}  // namespace

daoTransfer::daoTransfer(engine::Database& database, const std::string& transferFile,
                         const daoTransferOpt& options, ConversionProgress& progress,
                         LineCorrector& lines)
    : database_(database),
      progress_(progress),
      lines_(lines),
      transferFile_(transferFile),
      dataset_(options.dataset),
      modelFile_(options.modelFile),
      modelDirs_(options.modelDirs) {
    if (options.check) check_ = std::make_unique<ValueCheck>();
    fileSize_ = FTfstatus::size64(transferFile);
    percentUnit_ = fileSize_ / 100;
    if (database.hasLayers()) {
        daoLayerOptions layers = options.layers;
        layers.dataset = options.dataset;
        layers_ = std::make_unique<daoLayers>(database, layers);
        lineLayers_ = std::make_unique<daoLineLayers>(database, layers);
    }
}

daoTransfer::~daoTransfer() {
    attributes_.reset();
    try {
        if (recordSet_ && recordSet_->isOpen()) recordSet_->close();
    } catch (...) {
        // A destructor cannot report; the engine has committed what it could.
    }
    recordSet_.reset();
    try {
        if (lineAttrSet_ && lineAttrSet_->isOpen()) lineAttrSet_->close();
    } catch (...) {
        // As above.
    }
    lineAttrSet_.reset();
    // The model's geometry writers close their tables.
    model_.reset();
}

// ---- model and topics ----

void daoTransfer::beginModell(const std::string&, DatenModell&) {}
void daoTransfer::endModell() {}
void daoTransfer::beginThema(const std::string&, Thema&) { TraceScope trace("beginThema"); }
void daoTransfer::endThema() {
    TraceScope trace("endThema");
    if (check_) check_->topicEnded();
}
void daoTransfer::doBeschreibung(const std::string&) {}

// ---- tables ----

void daoTransfer::beginTabelle(const std::string& name, Tabelle& modelTable) {
    TraceScope trace("beginTabelle");
    ++tablesRead_;
    progress_.setStatusText("Tabelle " + name);
    table_ = dynamic_cast<daoTabelle*>(&modelTable);
    daoGeomTabOpts options;
    options.database = &database_;
    options.dataset = dataset_;
    for (Attribut* a : partsOf(modelTable.get_attrdef().attribute)) {
        daoAttribut* dao = daoAttributOf(*a);
        if (!dao || !dao->hasGeom()) continue;
        dao->setGeomRs(*a, options);
        dao->getGeomRs(*a).openRs(dao->getGeomTabname(*a));
    }
    if (layers_ && table_) layers_->beginTabelle(*table_);
}

void daoTransfer::endTabelle() {
    TraceScope trace("endTabelle");
    if (table_) {
        for (Attribut* a : partsOf(table_->get_attrdef().attribute)) {
            daoAttribut* dao = daoAttributOf(*a);
            if (dao && dao->hasGeom()) dao->getGeomRs(*a).closeRs();
        }
        if (check_) check_->tableEnded(*table_);
    }
    if (layers_) layers_->endTabelle();
    table_ = nullptr;
}

void daoTransfer::beginBasis() {
    TraceScope trace("beginBasis");
    if (!table_) {
        throw EXkolvari("EXkolvari", 6, "keine Tabelle f\xFCr die Objekte offen", "daoTransfer",
                        "beginBasis", __LINE__, kSource);
    }
    recordSet_ = dataset::openRows(database_, table_->daoName, dataset_);
    idColumn_ = recordSet_->columnIndex("id");
    attributes_ = std::make_unique<daoAttrIter>(table_->get_attrdef());
    if (check_) check_->beginObjects(*table_, attributes_->entries());
    if (layers_) layers_->beginBasis(*recordSet_);
}

void daoTransfer::endBasis() {
    TraceScope trace("endBasis");
    storePendingRow();
    if (layers_) layers_->endBasis();
    attributes_.reset();
    if (recordSet_) recordSet_->close();
    recordSet_.reset();
}

void daoTransfer::beginGebiet(Attribut& attribute) {
    TraceScope trace("beginGebiet");
    beginLineTable(attribute);
}

void daoTransfer::endGebiet() {
    TraceScope trace("endGebiet");
    endLineTable();
}

void daoTransfer::beginEinzelFlaeche(Attribut& attribute) {
    TraceScope trace("beginEinzelFlaeche");
    beginLineTable(attribute);
}

void daoTransfer::endEinzelFlaeche() {
    TraceScope trace("endEinzelFlaeche");
    endLineTable();
}

// An area's line objects hold their TID and then the line attributes, a surface's the TID, the
// reference to their surface and then the line attributes.
void daoTransfer::beginLineTable(Attribut& attribute) {
    lineAttribute_ = daoAttributOf(attribute);
    lineModelAttribute_ = &attribute;
    // Told by the type, not by the order of the blocks: a surface's line table that comes again
    // after another table comes where an area's would.
    lineFirstValue_ = dynamic_cast<Einzelflaeche*>(lineAttribute_) ? 3 : 2;
    lineAttributes_.reset();
    if (lineLayers_) lineLayers_->beginLineTable(attribute);
    const AttrDef* def = lineAttributesOf(attribute);
    if (!def || !lineAttribute_) return;
    lineAttributes_ = std::make_unique<daoAttrIter>(*def);
    lineAttrSet_ =
        dataset::openRows(database_, lineAttribute_->getLineAttrTabname(attribute), dataset_);
    lineAttrGid_ = lineAttrSet_->columnIndex("gid");
    lineAttrEseq_ = lineAttrSet_->columnIndex("eseq");
    if (check_ && table_)
        check_->beginLineAttributes(*table_, attribute, lineAttributes_->entries());
}

void daoTransfer::endLineTable() {
    if (lineLayers_) lineLayers_->endLineTable();
    // The lines of an area or surface are all in: the engine may begin their table's key
    // while the layer's polygons are built.
    if (lineAttribute_ && lineModelAttribute_ && lineAttribute_->hasGeom())
        lineAttribute_->getGeomRs(*lineModelAttribute_).pauseRs();
    lineAttributes_.reset();
    if (lineAttrSet_) lineAttrSet_->close();
    lineAttrSet_.reset();
}

// Sets the cells of `entries` from the values at `index` on; each value a cell refuses is
// reported with its attribute and the others are set. Returns the index past the values.
int daoTransfer::setValues(const std::vector<std::pair<Attribut*, daoAttribut*>>& entries,
                           LineTokenizer& line, int index, engine::Recordset& recordSet,
                           bool toLayers) {
    const std::string& tid = objectTid_;
    if (check_) spans_.clear();
    for (const auto& [attribute, dao] : entries) {
        if (check_) spans_.emplace_back(index, index);
        if (!dao) continue;
        dao->setTid(*attribute, tid);
        if (toLayers && layers_) layers_->attributeValue(*attribute, line, index);
        try {
            dao->setField(*attribute, line, index, recordSet);
        } catch (const engine::EngineError& e) {
            if (!isValueFailure(e)) throw;
            yyerr::instance().error("Objekt <" + tid + "> Attribut <" + attribute->name + "> " +
                                    e.description());
        } catch (const EXattrkonvert& e) {
            yyerr::instance().error("Objekt <" + tid + "> Attribut <" + attribute->name + "> " +
                                    e.getMessage());
        }
        if (check_) spans_.back().second = index;
    }
    return index;
}

// The line attributes of a line object, as a row of the line attribute table.
void daoTransfer::writeLineAttributes(LineTokenizer& line) {
    const int gid = lineAttribute_->getGeomId(*lineModelAttribute_);
    lineAttrSet_->addNew();
    lineAttrSet_->setWhole(lineAttrGid_, gid);
    lineAttrSet_->setWhole(lineAttrEseq_,
                           lineAttribute_->getGeomRs(*lineModelAttribute_).peekElement(gid));
    const int end =
        setValues(lineAttributes_->entries(), line, lineFirstValue_, *lineAttrSet_, false);
    lineAttrSet_->update();
    reportValueCount(line, end);
    if (check_) check_->lineObject(objectTid_, line, spans_);
}

// ---- objects ----

std::string daoTransfer::objectName() const {
    if (!objectTid_.empty()) return "Objekt <" + objectTid_ + "> ";
    int line = reader_ ? reader_->lineNumber() : 0;
    return "Objekt in Zeile " + STRcnv::toString(line) + ": ";
}

void daoTransfer::reportObjectFailure(const std::string& text) {
    yyerr::instance().error(objectName() + text);
    skipObjectLines_ = true;
}

// The values an object line holds against those its table's attributes take (the line code and
// the TID come first). The values that are there are kept either way.
void daoTransfer::reportValueCount(const LineTokenizer& line, int expectedEnd) {
    const int given = line.size() - 2;
    const int expected = expectedEnd - 2;
    if (given == expected) return;
    const std::string counts =
        STRcnv::toString(given) + " statt " + STRcnv::toString(expected) + " Werte";
    std::string table = table_ ? table_->name : std::string();
    if (!attributes_ && lineModelAttribute_) table += "_" + lineModelAttribute_->name;
    yyerr::instance().error("Tabelle <" + table + ">, Objekt <" + objectTid_ + ">: " + counts +
                            (given < expected ? ", die fehlenden bleiben leer"
                                              : ", die \xFC"
                                                "berz\xE4hligen werden ignoriert"));
}

void daoTransfer::updateProgress() {
    if (objectCount_ >= 10) {
        long long position = reader_ ? reader_->position() : 0;
        long long percent = percentUnit_ > 0 && position > 0 ? position / percentUnit_ : 0;
        progress_.setPercent(static_cast<int>(percent));
        objectCount_ = 0;
        if (progress_.cancelRequested()) {
            // A dataset's rows are one transaction: the cancelled run leaves it as it was.
            throw EXkolvari("EXkolvari", 7,
                            dataset_.empty()
                                ? std::string("Konvertierung vom Benutzer abgebrochen; die bis "
                                              "hier geschriebenen Daten bleiben in der Datenbank")
                                : "Konvertierung vom Benutzer abgebrochen; der Datensatz <" +
                                      dataset_ + "> bleibt, wie er vor dem Lauf war",
                            "daoTransfer", "doObjekt", __LINE__, kSource);
        }
    }
    ++objectCount_;
}

void daoTransfer::storePendingRow() {
    if (!rowPending_) return;
    rowPending_ = false;
    try {
        layers_->setRowGeometry(*recordSet_, objectTid_);
        recordSet_->update();
    } catch (const engine::EngineError& e) {
        if (!isValueFailure(e)) throw;
        reportObjectFailure(e.getMessage());
        return;
    } catch (const Failure& e) {
        reportObjectFailure(e.getMessage());
        return;
    }
    layers_->objectStored(objectTid_, pendingId_);
}

void daoTransfer::doObjekt(LineTokenizer& line) {
    if (rowPending_ && attributes_) layers_->nextObject(line);
    storePendingRow();
    updateProgress();
    ++objectsRead_;
    skipObjectLines_ = false;
    objectTid_.clear();
    if (line.isNull(1)) {
        // Without a TID nothing can refer to the object; it is reported by its line number.
        reportObjectFailure(LineTokenizer::nullValueMessage(1));
        return;
    }
    std::string_view tidView = line.get(1);
    objectTid_.assign(tidView.data(), tidView.size());

    if (!attributes_) {
        // An object of a line table: it only fixes the geometry id of its lines.
        try {
            if (!lineAttribute_ || !lineModelAttribute_) return;
            lineAttribute_->setLineObject(*lineModelAttribute_, line);
            if (lineAttributes_)
                writeLineAttributes(line);
            else
                reportValueCount(line, lineFirstValue_);
            if (layers_) layers_->lineObject(*lineModelAttribute_, line);
            if (lineLayers_) {
                const int gid = lineAttribute_->getGeomId(*lineModelAttribute_);
                lineLayers_->lineObject(
                    objectTid_, gid,
                    lineAttribute_->getGeomRs(*lineModelAttribute_).peekElement(gid), line,
                    lineFirstValue_);
            }
        } catch (const engine::EngineError& e) {
            if (!isValueFailure(e)) throw;
            reportObjectFailure(e.description());
        } catch (const Failure& e) {
            reportObjectFailure(e.getMessage());
        }
        return;
    }

    const std::string& tid = objectTid_;
    try {
        recordSet_->addNew();
        const int id = table_->getOid(tid);
        recordSet_->setWhole(idColumn_, id);
        if (layers_) layers_->beginObject();
        const int index = setValues(attributes_->entries(), line, 2, *recordSet_, true);
        reportValueCount(line, index);
        // The check holds the object as the file gives it, before and whether or not its row is
        // stored: an object whose row is refused is still in the file for the references to it.
        if (check_) check_->object(tid, line, spans_);
        if (layers_) {
            rowPending_ = true;
            pendingId_ = id;
            return;
        }
        recordSet_->update();
    } catch (const engine::EngineError& e) {
        if (!isValueFailure(e)) throw;
        reportObjectFailure(e.getMessage());
    } catch (const Failure& e) {
        reportObjectFailure(e.getMessage());
    } catch (const std::exception& e) {
        reportObjectFailure(failureText(e));
    }
}

// ---- lines ----

bool daoTransfer::addPoint(LineTokenizer& line, geometry::Point& read) {
    try {
        double x = coordinateOfToken(line.get(1));
        double y = coordinateOfToken(line.get(2));
        points_.addPoint(x, y);
        read = {x, y, 0};
        if (check_) check_->point(x, y);
    } catch (const EXroot& e) {
        reportObjectFailure(e.getMessage());
        return false;
    }
    return true;
}

void daoTransfer::beginLinie(LineTokenizer& line, Attribut& attribute) {
    if (skipObjectLines_) return;
    lineAttribute_ = daoAttributOf(attribute);
    lineModelAttribute_ = &attribute;
    points_.clear();
    if (check_ && table_) check_->beginLine(*table_, attribute, objectTid_);
    // The layers take the coordinates read here instead of reading them again.
    geometry::Point read;
    const bool readHere = addPoint(line, read);
    if (layers_ && !skipObjectLines_)
        layers_->beginLine(attribute, line, readHere ? &read : nullptr);
    if (lineLayers_ && !skipObjectLines_) lineLayers_->beginLine(line);
}

void daoTransfer::doLinienPunkt(LineTokenizer& line) {
    if (skipObjectLines_) return;
    geometry::Point read;
    const bool readHere = addPoint(line, read);
    if (layers_ && !skipObjectLines_) layers_->linePoint(line, false, readHere ? &read : nullptr);
    if (lineLayers_ && !skipObjectLines_) lineLayers_->linePoint(line, false);
}

// Arc points are not stored in the geometry tables: there an arc becomes the straight segment
// between its neighbours. The map layers stroke the arc; the value check still holds them
// against the vertex domain.
void daoTransfer::doBogenPunkt(LineTokenizer& line) {
    if (skipObjectLines_) return;
    if (layers_) layers_->linePoint(line, true);
    if (lineLayers_) lineLayers_->linePoint(line, true);
    if (!check_) return;
    try {
        check_->point(coordinateOfToken(line.get(1)), coordinateOfToken(line.get(2)));
    } catch (const EXroot&) {
        // An undefined coordinate is reported with the line's other points.
    }
}

void daoTransfer::endLinie() {
    if (skipObjectLines_ || !lineAttribute_ || !lineModelAttribute_) return;
    if (layers_) layers_->endLine(objectTid_);
    daoGeomTab& writer = lineAttribute_->getGeomRs(*lineModelAttribute_);
    if (lineLayers_) {
        const int gid = lineAttribute_->getGeomId(*lineModelAttribute_);
        lineLayers_->endLine(gid, writer.peekElement(gid));
    }
    try {
        writer.writeLine(lineAttribute_->getGeomId(*lineModelAttribute_), points_);
    } catch (const engine::EngineError& e) {
        if (!isValueFailure(e)) throw;
        yyerr::instance().error(objectName() + e.getMessage());
    } catch (const Failure& e) {
        yyerr::instance().error(objectName() + e.getMessage());
    } catch (const std::exception& e) {
        yyerr::instance().error(objectName() + failureText(e));
    }
}

// ---- the transfer as a whole ----

void daoTransfer::beginTransfer() { progress_.open(); }

void daoTransfer::endTransfer() {
    complete_ = true;
    // On a large target this takes a while; the window says what it waits for.
    progress_.setStatusText("Indizes werden erstellt");
    createIndexes();
    progress_.close();
}

LineAnswer daoTransfer::editLine(const std::string& message, std::string& line) {
    return lines_.correct(message, line);
}

// ---- the model ----

TransferDef* daoTransfer::loadModel(const std::string& fileName) {
    daoFactory factory;
    model_ = readili(fileName, &factory);
    createNames();
    createTables();
    // A dataset's run fills its lookup tables while it still changes the schema.
    if (enums_ && dataset_.empty()) enums_->fillTables(database_);
    return model_.get();
}

TransferDef* daoTransfer::doModellName(const std::string& name) {
    bxtrace("daoTransfer", "doModellName", kSource, __LINE__, 5, "begin");
    return loadModel(findModelFile(name));
}

TransferDef* daoTransfer::doModellTransfer(const std::string& text) {
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = tmp && *tmp && FTfstatus::exists(tmp) ? tmp : "/tmp";
    std::string pattern = folder + "/iliXXXXXX";
    // Created only by us (never through a link planted there), readable only by us.
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    std::string fileName = utf8ToCp1252(pattern);
    bool written = fd >= 0;
    size_t done = 0;
    while (written && done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0)
            written = false;
        else
            done += static_cast<size_t>(n);
    }
    if (fd >= 0 && ::close(fd) != 0) written = false;
    // The copy is needed only while the model is read, and never stays behind, also not when
    // the reading fails or the run is stopped.
    struct Removal {
        std::string path;
        ~Removal() {
            if (!path.empty()) ::unlink(path.c_str());
        }
    } removal{fd >= 0 ? pattern : std::string()};
    if (!written) {
        throw EXkolvari("EXkolvari", 8,
                        "kann tempor\xE4re Modelldatei <" + fileName + "> nicht schreiben",
                        "daoTransfer", "doModellTransfer", __LINE__, kSource);
    }
    return loadModel(fileName);
}
