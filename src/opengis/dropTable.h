// Replacing a table of the schema starts with deleting the one of that name, if there is one.
#pragma once

#include <string>

#include "engine/engine.h"

// Deletes the table of that name with its rows; a missing table is no failure, any other
// failure of the look-up goes on to the caller.
void dropTableIfPresent(engine::Database& database, const std::string& name);
