#include "opengis/daoEnumTables.h"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "basics/textconv.h"
#include "interlis/iliDatDef.h"
#include "opengis/daoTypes.h"
#include "opengis/dropTable.h"

namespace {

constexpr const char* kHorizontal = "HALIGNMENT";
constexpr const char* kVertical = "VALIGNMENT";

// The codes INTERLIS 1 gives the two built-in alignments.
const std::vector<const char*>& alignmentNames(bool horizontal) {
    static const std::vector<const char*> h = {"Left", "Center", "Right"};
    static const std::vector<const char*> v = {"Top", "Cap", "Half", "Base", "Bottom"};
    return horizontal ? h : v;
}

// The leaves depth first, with a stack of its own: no nesting the model reader lets through may
// exhaust the process stack.
void walk(const Aufzaehlung& enumeration, char blank, std::vector<daoEnumTables::Entry>& out) {
    struct Level {
        const Aufzaehlung* enumeration;
        std::size_t next;        // its element to take next
        std::size_t pathLength;  // the path of the element it belongs to
    };
    std::vector<Level> levels{{&enumeration, 0, 0}};
    std::string path;
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next == level.enumeration->elemente.size()) {
            levels.pop_back();
            continue;
        }
        const Element& element = *level.enumeration->elemente[level.next++];
        path.resize(level.pathLength);
        if (!path.empty()) path += '.';
        path += element.name;
        if (element.unterAufzaehlung) {
            levels.push_back({element.unterAufzaehlung.get(), 0, path.size()});
            continue;
        }
        std::string text = element.name;
        for (char& c : text)
            if (c == blank) c = ' ';
        out.push_back({static_cast<int>(out.size()), path, std::move(text)});
    }
}

// The model's blank code: the character a text writes for a blank ("_" unless the model's
// CODE section says otherwise).
char blankCodeOf(const TransferDef& model) {
    if (model.kodierung && model.kodierung->blankCode > 0 && model.kodierung->blankCode < 256)
        return static_cast<char>(model.kodierung->blankCode);
    return '_';
}

}  // namespace

// Collects enumerations once each: a domain or built-in type by its identity, an attribute's
// own enumeration for that attribute.
class daoEnumTables::Collector {
public:
    Collector(std::vector<daoEnumTables::Enumeration>& list, char blank, std::string model)
        : list_(list), blank_(blank), model_(std::move(model)) {}

    // The enumeration behind a type, or npos when the type is none.
    size_t of(const Attributtyp& type, const std::string& name) {
        if (auto* e = dynamic_cast<const Aufzaehlung*>(&type)) return add(&type, name, *e);
        if (dynamic_cast<const HorizAlignment*>(&type)) return builtin(true);
        if (dynamic_cast<const VertAlignment*>(&type)) return builtin(false);
        return npos;
    }

    static constexpr size_t npos = static_cast<size_t>(-1);

private:
    size_t add(const void* identity, const std::string& name, const Aufzaehlung& enumeration) {
        auto [it, added] = index_.emplace(identity, list_.size());
        if (!added) return it->second;
        daoEnumTables::Enumeration e;
        e.source = name;
        e.entries = daoEnumTables::entriesOf(enumeration, blank_);
        list_.push_back(std::move(e));
        return it->second;
    }

    size_t builtin(bool horizontal) {
        const void* identity = alignmentNames(horizontal).data();
        auto [it, added] = index_.emplace(identity, list_.size());
        if (!added) return it->second;
        daoEnumTables::Enumeration e;
        e.source = model_ + (horizontal ? kHorizontal : kVertical);
        e.codeType = engine::ColumnType::Integer;
        for (const char* n : alignmentNames(horizontal))
            e.entries.push_back({static_cast<int>(e.entries.size()), n, n});
        list_.push_back(std::move(e));
        return it->second;
    }

    std::vector<daoEnumTables::Enumeration>& list_;
    char blank_;
    std::string model_;
    std::map<const void*, size_t> index_;
};

namespace {

void addDomains(daoEnumTables::Collector& collect, const WertebereichDefMap* domains,
                const std::string& prefix) {
    if (!domains) return;
    for (const auto& [name, domain] : domains->wertebereichdefs)
        if (domain->attributtyp) collect.of(*domain->attributtyp, prefix + name);
}

}  // namespace

std::vector<daoEnumTables::Entry> daoEnumTables::entriesOf(const Aufzaehlung& enumeration,
                                                           char blank) {
    std::vector<Entry> entries;
    walk(enumeration, blank, entries);
    return entries;
}

daoEnumTables::daoEnumTables(const TransferDef& model) {
    const DatenModell& data = model.get_datenmodell();
    // Domains and the built-in types are named with their model, so that another model's
    // conversion into the same target never replaces them.
    Collector collect(enumerations_, blankCodeOf(model), data.name + "_");
    // Named domains first, those of the transfer, the model and each topic, so that a domain
    // no attribute uses still gets its table.
    addDomains(collect, model.wertebereichdefmap.get(), data.name + "_");
    addDomains(collect, data.wertebereichdefmap.get(), data.name + "_");
    for (const auto& [topicName, topic] : data.themen)
        addDomains(collect, topic->wertebereichdefmap.get(), data.name + "_" + topicName + "_");
    for (const auto& [topicName, topic] : data.themen) {
        for (const auto& [tableName, table] : topic->tabellen) {
            const auto& daoTable = dynamic_cast<const daoTabelle&>(*table);
            tables_.push_back(daoTable.daoName);
            for (const auto& attribute : table->get_attrdef().attribute) {
                use(collect, daoTable.daoName, *attribute, daoTable.daoName);
                // The boundary lines' own attributes, in their table beside the geometry table.
                if (const AttrDef* lineAttributes = lineAttributesOf(*attribute)) {
                    const std::string& lineTable =
                        daoAttributOf(*attribute)->getLineAttrTabname(*attribute);
                    tables_.push_back(lineTable);
                    // Own enumerations named after the geometry table: enum_<P_T_A>_<attribute>.
                    const std::string& geometryTable =
                        daoAttributOf(*attribute)->getGeomTabname(*attribute);
                    for (const auto& lineAttribute : lineAttributes->attribute)
                        use(collect, lineTable, *lineAttribute, geometryTable);
                }
            }
        }
    }
}

