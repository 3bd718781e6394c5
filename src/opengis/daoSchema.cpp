// The schema of a loaded model: one data table per model table, one geometry table per
// attribute with a geometry, their names (shortened to the engine's limit and kept unique),
// and the keys created after all rows.
#include <algorithm>
#include <set>

#include "basics/qmxstr.h"
#include "basics/textconv.h"
#include "engine/identifiers.h"
#include "interlis/iliDatDef.h"
#include "interlis/yyerr.h"
#include "opengis/daoAttrIter.h"
#include "opengis/daoDataset.h"
#include "opengis/daoEnumTables.h"
#include "opengis/daoTransfer.h"
#include "opengis/daoTypes.h"
#include "opengis/dropTable.h"
#include "opengis/shortenName.h"

namespace {
constexpr int kMaxName = 63;
constexpr int kMaxTopic = 18;
constexpr int kMaxTable = 23;
constexpr int kMaxAttribute = 20;

// Table names are compared without regard to ASCII case, as the engines do. An engine that
// counts its limit in bytes of UTF-8 (PostgreSQL: 63) would cut a name with umlauts that fits
// in characters; such names are shortened further by the same rule until they fit.
class NameRegistry {
public:
    explicit NameRegistry(int maxBytes) : maxBytes_(maxBytes) {}

    // The name itself when it is free and fits; otherwise the name shortened to fit, with a
    // number that makes it unique where needed, and the change is reported.
    // `origin` names what of the model the table is for, so that a renamed table can be found
    // ("Thema <T>, Tabelle <Punkt>"); it may be empty.
    std::string claim(const std::string& name, const std::string& origin = "") {
        std::string fitting = fit(name, kMaxName, 0);
        if (fitting != name)
            yyerr::instance().error("Tabelle <" + name + ">: Name gek\xFCrzt zu <" + fitting +
                                    "> (h\xF6"
                                    "chstens " +
                                    std::to_string(maxBytes_) + " Bytes)");
        if (used_.insert(asciiLower(fitting)).second) return fitting;
        for (int k = 2;; ++k) {
            std::string suffix = "_" + std::to_string(k);
            std::string candidate =
                fit(name, kMaxName - static_cast<int>(suffix.size()), suffix.size()) + suffix;
            if (used_.insert(asciiLower(candidate)).second) {
                yyerr::instance().error(
                    "Tabelle <" + name + ">" + (origin.empty() ? "" : " (" + origin + ")") +
                    ": Name bereits vergeben, umbenannt zu <" + candidate + ">");
                return candidate;
            }
        }
    }

    // Every name claimed, in lower case.
    const std::set<std::string>& used() const { return used_; }

private:
    // shortenName to maxChars characters, then to fewer until reserved more bytes fit too.
    std::string fit(const std::string& name, int maxChars, size_t reserved) const {
        std::string s = shortenName(name, maxChars);
        if (maxBytes_ <= 0) return s;
        const size_t limit = static_cast<size_t>(maxBytes_);
        for (int chars = static_cast<int>(s.size()) - 1;
             chars > 0 && cp1252ToUtf8(s).size() + reserved > limit; --chars)
            s = shortenName(name, chars);
        return s;
    }

