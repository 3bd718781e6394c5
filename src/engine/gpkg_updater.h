// Sets the geometry of stored rows of a GeoPackage layer by their key. The rows are found
// through their integer primary key: the key's rows are looked up once when the updater opens
// (the key column has no index until the end of the run), so each update is one probe.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/gpkg_metadata.h"
#include "engine/sqlite_connection.h"

namespace engine::sqlite {

class GpkgGeometryUpdater : public GeometryUpdater {
public:
    // table as the schema spells it.
    GpkgGeometryUpdater(std::shared_ptr<Connection> connection, std::string table,
                        const std::string& keyColumn, const std::string& geomColumn,
                        const RowFilter& filter);
    ~GpkgGeometryUpdater() override;

    void set(std::int64_t key, const geometry::Geometry& value) override;
    void close() override;

private:
    std::shared_ptr<Connection> connection_;
    std::string table_;
    gpkg::LayerColumn column_;
    // (key, row id), sorted: a key that several rows share sets all of them.
    std::vector<std::pair<std::int64_t, std::int64_t>> rows_;
    Statement update_;
    std::shared_ptr<gpkg::EnvelopeLog> envelopes_;  // the layer's, when made in this run
    std::string blob_;
    bool open_ = true;
};

}  // namespace engine::sqlite
