// The SQLite backend's database: one file, named by its path (code page 1252).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/engine.h"

namespace engine::sqlite {

// `turnFile`: other runs write the file at the same time; `transferBytes`: the size of the
// transfer, which sets the page size if the run makes the file (see TargetOptions).
std::unique_ptr<Database> newSqliteDatabase(const std::string& path,
                                            const std::string& turnFile = {},
                                            std::uint64_t transferBytes = 0);
// An SQLite file that is a GeoPackage: its tables may be map layers.
std::unique_ptr<Database> newGeoPackageDatabase(const std::string& path,
                                                const std::string& turnFile = {},
                                                std::uint64_t transferBytes = 0);
// The page size in bytes of a new file for a transfer of that many bytes (0: not known).
int pageSizeFor(std::uint64_t transferBytes);
// A database in memory only; its name in messages is ":memory:".
std::unique_ptr<Database> newSqliteMemoryDatabase();

}  // namespace engine::sqlite