    int maxBytes_;
    std::set<std::string> used_;
};

// Column names, like table names, are told apart without regard to ASCII case, on every engine:
// an attribute whose columns would take a name already used in its table (`NAME` after `Name`,
// `ID` beside the key `id`) gets the first free number after its name, reported as for tables.
void nameColumns(const AttrDef& attributes, std::set<std::string> taken,
                 const std::string& origin) {
    for (Attribut* a : partsOf(attributes.attribute)) {
        daoAttribut* dao = daoAttributOf(*a);
        if (!dao) continue;
        std::vector<std::string> suffixes;
        for (const daoAttribut::Column& c : dao->columns()) suffixes.emplace_back(c.suffix);
        if (suffixes.empty()) suffixes.emplace_back();  // the index name of such an attribute
        auto free = [&](const std::string& base) {
            return std::none_of(suffixes.begin(), suffixes.end(), [&](const std::string& suffix) {
                return taken.count(asciiLower(base + suffix)) > 0;
            });
        };
        std::string base = a->name;
        for (int k = 2; !free(base); ++k) base = a->name + "_" + std::to_string(k);
        if (base != a->name)
            yyerr::instance().error("Spalte <" + a->name + "> (" + origin + ", Attribut <" +
                                    a->name + ">): Name bereits vergeben, umbenannt zu <" + base +
                                    ">");
        for (const std::string& suffix : suffixes) taken.insert(asciiLower(base + suffix));
        dao->setColumnName(*a, base);
    }
}

bool hasGeometry(const Attribut& a) {
    daoAttribut* dao = daoAttributOf(a);
    return dao && dao->hasGeom();
}

// One schema transaction of the engine, ended by commit(). A failure before it leaves the
// tables as they were before the batch where the engine runs it as one transaction.
class SchemaBatch {
public:
    explicit SchemaBatch(engine::Database& database) : database_(database) {
        database_.beginSchema();
    }
    // Ends the batch; its failure is reported like any other.
    void commit() {
        ended_ = true;
        database_.endSchema();
    }
    // A batch left by a failure is undone, not committed half-made.
    ~SchemaBatch() {
        if (!ended_) database_.abortSchema();
    }
    SchemaBatch(const SchemaBatch&) = delete;
    SchemaBatch& operator=(const SchemaBatch&) = delete;

private:
    engine::Database& database_;
    bool ended_ = false;
};
}  // namespace

void daoTransfer::createNames() {
    NameRegistry names(database_.maxNameBytes());
    for (auto& [topicName, topic] : model_->get_datenmodell().themen) {
        size_t longest = 0;
        for (auto& [tableName, table] : topic->tabellen) {
            size_t base = topicName.size() + 1 + tableName.size();
            longest = std::max(longest, base);
            for (Attribut* a : partsOf(table->get_attrdef().attribute))
                if (hasGeometry(*a)) longest = std::max(longest, base + 1 + a->name.size());
        }
        bool shorten = longest > static_cast<size_t>(kMaxName);
        std::string p = topicName;
        if (shorten) {
            p = shortenName(topicName, kMaxTopic);
            yyerr::instance().error("Thema <" + topicName + ">: Name gek\xFCrzt zu <" + p + ">");
        }
        for (auto& [tableName, table] : topic->tabellen) {
            std::string t = tableName;
            if (shorten && t.size() > static_cast<size_t>(kMaxTable)) {
                t = shortenName(tableName, kMaxTable);
                yyerr::instance().error("Tabelle <" + tableName + ">: Name gek\xFCrzt zu <" + t +
                                        ">");
            }
            auto& daoTable = dynamic_cast<daoTabelle&>(*table);
            const std::string origin = "Thema <" + topicName + ">, Tabelle <" + tableName + ">";
            daoTable.daoName = names.claim(p + "_" + t, origin);
            nameColumns(table->get_attrdef(), {"id"}, origin);
            for (Attribut* a : partsOf(table->get_attrdef().attribute)) {
                if (!hasGeometry(*a)) continue;
                std::string an = a->name;
                if (shorten && an.size() > static_cast<size_t>(kMaxAttribute)) {
                    an = shortenName(a->name, kMaxAttribute);
                    yyerr::instance().error("Attribut <" + a->name +
                                            ">: Geometrie-Tabellenname gek\xFCrzt zu <" + an + ">");
                }
                const std::string attribute = origin + ", Attribut <" + a->name + ">";
                const std::string geomName = names.claim(daoTable.daoName + "_" + an, attribute);
                daoAttributOf(*a)->setGeomTabname(*a, geomName);
                if (const AttrDef* lineAttributes = lineAttributesOf(*a)) {
                    daoAttributOf(*a)->setLineAttrTabname(
                        *a, names.claim(geomName + "_lineattr", attribute));
                    nameColumns(*lineAttributes, {"gid", "eseq"}, attribute);
                }
            }
        }
    }
    enums_ = std::make_unique<daoEnumTables>(*model_);
    enums_->createNames([&](const std::string& name) { return names.claim(name); });
    if (layers_) layers_->createNames(*model_);
    if (lineLayers_) {
        std::set<std::string> taken = names.used();
        for (const std::string& layer : layers_->names()) taken.insert(asciiLower(layer));
        lineLayers_->createNames(*model_, std::move(taken));
        for (const auto& [layer, lineAttributeTable] : lineLayers_->attributeTables())
            enums_->addTableLike(layer, lineAttributeTable);
    }
}

