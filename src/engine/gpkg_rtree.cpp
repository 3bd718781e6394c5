#include "engine/gpkg_rtree.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

#include "basics/textconv.h"
#include "engine/identifiers.h"

namespace engine::sqlite::gpkg {
namespace {

// The module's tables: node (nodeno, data) holds each node as one blob, parent (nodeno,
// parentnode) the parent of every node but the root, rowid (rowid, nodeno) the leaf of every
// row. A node is a blob of the root's size: the tree's depth (root only) and the number of
// cells as big-endian 16-bit numbers, then the cells, each a big-endian 64-bit id (a row's, or
// a child node's) and the four limits as big-endian single precision numbers. The root is
// node 1; leaves are at depth 0.
constexpr int kCellBytes = 8 + 4 * 4;
constexpr int kHeaderBytes = 4;

void putBig(unsigned char* at, std::uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
        at[i] = static_cast<unsigned char>(value & 0xFF);
        value >>= 8;
    }
}

std::vector<std::string> columnNames(Connection& connection, const std::string& table,
                                     const std::string& what) {
    Statement info =
        connection.prepare("SELECT name FROM pragma_table_info(?1) ORDER BY cid", what);
    const std::string utf8 = cp1252ToUtf8(table);
    if (int rc = sqlite3_bind_text(info.get(), 1, utf8.data(), static_cast<int>(utf8.size()),
                                   SQLITE_TRANSIENT);
        rc != SQLITE_OK)
        connection.raiseSqlite(rc, what);
    std::vector<std::string> names;
    int rc;
    while ((rc = sqlite3_step(info.get())) == SQLITE_ROW)
        names.push_back(
            asciiLower(reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 0))));
    if (rc != SQLITE_DONE) connection.raiseSqlite(rc, what);
    return names;
}

std::int64_t single(Connection& connection, const std::string& sql, const std::string& what) {
    Statement statement = connection.prepare(sql, what);
    const int rc = sqlite3_step(statement.get());
    if (rc == SQLITE_ROW) return sqlite3_column_int64(statement.get(), 0);
    if (rc != SQLITE_DONE) connection.raiseSqlite(rc, what);
    return -1;
}

// Sorts the cells into sort-tile-recursive order for nodes of `capacity` cells: slices by the
// centres' x, each slice by their y, so that consecutive cells lie close together.
void tileOrder(std::vector<RtreeEntry>& cells, std::size_t capacity) {
    auto centreX = [](const RtreeEntry& e) { return double(e.minX) + double(e.maxX); };
    auto centreY = [](const RtreeEntry& e) { return double(e.minY) + double(e.maxY); };
    const std::size_t nodes = (cells.size() + capacity - 1) / capacity;
    const auto slices = static_cast<std::size_t>(std::ceil(std::sqrt(double(nodes))));
    const std::size_t perSlice = (nodes + slices - 1) / slices * capacity;
    std::sort(cells.begin(), cells.end(),
              [&](const RtreeEntry& a, const RtreeEntry& b) { return centreX(a) < centreX(b); });
    for (std::size_t first = 0; first < cells.size(); first += perSlice) {
        const auto end = cells.begin() + std::min(cells.size(), first + perSlice);
        std::sort(cells.begin() + first, end, [&](const RtreeEntry& a, const RtreeEntry& b) {
            return centreY(a) < centreY(b);
        });
    }
}

// Inserts the pairs in key order, many rows a statement: a row of two numbers costs little more
// than the statement's own start and end.
void insertPairs(Connection& connection, const std::string& insert,
                 std::vector<std::pair<std::int64_t, std::int64_t>>& pairs,
                 const std::string& what) {
    constexpr std::size_t kRowsPerStatement = 128;
    std::sort(pairs.begin(), pairs.end());
    auto statementFor = [&](std::size_t rows) {
        std::string sql = insert;
        for (std::size_t i = 0; i < rows; ++i) sql += i == 0 ? "(?, ?)" : ", (?, ?)";
        return connection.prepare(sql, what);
    };
    Statement full, rest;  // the statement of full batches, and of the last rows
    for (std::size_t first = 0; first < pairs.size(); first += kRowsPerStatement) {
        const std::size_t rows = std::min(kRowsPerStatement, pairs.size() - first);
        Statement& statement = rows == kRowsPerStatement ? full : rest;
        if (!statement) statement = statementFor(rows);
        sqlite3_stmt* s = statement.get();
        int rc = SQLITE_OK;
        for (std::size_t i = 0; i < rows && rc == SQLITE_OK; ++i) {
            rc = sqlite3_bind_int64(s, static_cast<int>(2 * i + 1), pairs[first + i].first);
            if (rc == SQLITE_OK)
                rc = sqlite3_bind_int64(s, static_cast<int>(2 * i + 2), pairs[first + i].second);
        }
        if (rc == SQLITE_OK) rc = sqlite3_step(s);
        sqlite3_reset(s);
        if (rc != SQLITE_DONE) connection.raiseSqlite(rc, what);
    }
}

}  // namespace

