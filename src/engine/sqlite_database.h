// The SQLite backend's database: one file, named by its path (code page 1252).
#pragma once

#include <memory>
#include <string>

#include "engine/engine.h"

namespace engine::sqlite {

// `turnFile`: other runs write the file at the same time (see TargetOptions).
std::unique_ptr<Database> newSqliteDatabase(const std::string& path,
                                            const std::string& turnFile = {});
// An SQLite file that is a GeoPackage: its tables may be map layers.
std::unique_ptr<Database> newGeoPackageDatabase(const std::string& path,
                                                const std::string& turnFile = {});
// A database in memory only; its name in messages is ":memory:".
std::unique_ptr<Database> newSqliteMemoryDatabase();

}  // namespace engine::sqlite
