// Lookup tables of the model's enumerations, so that a code in a data table can be read as the
// text the model gives it: one table per named enumeration domain, one per attribute with an
// enumeration of its own, one each for the built-in HALIGNMENT and VALIGNMENT where the model
// uses them (domains and built-in types are named with their model, enum_<Model>_<Domain>);
// and the table "enum_columns", shared by every model in the target, that names, for each
// enumeration column of a data table, its lookup table.
//
// Codes are those the transfer file writes: the leaves of an enumeration numbered 0, 1, 2 ...
// in the order written, nested enumerations walked depth first (an element with a nested
// enumeration has no code of its own).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/engine.h"

class TransferDef;
class Aufzaehlung;
class Attribut;

class daoEnumTables {
public:
    struct Entry {
        int code = 0;
        std::string name;  // the leaf's path, "befestigt.Trottoir"
        std::string text;  // the leaf with its blank code turned into blanks
    };
    struct Enumeration {
        std::string source;  // what it is: the domain, the attribute or the built-in type
        std::string table;   // its lookup table, once named
        engine::ColumnType codeType = engine::ColumnType::Long;
        std::vector<Entry> entries;
    };
    // One enumeration column of a data table.
    struct Use {
        std::string table;
        std::string column;
        size_t enumeration = 0;
    };

    static constexpr const char* kMappingTable = "enum_columns";

    // Collects the enumerations of a model read with the database-side factory; the data tables
    // must have their names already.
    explicit daoEnumTables(const TransferDef& model);

    // A table that repeats the enumeration columns of `like` (a layer of a line attribute
    // table's columns): its columns are enumeration columns too.
    void addTableLike(const std::string& table, const std::string& like);
    // Names the lookup tables and the mapping table through the schema's name registry.
    void createNames(const std::function<std::string(const std::string&)>& claim);
    // Replaces the lookup tables (inside the schema's batch), each with its key on "code", and
    // makes the mapping table when the target has none.
    void createTables(engine::Database& database) const;
    // For a dataset: the lookup tables are shared by the datasets of the target, so the ones
    // there are kept as they are (and not filled again); only missing ones are made.
    void createMissingTables(engine::Database& database);
    // Their rows; in the mapping table, those of this model's data tables replace the ones
    // they had.
    void fillTables(engine::Database& database) const;
    // Foreign keys from each enumeration column to its lookup table, for engines that add them
    // to tables that hold rows already.
    void addForeignKeys(std::vector<engine::IndexRequest>& requests) const;

    const std::vector<Enumeration>& enumerations() const { return enumerations_; }
    const std::vector<Use>& uses() const { return uses_; }
    const std::string& mappingTable() const { return mappingTable_; }

    // The entries of one enumeration, codes as the transfer file writes them.
    static std::vector<Entry> entriesOf(const Aufzaehlung& enumeration, char blank);

    class Collector;

private:
    // The enumeration column an attribute of `table` makes, if any; an enumeration of its own
    // is named after `owner` and the attribute.
    void use(Collector& collect, const std::string& table, const Attribut& attribute,
             const std::string& owner);

    std::vector<Enumeration> enumerations_;
    std::vector<Use> uses_;
    std::vector<std::string> tables_;  // the data tables of the model
    std::string mappingTable_;
    std::vector<bool> kept_;  // by enumeration: a lookup table of the target that stays
};
