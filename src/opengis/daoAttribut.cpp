/*
 * Turns tokens of an object line into cells of a pending row, and keeps what each attribute needs
 * for that. Every operation starts from the attribute's own State, made on first use; column()
 * maps the type's column list to indexes in the current record set, and the token setters write
 * through it. Geometry tables need their table name and writer set before the getters are called,
 * as those throw otherwise.
 */
#include "opengis/daoAttribut.h"

#include "basics/bxex.h"
#include "interlis/iliDatDef.h"
#include "itf/LineTokenizer.h"
#include "itf/Tid2Oid.h"
#include "opengis/scaledNumber.h"

namespace {
constexpr const char* kSource = "kolvari/daoattrs";
}

daoAttribut::daoAttribut() = default;
daoAttribut::~daoAttribut() = default;

const std::vector<daoAttribut::Column>& daoAttribut::columns() const {
    static const std::vector<Column> none;
    return none;
}

daoAttribut::State& daoAttribut::state(const Attribut& attribute) {
    // A linear search by address; the list holds only the attributes that share this type object.
    // The states sit behind unique_ptr, so a State& that a caller holds stays valid when another
    // attribute is added and the vector grows.
    for (auto& [owner, s] : states_)
        if (owner == &attribute) return *s;
    states_.emplace_back(&attribute, std::make_unique<State>());
    return *states_.back().second;
}

int daoAttribut::column(const Attribut& attribute, State& s, engine::Recordset& recordSet, int k) {
    if (s.columnsFor != &recordSet) {
        const auto& list = columns();
        s.column.resize(list.size());
        for (size_t i = 0; i < list.size(); ++i)
            s.column[i] = recordSet.columnIndex(columnName(attribute) + list[i].suffix);
        // Set only after all lookups: if one of them throws, the set is not taken as known and the
        // next call looks the columns up again.
        s.columnsFor = &recordSet;
    }
    return s.column.at(static_cast<size_t>(k));
}

void daoAttribut::setToken(const Attribut& attribute, LineTokenizer& line, int index,
                           engine::Recordset& recordSet, int k) {
    int col = column(attribute, state(attribute), recordSet, k);
    if (line.isNull(index))
        recordSet.setNull(col);
    else
        recordSet.setValue(col, line.get(index));
}

void daoAttribut::setNumberToken(const Attribut& attribute, LineTokenizer& line, int index,
                                 engine::Recordset& recordSet, int k) {
    int col = column(attribute, state(attribute), recordSet, k);
    if (line.isNull(index)) {
        recordSet.setNull(col);
        return;
    }
    const std::string_view token = line.get(index);
    // Must outlive the setValue call, since the view passed there may point into it.
    std::string plain;
    recordSet.setValue(col, unscaleNumber(token, plain) ? std::string_view(plain) : token);
}

void daoAttribut::createFields(const Attribut& attribute, engine::TableDef& tableDef) {
    for (const Column& c : columns()) tableDef.addColumn(columnName(attribute) + c.suffix, c.type);
}

void daoAttribut::addIndexFields(const Attribut& attribute, std::vector<std::string>& list) {
    const auto& own = columns();
    // A type without columns of its own still puts the attribute's name into the list.
    if (own.empty()) {
        list.push_back(columnName(attribute));
        return;
    }
    for (const Column& c : own) list.push_back(columnName(attribute) + c.suffix);
}

void daoAttribut::setField(const Attribut& attribute, LineTokenizer& line, int& index,
                           engine::Recordset& recordSet) {
    // The index moves on before the cell is set, so the next attribute starts at its own token
    // even if setToken throws.
    int at = index++;
    setToken(attribute, line, at, recordSet, 0);
}

void daoAttribut::setLineObject(const Attribut&, LineTokenizer&) {}

int daoAttribut::getGeomId(const Attribut& attribute) { return state(attribute).currentGid; }

void daoAttribut::setGeomRs(const Attribut& attribute, const daoGeomTabOpts& options) {
    // A table whose block comes again keeps its writer: its ids and the element numbers of
    // geometries that are already stored go on where they stopped.
    State& s = state(attribute);
    if (s.geomRs && s.geomRs->database() == options.database) return;
    auto writer = std::make_unique<daoGeomTab>(options);
    // The next id has to be read while the old writer still exists; the assignment below destroys
    // it.
    if (s.geomRs) writer->continueNumbering(s.geomRs->nextGid());
    s.geomRs = std::move(writer);
}

daoGeomTab& daoAttribut::getGeomRs(const Attribut& attribute) {
    State& s = state(attribute);
    if (!s.geomRs) {
        throw EXkolvari("EXkolvari", 2, "kein Recordset fuer Geometrie definiert", "daoAttribut",
                        "getGeomRs", __LINE__, kSource);
    }
    return *s.geomRs;
}

void daoAttribut::setGeomTabname(const Attribut& attribute, const std::string& name) {
    state(attribute).geomTabname = name;
}

const std::string& daoAttribut::getGeomTabname(const Attribut& attribute) {
    State& s = state(attribute);
    if (s.geomTabname.empty()) {
        throw EXkolvari("EXkolvari", 5, "kein DAO-Name f\xFCr Geometrie-Tabelle definiert",
                        "daoAttribut", "getGeomTabname", __LINE__, kSource);
    }
    return s.geomTabname;
}

void daoAttribut::setTid(const Attribut& attribute, std::string_view tid) {
    state(attribute).tid.assign(tid.data(), tid.size());
}

void daoAttribut::setLineAttrTabname(const Attribut& attribute, const std::string& name) {
    state(attribute).lineAttrTabname = name;
}

const std::string& daoAttribut::getLineAttrTabname(const Attribut& attribute) {
    return state(attribute).lineAttrTabname;
}

void daoAttribut::setColumnName(const Attribut& attribute, const std::string& name) {
    state(attribute).columnName = name;
}

// The name is worked out at each call, so setColumnName has to come before the fields are created
// and the column indexes are looked up.
const std::string& daoAttribut::columnName(const Attribut& attribute) {
    const State& s = state(attribute);
    return s.columnName.empty() ? attribute.name : s.columnName;
}
