// The SQLite backend's database: one file, named by its path (code page 1252).
#pragma once

#include <memory>
#include <string>

#include "engine/engine.h"

namespace engine::sqlite {

std::unique_ptr<Database> newSqliteDatabase(const std::string& path);

}  // namespace engine::sqlite
