#include "opengis/dropTable.h"

void dropTableIfPresent(engine::Database& database, const std::string& name) {
    std::unique_ptr<engine::TableDef> existing;
    try {
        existing = database.openTableDef(name);
    } catch (const engine::EngineError& e) {
        if (e.number() == engine::kNotFound) return;
        throw;
    }
    existing->close();
    existing.reset();
    database.deleteTable(name);
}
