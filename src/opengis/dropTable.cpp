/*
 * Calls deleteTable only after hasTable has found the name.
 */
#include "opengis/dropTable.h"

void dropTableIfPresent(engine::Database& database, const std::string& name) {
    if (database.hasTable(name)) database.deleteTable(name);
}
