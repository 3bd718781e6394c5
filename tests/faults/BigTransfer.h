// A generated transfer of three tables (A with a polyline per object, then B, then C) and its
// model, and the check that a database holds only whole committed groups of it.
#pragma once

#include <string>

struct BigTransfer {
    // Writes K.ili and `name` into `folder` with `perTable` objects in each table; returns the
    // transfer file's path.
    static std::string write(const std::string& folder, const std::string& name, int perTable);

    // Empty when the database holds a consistent committed prefix of such a transfer: every
    // table's ids run 0..n-1 with the values the file gives them, a later table has rows only
    // when every earlier one is complete, and A's geometry rows belong to its stored objects
    // (one object at most may have its line without its row, or the reverse). Otherwise a
    // description of what is wrong. A database stopped while its tables were being made must
    // hold no rows.
    // With `replacing`, the target held a complete earlier run, whose tables stay whole until
    // the run makes them again.
    static std::string checkPrefix(const std::string& databaseFile, int perTable,
                                   bool replacing = false);
};