void daoEnumTables::use(Collector& collect, const std::string& table, const Attribut& attribute,
                        const std::string& owner) {
    if (!attribute.has_lokalattribut()) return;
    const LokalAttribut& local = attribute.get_lokalattribut();
    size_t found = Collector::npos;
    if (local.direct)
        found = collect.of(*local.direct, owner + "_" + attribute.name);
    else if (const Attributtyp* type = local.find_typ())
        found = collect.of(*type, "");
    daoAttribut* dao = daoAttributOf(attribute);  // the attribute's column, named by the schema
    if (found != Collector::npos && dao)
        uses_.push_back({table, dao->columnName(attribute), found});
}

void daoEnumTables::addTableLike(const std::string& table, const std::string& like) {
    tables_.push_back(table);
    const size_t count = uses_.size();
    for (size_t i = 0; i < count; ++i) {
        if (uses_[i].table != like) continue;
        Use copy = uses_[i];
        copy.table = table;
        uses_.push_back(std::move(copy));
    }
}

void daoEnumTables::createNames(const std::function<std::string(const std::string&)>& claim) {
    for (Enumeration& e : enumerations_) e.table = claim("enum_" + e.source);
    mappingTable_ = claim(kMappingTable);
}

void daoEnumTables::createMissingTables(engine::Database& database) {
    kept_.assign(enumerations_.size(), false);
    for (size_t i = 0; i < enumerations_.size(); ++i)
        kept_[i] = database.hasTable(enumerations_[i].table);
    createTables(database);
}

void daoEnumTables::createTables(engine::Database& database) const {
    for (size_t i = 0; i < enumerations_.size(); ++i) {
        const Enumeration& e = enumerations_[i];
        if (i < kept_.size() && kept_[i]) continue;
        dropTableIfPresent(database, e.table);
        auto def = database.createTableDef(e.table);
        def->addColumn("code", e.codeType);
        def->addColumn("name", engine::ColumnType::Text);
        def->addColumn("text", engine::ColumnType::Text);
        def->append();
        def->close();
        // Made while the table is empty: its rows are few and the keys to it need it.
        auto key = database.openTableDef(e.table);
        key->createIndex("code_pk", {"code"}, true, true);
        key->close();
    }
    // The mapping serves every model in the target: it is made once, by the first model with
    // enumerations, and keeps the rows of other models' tables (fillTables replaces those of
    // this one's).
    if (!enumerations_.empty() && !database.hasTable(mappingTable_)) {
        auto def = database.createTableDef(mappingTable_);
        def->addColumn("table_name", engine::ColumnType::Text);
        def->addColumn("column_name", engine::ColumnType::Text);
        def->addColumn("enum_table", engine::ColumnType::Text);
        def->append();
        def->close();
    }
}

void daoEnumTables::fillTables(engine::Database& database) const {
    for (size_t i = 0; i < enumerations_.size(); ++i) {
        const Enumeration& e = enumerations_[i];
        if (i < kept_.size() && kept_[i]) continue;
        auto rows = database.openRecordset(e.table);
        const int code = rows->columnIndex("code"), name = rows->columnIndex("name"),
                  text = rows->columnIndex("text");
        for (const Entry& entry : e.entries) {
            rows->addNew();
            rows->setWhole(code, entry.code);
            rows->setValue(name, entry.name);
            rows->setValue(text, entry.text);
            rows->update();
        }
        rows->close();
    }
    // The rows of this model's tables, those that used to have enumerations too.
    if (!database.hasTable(mappingTable_)) return;
    database.deleteRows(mappingTable_, "table_name", tables_);
    auto rows = database.openRecordset(mappingTable_);
    const int table = rows->columnIndex("table_name"), column = rows->columnIndex("column_name"),
              target = rows->columnIndex("enum_table");
    for (const Use& use : uses_) {
        rows->addNew();
        rows->setValue(table, use.table);
        rows->setValue(column, use.column);
        rows->setValue(target, enumerations_[use.enumeration].table);
        rows->update();
    }
    rows->close();
    // For readers that show a layer's codes as their texts (a GIS's value lists).
    for (const Use& use : uses_) {
        const Enumeration& e = enumerations_[use.enumeration];
        std::vector<engine::CodedValue> values;
        values.reserve(e.entries.size());
        for (const Entry& entry : e.entries) values.push_back({entry.code, entry.text});
        database.describeCodes(use.table, use.column, e.table, values);
    }
}

void daoEnumTables::addForeignKeys(std::vector<engine::IndexRequest>& requests) const {
    std::map<std::string, int> perTable;
    for (const Use& use : uses_) {
        engine::IndexRequest request;
        request.table = use.table;
        const int k = ++perTable[use.table];
        // A key's name is per table; a column too long for the name's limit is numbered.
        request.name = "fk_" + use.column;
        if (cp1252ToUtf8(request.name).size() > 63) request.name = "fk" + std::to_string(k);
        request.columns = {use.column};
        request.referencedTable = enumerations_[use.enumeration].table;
        request.referencedColumns = {"code"};
        requests.push_back(std::move(request));
    }
}
