#include "platform/registry/database.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <unordered_map>

#include "platform/files/machine.h"
#include "platform/registry/registry.h"
#include "platform/registry/room.h"

namespace registry::detail {
namespace {

// How long a write waits for another process's transaction before it gives up.
constexpr int kBusyTimeoutMs = 5000;
constexpr int kSchemaVersion = 2;

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS keys("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " parent INTEGER REFERENCES keys(id) ON DELETE CASCADE,"
    " name TEXT NOT NULL COLLATE NOCASE,"
    " UNIQUE(parent, name));"
    "CREATE TABLE IF NOT EXISTS vals("
    " id INTEGER PRIMARY KEY,"
    " key INTEGER NOT NULL REFERENCES keys(id) ON DELETE CASCADE,"
    " name TEXT NOT NULL COLLATE NOCASE,"
    " type INTEGER NOT NULL,"
    " data BLOB NOT NULL,"
    " UNIQUE(key, name));"
    "CREATE INDEX IF NOT EXISTS vals_in_order ON vals(key, id);"
    "INSERT OR IGNORE INTO keys(id, parent, name) VALUES"
    " (1, NULL, 'HKEY_LOCAL_MACHINE'), (2, NULL, 'HKEY_CURRENT_USER'),"
    " (3, NULL, 'HKEY_CLASSES_ROOT');"
    "PRAGMA user_version = 2;";

// Version 1 lacked the index that enumerates a key's values in creation order.
constexpr const char* kUpgradeFrom1 =
    "CREATE INDEX IF NOT EXISTS vals_in_order ON vals(key, id);"
    "PRAGMA user_version = 2;";

thread_local std::string t_detail;

struct FileIdentity {
  dev_t dev = 0;
  ino_t ino = 0;
  bool operator==(const FileIdentity&) const = default;
};

struct Connection {
  std::recursive_mutex mutex;
  sqlite3* db = nullptr;
  std::filesystem::path path;
  FileIdentity identity;
  std::uint64_t generation = 0;
  bool inTransaction = false;
  std::unordered_map<const char*, sqlite3_stmt*> statements;
  pid_t owner = 0;  // the process that opened it; a forked child leaves it alone
  // Why writes are refused, when registry.db was opened as it stands for lack of room beside it.
  std::string noRoom;

  void Close() {
    for (auto& [sql, stmt] : statements) sqlite3_finalize(stmt);
    statements.clear();
    if (db != nullptr) sqlite3_close_v2(db);
    db = nullptr;
    noRoom.clear();
  }
};

Connection& TheConnection() {
  static Connection* connection = new Connection;  // lives as long as the process
  return *connection;
}

// Keeps what went wrong for LastErrorDetail and puts a fault of the database itself on standard
// error, once per process and fault, so that a person learns which file is at fault whatever
// message the program shows.
LONG Remember(LONG code, std::string detail) {
  t_detail = std::move(detail);
  const bool databaseFault = code == ERROR_BADDB || code == ERROR_CANTOPEN || code == ERROR_CANTREAD ||
                             code == ERROR_CANTWRITE || code == ERROR_SHARING_VIOLATION;
  static std::mutex mutex;
  static std::set<std::string>* reported = new std::set<std::string>;  // lives as long as the process
  std::lock_guard lock(mutex);
  if (databaseFault && reported->insert(t_detail).second) {
    std::fprintf(stderr, "%s: registry: %s (%s)\n", program_invocation_short_name, t_detail.c_str(),
                 DescribeError(code).c_str());
  }
  return code;
}

LONG FailWith(LONG code, const std::string& why) {
  return Remember(code, TheConnection().path.string() + ": " + why);
}

LONG ExecScript(sqlite3* db, const char* sql, bool writing) {
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  return rc == SQLITE_OK ? ERROR_SUCCESS : Fail(rc, writing);
}

// Makes a whole registry in a private file beside path and links it into place, so that
// registry.db is never seen half made and an existing file, whatever it holds, is never replaced.
LONG CreateDatabase(const std::filesystem::path& path) {
  std::string made = (path.parent_path() / ".registry.db.XXXXXX").string();
  const int fd = mkstemp(made.data());
  if (fd < 0) return FailWith(ERROR_CANTOPEN, "cannot create the registry database");
  close(fd);
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(made.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  LONG r = rc == SQLITE_OK ? ExecScript(db, "BEGIN", true) : Fail(rc, true);
  if (r == ERROR_SUCCESS) r = ExecScript(db, kSchema, true);
  if (r == ERROR_SUCCESS) r = ExecScript(db, "COMMIT; PRAGMA journal_mode=WAL", true);
  sqlite3_close(db);  // the last connection: everything is in the file
  if (r == ERROR_SUCCESS && link(made.c_str(), path.c_str()) != 0 && errno != EEXIST) {
    r = FailWith(ERROR_CANTOPEN, std::string("cannot create the registry database: ") + std::strerror(errno));
  }
  unlink(made.c_str());
  return r;
}

LONG SchemaVersion(sqlite3* db, int* version) {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &st, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_step(st);
  if (rc == SQLITE_ROW) *version = sqlite3_column_int(st, 0);
  sqlite3_finalize(st);
  return rc == SQLITE_ROW ? ERROR_SUCCESS : Fail(rc, false);
}

// Every registry is made whole with its format number, so a database without one is another
// program's and is left alone.
LONG CheckSchema(sqlite3* db, bool writable) {
  int version = 0;
  if (LONG r = SchemaVersion(db, &version); r != ERROR_SUCCESS) return r;
  if (version == kSchemaVersion || (version == 1 && !writable)) return ERROR_SUCCESS;
  if (version == 0) return FailWith(ERROR_BADDB, "not a registry database");
  if (version != 1) return FailWith(ERROR_BADDB, "unknown registry format " + std::to_string(version));
  // Another process may be upgrading it at the same moment: decide under the write lock.
  if (LONG r = ExecScript(db, "BEGIN IMMEDIATE", true); r != ERROR_SUCCESS) return r;
  LONG r = SchemaVersion(db, &version);
  if (r == ERROR_SUCCESS && version == 1) r = ExecScript(db, kUpgradeFrom1, true);
  if (r == ERROR_SUCCESS) return ExecScript(db, "COMMIT", true);
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  return r;
}

// Without room for the shared-memory file that the first connection makes, the registry is read
// from registry.db alone, which holds all of it while no program has it open (its write-ahead log
// is then gone or empty), and nothing is made beside it. A write looks for room again and is
// refused, naming the reason, while there is none.
LONG OpenAsItStands(Connection& c, int noRoom) {
  const std::string why = std::string("no room to write beside it: ") + std::strerror(noRoom);
  struct stat log {};
  if (stat((c.path.string() + "-wal").c_str(), &log) == 0 && log.st_size > 0) return FailWith(ERROR_CANTOPEN, why);
  const int rc = sqlite3_open_v2(UnchangingFileUri(c.path).c_str(), &c.db,
                                 SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) return Fail(rc, false);
  if (LONG r = CheckSchema(c.db, false); r != ERROR_SUCCESS) return r;
  c.noRoom = why;
  return ERROR_SUCCESS;
}

LONG OpenDatabase(Connection& c, const struct stat& st) {
  // Checked here as well, so that a protected database stays protected for root too.
  if ((st.st_mode & S_IRUSR) == 0) return FailWith(ERROR_CANTOPEN, "the registry database is not readable");
  // An empty file would be taken for a new database, and its write-ahead log thrown away.
  if (st.st_size == 0) return FailWith(ERROR_BADDB, "the registry database is empty");
  struct stat shm {};
  if (stat((c.path.string() + "-shm").c_str(), &shm) != 0 && errno == ENOENT) {
    if (const int noRoom = NoRoomIn(c.path.parent_path()); noRoom != 0) return OpenAsItStands(c, noRoom);
  }
  const int flags = (st.st_mode & S_IWUSR) ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
  int rc = sqlite3_open_v2(c.path.c_str(), &c.db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) return Fail(rc, false);
  sqlite3_busy_timeout(c.db, kBusyTimeoutMs);
  // Another program's database is closed as it was found, its log left unmerged.
  sqlite3_db_config(c.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  if (LONG r = CheckSchema(c.db, flags == SQLITE_OPEN_READWRITE); r != ERROR_SUCCESS) return r;
  sqlite3_db_config(c.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  // WAL (kept in the file since it was made): readers never wait for a writer; a commit survives
  // the death of its process.
  return ExecScript(c.db, "PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON", false);
}

// Closing the last connection moves the write-ahead log into registry.db, so that the file is the
// whole registry whenever no program runs.
void CloseAtExit() {
  Connection& c = TheConnection();
  std::lock_guard lock(c.mutex);
  if (c.owner == getpid()) c.Close();
}

// Opens the connection's file, making it when it is missing.
LONG Reopen(Connection& c) {
  c.Close();
  const std::filesystem::path& path = c.path;
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) return FailWith(ERROR_CANTOPEN, std::strerror(errno));
    // A new database would take the log's pages for its own.
    const std::string log = path.string() + "-wal";
    if (stat(log.c_str(), &st) == 0 && st.st_size > 0) {
      return FailWith(ERROR_BADDB, "the registry database is missing beside its write-ahead log " + log);
    }
    if (LONG r = CreateDatabase(path); r != ERROR_SUCCESS) return r;
    if (stat(path.c_str(), &st) != 0) return FailWith(ERROR_CANTOPEN, std::strerror(errno));
  }
  c.identity = {st.st_dev, st.st_ino};
  if (c.owner != getpid()) {
    c.owner = getpid();
    std::atexit(CloseAtExit);
  }
  if (LONG r = OpenDatabase(c, st); r != ERROR_SUCCESS) {
    c.Close();
    return r;
  }
  return ERROR_SUCCESS;
}

// Opens the database of the current root unless the connection already is to that very file.
LONG Connect(Connection& c) {
  if (c.inTransaction) return ERROR_SUCCESS;
  const std::filesystem::path path = machine::Root() / "registry.db";
  struct stat st {};
  const bool same = c.db != nullptr && path == c.path && stat(path.c_str(), &st) == 0 &&
                    FileIdentity{st.st_dev, st.st_ino} == c.identity;
  if (same) return ERROR_SUCCESS;
  c.path = path;
  ++c.generation;
  return Reopen(c);
}

// Before a write: a registry opened as it stands for lack of room is opened again, keeping its
// handles, once there is room.
LONG WritableOrWhyNot() {
  Connection& c = TheConnection();
  if (c.noRoom.empty()) return ERROR_SUCCESS;
  if (NoRoomIn(c.path.parent_path()) != 0) return FailWith(ERROR_CANTWRITE, c.noRoom);
  return Reopen(c);
}

LONG CodeFor(int rc, bool writing) {
  switch (rc & 0xFF) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_ERROR:
    case SQLITE_SCHEMA:
    case SQLITE_FORMAT:
      return ERROR_BADDB;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return ERROR_SHARING_VIOLATION;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return ERROR_ACCESS_DENIED;
    case SQLITE_CANTOPEN:
      return ERROR_CANTOPEN;
    case SQLITE_NOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    default:
      return writing ? ERROR_CANTWRITE : ERROR_CANTREAD;
  }
}

}  // namespace

LONG Fail(int rc, bool writing) {
  Connection& c = TheConnection();
  const char* why = c.db != nullptr ? sqlite3_errmsg(c.db) : sqlite3_errstr(rc);
  return Remember(CodeFor(rc, writing), c.path.string() + ": " + why);
}

Session::Session() : lock_(TheConnection().mutex), status_(Connect(TheConnection())) {}

sqlite3* Session::db() const { return TheConnection().db; }
std::uint64_t Session::generation() const { return TheConnection().generation; }
bool Session::InTransaction() const { return TheConnection().inTransaction; }
void Session::SetInTransaction(bool on) { TheConnection().inTransaction = on; }

Scope::Scope(Session& session, bool write) : session_(session), write_(write) {
  status_ = session.status();
  if (status_ != ERROR_SUCCESS || session.InTransaction()) return;
  if (write) status_ = WritableOrWhyNot();
  if (status_ != ERROR_SUCCESS) return;
  status_ = ExecScript(session.db(), write ? "BEGIN IMMEDIATE" : "BEGIN", write);
  own_ = status_ == ERROR_SUCCESS;
}

Scope::~Scope() {
  if (own_) sqlite3_exec(session_.db(), "ROLLBACK", nullptr, nullptr, nullptr);
}

LONG Scope::Finish(LONG result) {
  if (!own_) return result;
  own_ = false;
  if (result != ERROR_SUCCESS) {
    sqlite3_exec(session_.db(), "ROLLBACK", nullptr, nullptr, nullptr);
    return result;
  }
  const LONG r = ExecScript(session_.db(), "COMMIT", write_);
  if (r != ERROR_SUCCESS) sqlite3_exec(session_.db(), "ROLLBACK", nullptr, nullptr, nullptr);
  return r;
}

Statement::Statement(Session& session, const char* sql) {
  auto& cache = TheConnection().statements;
  if (auto it = cache.find(sql); it != cache.end()) {
    stmt_ = it->second;
    return;
  }
  prepareRc_ = sqlite3_prepare_v3(session.db(), sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
  if (prepareRc_ == SQLITE_OK) {
    cache.emplace(sql, stmt_);
  } else {
    stmt_ = nullptr;
  }
}

Statement::~Statement() { Reset(); }

void Statement::Reset() {
  next_ = 1;
  if (stmt_ == nullptr) return;
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

Statement& Statement::Bind(std::int64_t v) {
  if (stmt_ != nullptr) sqlite3_bind_int64(stmt_, next_++, v);
  return *this;
}

Statement& Statement::Bind(std::string_view text) {
  if (stmt_ != nullptr) {
    sqlite3_bind_text(stmt_, next_++, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  return *this;
}

Statement& Statement::BindBlob(std::string_view bytes) {
  if (stmt_ != nullptr) {
    sqlite3_bind_blob(stmt_, next_++, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
  }
  return *this;
}

int Statement::Step() { return stmt_ != nullptr ? sqlite3_step(stmt_) : prepareRc_; }

bool Statement::IsNull(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }

std::int64_t Statement::Int(int col) const { return sqlite3_column_int64(stmt_, col); }

std::string Statement::Text(int col) const {
  const auto* p = sqlite3_column_text(stmt_, col);
  return p != nullptr ? std::string(reinterpret_cast<const char*>(p),
                                    static_cast<size_t>(sqlite3_column_bytes(stmt_, col)))
                      : std::string();
}

std::string Statement::Blob(int col) const {
  const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, col));
  return p != nullptr ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, col)))
                      : std::string();
}

LONG Exec(Session&, Statement& st, bool writing) {
  const int rc = st.Step();
  return rc == SQLITE_DONE || rc == SQLITE_ROW ? ERROR_SUCCESS : Fail(rc, writing);
}

}  // namespace registry::detail

namespace registry {

using detail::Session;

Transaction::Transaction() : status_(ERROR_SUCCESS) {
  detail::TheConnection().mutex.lock();
  Session session;
  status_ = session.status();
  joined_ = session.InTransaction();
  if (status_ != ERROR_SUCCESS || joined_) return;
  status_ = detail::WritableOrWhyNot();
  if (status_ != ERROR_SUCCESS) return;
  status_ = detail::ExecScript(session.db(), "BEGIN IMMEDIATE", true);
  open_ = status_ == ERROR_SUCCESS;
  session.SetInTransaction(open_);
}

Transaction::~Transaction() {
  if (open_) {
    Session session;
    sqlite3_exec(session.db(), "ROLLBACK", nullptr, nullptr, nullptr);
    session.SetInTransaction(false);
  }
  detail::TheConnection().mutex.unlock();
}

LONG Transaction::Commit() {
  if (!open_) return joined_ ? ERROR_SUCCESS : (status_ != ERROR_SUCCESS ? status_ : ERROR_INVALID_HANDLE);
  Session session;
  open_ = false;
  session.SetInTransaction(false);
  LONG r = detail::ExecScript(session.db(), "COMMIT", true);
  if (r != ERROR_SUCCESS) sqlite3_exec(session.db(), "ROLLBACK", nullptr, nullptr, nullptr);
  return r;
}

std::string LastErrorDetail() { return detail::t_detail; }

}  // namespace registry
