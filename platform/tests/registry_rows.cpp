/*
 * Changes registry.db directly through SQLite, past the registry's own checks; AddChain builds its
 * SQL and hands it to Run.
 */
#include "registry_rows.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace registry_rows {

void Run(const std::filesystem::path& root, const std::string& sql) {
  sqlite3* db = nullptr;
  const std::string file = (root / "registry.db").string();
  // Without the create flag a missing registry.db is an error, not a new empty database.
  int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_busy_timeout(db, 5000);
    rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  }
  EXPECT_EQ(rc, SQLITE_OK) << sqlite3_errmsg(db) << " in " << sql;
  sqlite3_close(db);
}

void AddChain(const std::filesystem::path& root, const std::string& top, int levels) {
  // Ids far above the registry's own, one per level, each the parent of the next.
  const std::string base = "1000000000";
  // For 3 levels the ids end in 1, 2 and 3 and their parents are row 1, then the ids ending in 1
  // and 2.
  Run(root, "WITH RECURSIVE level(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM level WHERE n < " +
                std::to_string(levels) + ")"
                " INSERT INTO keys(id, parent, name) SELECT " + base + " + n,"
                " CASE n WHEN 1 THEN 1 ELSE " + base + " + n - 1 END,"
                " CASE n WHEN 1 THEN '" + top + "' ELSE 'k' END FROM level;"
                "INSERT INTO vals(key, name, type, data) SELECT id, 'v', 4, x'2a000000' FROM keys"
                " WHERE id > " + base + ";");
}

}  // namespace registry_rows
