// The registry's connection to registry.db of the current machine root, shared by the process's
// threads under one lock, with atomic scopes and cached prepared statements.
#pragma once
#include <sqlite3.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/wintypes.h"

namespace registry::detail {

// Key ids of the three roots, fixed when the database is made.
inline constexpr std::int64_t kLocalMachineId = 1;
inline constexpr std::int64_t kCurrentUserId = 2;
inline constexpr std::int64_t kClassesRootId = 3;

// Maps an SQLite result to a registry error and remembers the database's own words for it.
LONG Fail(int rc, bool writing);

// Holds the process's registry lock and a connection to the current root's database, (re)opened
// when the root or the file changed since the last call.
class Session {
 public:
  Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  LONG status() const { return status_; }
  sqlite3* db() const;
  // Changes whenever another database is opened, so that handles of an old root are refused.
  std::uint64_t generation() const;

  // Transaction nesting of the connection: scopes inside an open transaction join it.
  bool InTransaction() const;
  void SetInTransaction(bool on);

 private:
  std::unique_lock<std::recursive_mutex> lock_;
  LONG status_;
};

// Runs its statements atomically: a write takes the database's write lock when it begins, so a
// busy database is waited for. Inside a registry::Transaction it joins that one instead.
class Scope {
 public:
  Scope(Session& session, bool write);
  ~Scope();
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;

  LONG status() const { return status_; }
  // Commits when result is ERROR_SUCCESS, else rolls back; returns result or the commit's error.
  LONG Finish(LONG result);

 private:
  Session& session_;
  bool write_;
  bool own_ = false;
  LONG status_ = ERROR_SUCCESS;
};

// A cached prepared statement, reset when it goes out of scope.
class Statement {
 public:
  Statement(Session& session, const char* sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Bind(std::int64_t v);
  Statement& Bind(std::string_view text);
  Statement& BindBlob(std::string_view bytes);
  // SQLITE_ROW, SQLITE_DONE, or an error.
  int Step();
  // Ready to be bound and run again.
  void Reset();
  bool ok() const { return stmt_ != nullptr; }
  int prepareResult() const { return prepareRc_; }

  bool IsNull(int col) const;
  std::int64_t Int(int col) const;
  std::string Text(int col) const;
  std::string Blob(int col) const;

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int prepareRc_ = SQLITE_OK;
  int next_ = 1;
};

// Runs one statement to completion: ERROR_SUCCESS or the mapped error.
LONG Exec(Session& session, Statement& st, bool writing);

}  // namespace registry::detail