namespace {
// The tables of a run. Without a dataset each replaces the table of its name at once. With one,
// the target's tables are shared with other datasets: the run's tables are gathered, held
// against those of the target (a table of another model or version ends the run before
// anything changes), and only the missing ones are made, each beginning with the dataset
// column.
class TableMaker {
public:
    TableMaker(engine::Database& database, const std::string& dataset)
        : database_(database), dataset_(dataset) {}

    void table(const std::string& name, const dataset::TableColumns& columns) {
        if (dataset_.empty()) {
            if (database_.hasTable(name)) {
                refuseShared(name);
                database_.deleteTable(name);
            }
            make(name, columns);
            return;
        }
        dataset::ColumnRecorder expected;
        withDataset(expected, columns);
        planned_.push_back({name, columns, expected.columns(), false});
    }
    dataset::MakeTable maker() {
        return [this](const std::string& name, const dataset::TableColumns& columns) {
            table(name, columns);
        };
    }

    // With a dataset: fails naming the first table of the target whose columns differ.
    void check() {
        for (Planned& p : planned_) {
            p.existing = database_.hasTable(p.name);
            if (!p.existing) continue;
            const std::string difference =
                dataset::differenceOf(p.expected, database_.columnsOf(p.name));
            if (!difference.empty())
                throw EXkolvari("EXkolvari", 9,
                                "Die Tabelle <" + p.name + "> in <" + database_.displayName() +
                                    "> passt nicht zum Modell dieser Transferdatei (" + difference +
                                    "); es wurde nichts geschrieben. Ein anderes Modell oder "
                                    "eine andere Version geh\xF6rt in ein anderes Ziel",
                                "daoTransfer", "createTables", __LINE__, "kolvari/main");
        }
    }
    // With a dataset: the missing tables.
    void makeMissing() {
        for (const Planned& p : planned_)
            if (!p.existing)
                make(p.name, [&](engine::TableDef& def) { withDataset(def, p.columns); });
    }
    bool made(const std::string& name) const {
        for (const Planned& p : planned_)
            if (asciiLower(p.name) == asciiLower(name)) return !p.existing;
        return false;
    }
    std::vector<std::string> kept() const {
        std::vector<std::string> names;
        for (const Planned& p : planned_)
            if (p.existing) names.push_back(p.name);
        return names;
    }

private:
    struct Planned {
        std::string name;
        dataset::TableColumns columns;
        std::vector<engine::ColumnDescription> expected;
        bool existing;
    };
    // A table of datasets holds the rows of others too: replacing it as a whole would lose
    // them. The batch is undone, so nothing is changed.
    void refuseShared(const std::string& name) {
        const std::vector<engine::ColumnDescription> columns = database_.columnsOf(name);
        if (columns.empty() || asciiLower(columns.front().name) != dataset::kColumn) return;
        throw EXkolvari("EXkolvari", 9,
                        "Die Tabelle <" + name + "> in <" + database_.displayName() +
                            "> enth\xE4lt Datens\xE4tze (Spalte <" + dataset::kColumn +
                            ">) und wird nur datensatzweise ersetzt, nie als Ganzes; es wurde "
                            "nichts geschrieben. Bitte den Datensatz angeben (--dataset NAME)",
                        "daoTransfer", "createTables", __LINE__, "kolvari/main");
    }
    static void withDataset(engine::TableDef& def, const dataset::TableColumns& columns) {
        def.addColumn(dataset::kColumn, engine::ColumnType::Text);
        columns(def);
    }
    void make(const std::string& name, const dataset::TableColumns& columns) {
        auto def = database_.createTableDef(name);
        columns(*def);
        def->append();
        def->close();
    }

