// The database side of an attribute type: which columns its attribute needs, how a value of
// the transfer file becomes a cell, and whether the attribute has a geometry table.
//
// Several attributes can share one type object (all that name the same domain). Everything
// that belongs to one attribute (its object's TID, its geometry writer and table, its current
// geometry id, its column indexes) is therefore kept per attribute, so that no attribute ever
// writes with another's state.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "opengis/daoGeomTab.h"

class Attribut;
class LineTokenizer;
class Tid2Oid;

class daoAttribut {
public:
    // A column of the attribute: its column name followed by the suffix.
    struct Column {
        const char* suffix;
        engine::ColumnType type;
    };

    daoAttribut();
    virtual ~daoAttribut();
    daoAttribut(const daoAttribut&) = delete;
    daoAttribut& operator=(const daoAttribut&) = delete;

    virtual void createFields(const Attribut& attribute, engine::TableDef& tableDef);
    virtual void addIndexFields(const Attribut& attribute, std::vector<std::string>& list);
    // Sets the attribute's cells of the pending row from the tokens at `index` and moves
    // `index` past them, also when it fails.
    virtual void setField(const Attribut& attribute, LineTokenizer& line, int& index,
                          engine::Recordset& recordSet);
    // An object of the attribute's line table (surfaces and areas).
    virtual void setLineObject(const Attribut& attribute, LineTokenizer& line);
    virtual int getGeomId(const Attribut& attribute);
    virtual bool hasGeom() const { return false; }
    // The writer of the attribute's geometry table. When a table's block comes a second time
    // the writer stays, so geometry ids and element numbers stay unique; a writer into another
    // database continues the previous writer's ids.
    virtual void setGeomRs(const Attribut& attribute, const daoGeomTabOpts& options);
    daoGeomTab& getGeomRs(const Attribut& attribute);
    void setGeomTabname(const Attribut& attribute, const std::string& name);
    const std::string& getGeomTabname(const Attribut& attribute);
    void setTid(const Attribut& attribute, std::string_view tid);
    // The table of the attributes of a surface's or area's boundary lines; empty for none.
    void setLineAttrTabname(const Attribut& attribute, const std::string& name);
    const std::string& getLineAttrTabname(const Attribut& attribute);
    // What the attribute's column names begin with: its name, unless that is taken in its table.
    void setColumnName(const Attribut& attribute, const std::string& name);
    const std::string& columnName(const Attribut& attribute);

    // The attribute's columns, in their order.
    virtual const std::vector<Column>& columns() const;

protected:
    struct State {
        std::string tid;
        std::unique_ptr<daoGeomTab> geomRs;
        std::string geomTabname;
        std::string lineAttrTabname;
        std::string columnName;  // empty: the attribute's name
        int currentGid = 0;
        std::unique_ptr<Tid2Oid> surfaceGids;  // surfaces: the geometry id of each object
        const engine::Recordset* columnsFor = nullptr;
        std::vector<int> column;  // one per entry of columns()
    };

    State& state(const Attribut& attribute);
    // The index of the attribute's k-th column in the record set (looked up once per set).
    int column(const Attribut& attribute, State& s, engine::Recordset& recordSet, int k);
    // The default cell rule: the token's text, or an empty cell for the undefined value.
    void setToken(const Attribut& attribute, LineTokenizer& line, int index,
                  engine::Recordset& recordSet, int k);
    // The same for a number, a scaled one ("2S10") stored as the number it means.
    void setNumberToken(const Attribut& attribute, LineTokenizer& line, int index,
                        engine::Recordset& recordSet, int k);

private:
    std::vector<std::pair<const Attribut*, std::unique_ptr<State>>> states_;
};