bool packRtree(Connection& connection, const std::string& rtree, std::vector<RtreeEntry>& entries,
               const std::string& what) {
    const std::string nodeTable = rtree + "_node", parentTable = rtree + "_parent",
                      rowidTable = rtree + "_rowid";
    if (columnNames(connection, nodeTable, what) != std::vector<std::string>{"nodeno", "data"} ||
        columnNames(connection, parentTable, what) !=
            std::vector<std::string>{"nodeno", "parentnode"} ||
        columnNames(connection, rowidTable, what) != std::vector<std::string>{"rowid", "nodeno"})
        return false;
    const std::string node = quoteIdentifier(nodeTable), parent = quoteIdentifier(parentTable),
                      rowid = quoteIdentifier(rowidTable);
    // A new R-tree: its root alone, empty, of the size every node has.
    if (single(connection, "SELECT count(*) FROM " + node, what) != 1 ||
        single(connection, "SELECT count(*) FROM " + parent, what) != 0 ||
        single(connection, "SELECT count(*) FROM " + rowid, what) != 0)
        return false;
    const std::int64_t nodeBytes =
        single(connection, "SELECT length(data) FROM " + node + " WHERE nodeno = 1", what);
    const std::int64_t capacity = (nodeBytes - kHeaderBytes) / kCellBytes;
    if (capacity < 4 || capacity > 0xFFFF) return false;
    if (entries.empty()) return true;

    // The levels from the leaves up: the cells of level k, grouped by `capacity` into its
    // nodes, whose envelopes are the cells of level k + 1 (their ids the node's index there).
    std::vector<std::vector<RtreeEntry>> levels;
    levels.push_back(std::move(entries));
    entries.clear();
    const auto cap = static_cast<std::size_t>(capacity);
    while (levels.back().size() > cap) {
        std::vector<RtreeEntry>& cells = levels.back();
        tileOrder(cells, cap);
        std::vector<RtreeEntry> up;
        up.reserve((cells.size() + cap - 1) / cap);
        for (std::size_t first = 0; first < cells.size(); first += cap) {
            RtreeEntry box = cells[first];
            box.id = static_cast<std::int64_t>(up.size());
            for (std::size_t i = first + 1; i < std::min(cells.size(), first + cap); ++i) {
                box.minX = std::min(box.minX, cells[i].minX);
                box.maxX = std::max(box.maxX, cells[i].maxX);
                box.minY = std::min(box.minY, cells[i].minY);
                box.maxY = std::max(box.maxY, cells[i].maxY);
            }
            up.push_back(box);
        }
        levels.push_back(std::move(up));
    }
    // Node numbers: the root is 1, then the levels below it from the top, node by node.
    const std::size_t depth = levels.size() - 1;
    std::vector<std::int64_t> firstNumber(levels.size(), 1);
    std::int64_t next = 2;
    for (std::size_t k = depth; k-- > 0;) {
        firstNumber[k] = next;
        next += static_cast<std::int64_t>((levels[k].size() + cap - 1) / cap);
    }

    connection.beforeRow();
    Statement putNode = connection.prepare(
        "INSERT OR REPLACE INTO " + node + " (nodeno, data) VALUES (?1, ?2)", what);
    // The rows' and nodes' places are written in key order once the nodes are: in the order of
    // the nodes they would land all over their tables' trees.
    std::vector<std::pair<std::int64_t, std::int64_t>> leafOf, parentOf;
    leafOf.reserve(levels.front().size());
    std::vector<unsigned char> blob(static_cast<std::size_t>(nodeBytes));
    for (std::size_t k = 0; k <= depth; ++k) {
        const std::vector<RtreeEntry>& cells = levels[k];
        for (std::size_t first = 0, index = 0; first < cells.size(); first += cap, ++index) {
            const std::int64_t number = firstNumber[k] + static_cast<std::int64_t>(index);
            const std::size_t count = std::min(cap, cells.size() - first);
            std::fill(blob.begin(), blob.end(), 0);
            if (k == depth) putBig(blob.data(), depth, 2);
            putBig(blob.data() + 2, count, 2);
            for (std::size_t i = 0; i < count; ++i) {
                const RtreeEntry& cell = cells[first + i];
                unsigned char* at = blob.data() + kHeaderBytes + i * kCellBytes;
                const std::int64_t id = k == 0 ? cell.id : firstNumber[k - 1] + cell.id;
                putBig(at, static_cast<std::uint64_t>(id), 8);
                const float limits[4] = {cell.minX, cell.maxX, cell.minY, cell.maxY};
                for (int c = 0; c < 4; ++c)
                    putBig(at + 8 + 4 * c, std::bit_cast<std::uint32_t>(limits[c]), 4);
                (k == 0 ? leafOf : parentOf).emplace_back(id, number);
            }
            sqlite3_stmt* s = putNode.get();
            int rc = sqlite3_bind_int64(s, 1, number);
            if (rc == SQLITE_OK)
                rc = sqlite3_bind_blob(s, 2, blob.data(), static_cast<int>(blob.size()),
                                       SQLITE_STATIC);
            if (rc == SQLITE_OK) rc = sqlite3_step(s);
            sqlite3_reset(s);
            if (rc != SQLITE_DONE) connection.raiseSqlite(rc, what);
        }
        levels[k] = {};
    }
    insertPairs(connection, "INSERT INTO " + rowid + " (rowid, nodeno) VALUES ", leafOf, what);
    insertPairs(connection, "INSERT INTO " + parent + " (nodeno, parentnode) VALUES ", parentOf,
                what);
    return true;
}

}  // namespace engine::sqlite::gpkg
