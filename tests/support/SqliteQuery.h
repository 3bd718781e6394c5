// Reads an SQLite file the way a user would check it: each row of a query as one text, its
// values joined by "|", NULL shown as "NULL".
#pragma once

#include <string>
#include <vector>

std::vector<std::string> query(const std::string& databaseFile, const std::string& sql);
// The single value of a query that yields one row of one column.
std::string queryOne(const std::string& databaseFile, const std::string& sql);
