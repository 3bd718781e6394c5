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

void daoTransfer::createTables() {
    // All tables of the model are replaced as one: a killed run leaves the earlier ones.
    SchemaBatch batch(database_);
    if (layers_) layers_->addReferences();
    for (auto& [topicName, topic] : model_->get_datenmodell().themen) {
        for (auto& [tableName, table] : topic->tabellen) {
            auto& daoTable = dynamic_cast<daoTabelle&>(*table);
            dropTableIfPresent(database_, daoTable.daoName);
            auto def = database_.createTableDef(daoTable.daoName);
            def->addColumn("id", engine::ColumnType::Long);
            for (Attribut* a : partsOf(table->get_attrdef().attribute)) {
                daoAttribut* dao = daoAttributOf(*a);
                if (dao) dao->createFields(*a, *def);
            }
            if (layers_) layers_->addLayerColumns(daoTable, *def);
            def->append();
            def->close();
            for (Attribut* a : partsOf(table->get_attrdef().attribute)) {
                if (!hasGeometry(*a)) continue;
                const std::string& geomName = daoAttributOf(*a)->getGeomTabname(*a);
                dropTableIfPresent(database_, geomName);
                auto geomDef = database_.createTableDef(geomName);
                for (const auto& [column, type] : daoGeomTab::columns())
                    geomDef->addColumn(column, type);
                geomDef->append();
                geomDef->close();
                // The attributes of each boundary line, by its geometry id and element.
                if (const AttrDef* lineAttributes = lineAttributesOf(*a)) {
                    const std::string& name = daoAttributOf(*a)->getLineAttrTabname(*a);
                    dropTableIfPresent(database_, name);
                    auto attrDef = database_.createTableDef(name);
                    attrDef->addColumn("gid", engine::ColumnType::Long);
                    attrDef->addColumn("eseq", engine::ColumnType::Long);
                    for (Attribut* la : partsOf(lineAttributes->attribute))
                        if (daoAttribut* dao = daoAttributOf(*la)) dao->createFields(*la, *attrDef);
                    attrDef->append();
                    attrDef->close();
                }
            }
        }
    }
    if (enums_) enums_->createTables(database_);
    if (layers_) layers_->createLayerTables();
    if (lineLayers_) lineLayers_->createTables();
    batch.commit();
}

// An index refused because the rows break it is the data's problem and is reported; any other
// failure (a full disk, a lost file) is the storage's and ends the run.
static bool isIndexRefusal(const engine::EngineError& e) {
    return e.number() == engine::kDuplicateKey || e.number() == engine::kForeignKeyRefused;
}

void daoTransfer::createIndexes() {
    std::vector<engine::IndexRequest> requests;
    for (auto& [topicName, topic] : model_->get_datenmodell().themen) {
        for (auto& [tableName, table] : topic->tabellen) {
            auto& daoTable = dynamic_cast<daoTabelle&>(*table);
            requests.push_back({daoTable.daoName, "idx0", {"id"}, true, true});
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
                                    std::move(columns), false, true});
                ++k;
            }
            for (Attribut* a : partsOf(table->get_attrdef().attribute)) {
                if (!hasGeometry(*a)) continue;
                requests.push_back({daoAttributOf(*a)->getGeomTabname(*a),
                                    "gid_pk",
                                    {"gid", "eseq", "seq"},
                                    true,
                                    true});
                if (lineAttributesOf(*a))
                    requests.push_back({daoAttributOf(*a)->getLineAttrTabname(*a),
                                        "gid_pk",
                                        {"gid", "eseq"},
                                        true,
                                        true});
            }
        }
    }
    if (enums_ && database_.hasForeignKeys()) enums_->addForeignKeys(requests);
    if (layers_) layers_->addIndexRequests(requests);
    if (lineLayers_) lineLayers_->addIndexRequests(requests);
    engine::IndexOutcomes outcomes;
    {
        SchemaBatch batch(database_);
        outcomes = database_.createIndexes(requests);
        batch.commit();
    }
    for (size_t i = 0; i < requests.size(); ++i) {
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