    engine::Database& database_;
    const std::string& dataset_;
    std::vector<Planned> planned_;
};
}  // namespace

void daoTransfer::createTables() {
    TableMaker tables(database_, dataset_);
    // All tables of the model are replaced as one: a killed run leaves the earlier ones.
    SchemaBatch batch(database_);
    if (layers_) layers_->addReferences();
    for (auto& [topicName, topic] : model_->get_datenmodell().themen) {
        for (auto& [tableName, table] : topic->tabellen) {
            auto* daoTable = &dynamic_cast<daoTabelle&>(*table);
            // Called later with a dataset: the lambda holds no reference into this loop.
            tables.table(daoTable->daoName, [this, daoTable](engine::TableDef& def) {
                def.addColumn("id", engine::ColumnType::Long);
                for (Attribut* a : partsOf(daoTable->get_attrdef().attribute)) {
                    daoAttribut* dao = daoAttributOf(*a);
                    if (dao) dao->createFields(*a, def);
                }
                if (layers_) layers_->addLayerColumns(*daoTable, def);
            });
            for (Attribut* a : partsOf(table->get_attrdef().attribute)) {
                if (!hasGeometry(*a)) continue;
                tables.table(daoAttributOf(*a)->getGeomTabname(*a), [](engine::TableDef& def) {
                    for (const auto& [column, type] : daoGeomTab::columns())
                        def.addColumn(column, type);
                });
                // The attributes of each boundary line, by its geometry id and element.
                if (const AttrDef* lineAttributes = lineAttributesOf(*a)) {
                    tables.table(daoAttributOf(*a)->getLineAttrTabname(*a),
                                 [lineAttributes](engine::TableDef& def) {
                                     def.addColumn("gid", engine::ColumnType::Long);
                                     def.addColumn("eseq", engine::ColumnType::Long);
                                     for (Attribut* la : partsOf(lineAttributes->attribute))
                                         if (daoAttribut* dao = daoAttributOf(*la))
                                             dao->createFields(*la, def);
                                 });
                }
            }
        }
    }
    if (dataset_.empty()) {
        if (enums_) enums_->createTables(database_);
        if (layers_) layers_->createLayerTables(tables.maker());
        if (lineLayers_) lineLayers_->createTables(tables.maker());
        batch.commit();
        database_.expectIndexes(indexRequests());
        return;
    }
    if (layers_) layers_->createLayerTables(tables.maker());
    if (lineLayers_) lineLayers_->createTables(tables.maker());
    tables.check();
    // A table of the target is never there without its keys: they are made with it, while it
    // is empty, in the same transaction.
    tables.makeMissing();
    if (enums_) enums_->createMissingTables(database_);
    std::vector<engine::IndexRequest> keys;
    for (engine::IndexRequest& request : indexRequests())
        if (tables.made(request.table)) keys.push_back(std::move(request));
    reportIndexOutcomes(keys, database_.createIndexesInBatch(keys));
    batch.commit();
    if (enums_) enums_->fillTables(database_);
    // The old rows of the dataset go in the same transaction as its new ones come: a reader
    // sees the one or the other. It begins by committing what is made so far, before other
    // runs may change the schema.
    database_.beginWholeLoad();
    database_.schemaChangesDone();
    for (const std::string& name : tables.kept())
        database_.deleteRows(name, dataset::kColumn, dataset_);
}

