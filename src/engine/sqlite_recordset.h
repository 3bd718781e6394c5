// A record set that appends rows to one table through one prepared INSERT, reused for every row
// and bound by column number; the rows go into the connection's grouped transaction.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/cell_recordset.h"
#include "engine/engine.h"
#include "engine/gpkg_metadata.h"
#include "engine/sqlite_connection.h"
#include "engine/sqlite_schema.h"
#include "engine/value_conversion.h"

namespace engine::sqlite {

class SqliteRecordset : public CellRecordset<Connection, ColumnInfo> {
public:
    // table is the name as the schema spells it; layer is its geometry column when the table is
    // a GeoPackage layer.
    SqliteRecordset(std::shared_ptr<Connection> connection, std::string table,
                    std::optional<gpkg::LayerColumn> layer = std::nullopt);
    ~SqliteRecordset() override;

    // The geometry goes into its cell as a GeoPackage blob; texts, numbers and dates are
    // refused for a geometry column.
    void setGeometry(int column, const geometry::Geometry& value) override;
    void setValue(int column, std::string_view text) override;
    void setDate(int column, const DateValue& date) override;
    void setWhole(int column, std::int64_t value) override;
    void setReal(int column, double value) override;
    using Recordset::setDate;
    using Recordset::setValue;

    void update() override;
    void close() override;

private:
    const char* declaredType(const ColumnInfo& column) const override;
    bool isGeometry(int column) const { return layer_ && column == geometryColumn_; }
    [[noreturn]] void refusePlain(int column, std::string_view shown);

    Statement insert_;
    // Whether the connection was told of the first row (a staging load gathers the rows of the
    // tables that get any; its shadow table takes the insert from then on).
    bool staged_ = false;
    std::optional<gpkg::LayerColumn> layer_;
    int geometryColumn_ = -1;
    // The layer's envelope log, when the layer was made in this run.
    std::shared_ptr<gpkg::EnvelopeLog> envelopes_;
};

}  // namespace engine::sqlite