// An index refused because the rows break it is the data's problem and is reported; any other
// failure (a full disk, a lost file) is the storage's and ends the run.
static bool isIndexRefusal(const engine::EngineError& e) {
    return e.number() == engine::kDuplicateKey || e.number() == engine::kForeignKeyRefused;
}

// With a dataset, every key begins with the dataset column; an IDENT is then a plain index:
// one municipality's duplicates must not keep the others out of a shared table.
std::vector<engine::IndexRequest> daoTransfer::indexRequests() const {
    const bool shared = !dataset_.empty();
    auto keyOf = [&](std::vector<std::string> columns) {
        if (shared) columns.insert(columns.begin(), dataset::kColumn);
        return columns;
    };
    std::vector<engine::IndexRequest> requests;
    for (auto& [topicName, topic] : model_->get_datenmodell().themen) {
        for (auto& [tableName, table] : topic->tabellen) {
            auto& daoTable = dynamic_cast<daoTabelle&>(*table);
            requests.push_back({daoTable.daoName, "idx0", keyOf({"id"}), true, true});
            int k = 1;
            for (IdentDef* ident : partsOf(table->get_attrdef().identdefs)) {
                std::vector<std::string> columns;
                daoAttrIter it(*ident);
                for (it.first(); it.isValid(); it.next()) {
                    auto [attribute, dao] = it.current();
                    if (dao) dao->addIndexFields(*attribute, columns);
                }
                if (columns.empty()) continue;
                requests.push_back({daoTable.daoName, "idx" + STRcnv::toString(k),
                                    keyOf(std::move(columns)), false, !shared});
                ++k;
            }
            for (Attribut* a : partsOf(table->get_attrdef().attribute)) {
                if (!hasGeometry(*a)) continue;
                requests.push_back({daoAttributOf(*a)->getGeomTabname(*a), "gid_pk",
                                    keyOf({"gid", "eseq", "seq"}), true, true});
                if (lineAttributesOf(*a))
                    requests.push_back({daoAttributOf(*a)->getLineAttrTabname(*a), "gid_pk",
                                        keyOf({"gid", "eseq"}), true, true});
            }
        }
    }
    // Foreign keys to the lookup tables are made after the rows, which a shared table never is.
    if (!shared && enums_ && database_.hasForeignKeys()) enums_->addForeignKeys(requests);
    if (layers_) layers_->addIndexRequests(requests);
    if (lineLayers_) lineLayers_->addIndexRequests(requests);
    return requests;
}

void daoTransfer::reportIndexOutcomes(const std::vector<engine::IndexRequest>& requests,
                                      const engine::IndexOutcomes& outcomes) const {
    for (size_t i = 0; i < requests.size() && i < outcomes.size(); ++i) {
        if (!outcomes[i]) continue;
        const engine::EngineError& e = *outcomes[i];
        if (!isIndexRefusal(e)) throw e;
        const engine::IndexRequest& r = requests[i];
        if (r.referencedTable.empty())
            yyerr::instance().error("Tabelle <" + r.table + ">" +
                                    (r.spatial ? " r\xE4umlicher" : "") + " Index (" +
                                    engine::joinedNames(r.columns) + "): " + e.description());
        else
            yyerr::instance().error("Tabelle <" + r.table + "> Fremdschl\xFCssel (" +
                                    engine::joinedNames(r.columns) + ") auf <" + r.referencedTable +
                                    ">: " + e.description());
    }
}

void daoTransfer::createIndexes() {
    // A dataset's tables got their keys when they were made.
    if (!dataset_.empty()) return;
    const std::vector<engine::IndexRequest> requests = indexRequests();
    engine::IndexOutcomes outcomes;
    {
        SchemaBatch batch(database_);
        outcomes = database_.createIndexes(requests);
        batch.commit();
    }
    reportIndexOutcomes(requests, outcomes);
}
