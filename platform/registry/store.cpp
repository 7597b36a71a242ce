/*
 * Keeps the registry tree as database rows: a key row points to its parent, a value row to its
 * key. Paths are split into names and then followed one level at a time from a starting key, with
 * missing levels created on request. Reads of a single row share one mapping of SQLite results,
 * where a missing row is ERROR_FILE_NOT_FOUND, and some callers replace that code. Enumeration by
 * index remembers its position between calls, so it depends on the session's lock.
 */
#include "platform/registry/store.h"

#include "platform/registry/names.h"

namespace registry::detail {
namespace {

// A query expected to give one row or none: ERROR_FILE_NOT_FOUND when none.
LONG StepRow(Statement& st) {
  const int rc = st.Step();
  if (rc == SQLITE_ROW) return ERROR_SUCCESS;
  return rc == SQLITE_DONE ? ERROR_FILE_NOT_FOUND : Fail(rc, false);
}

// On failure id keeps its old value. WalkKeyPath relies on this: it passes one variable as parent
// and result, and after a miss still needs the parent to create under.
LONG FindSubkey(Session& s, KeyId parent, const std::string& name, KeyId* id) {
  Statement st(s, "SELECT id FROM keys WHERE parent = ? AND name = ?");
  st.Bind(parent).Bind(name);
  const LONG r = StepRow(st);
  if (r == ERROR_SUCCESS) *id = st.Int(0);
  return r;
}

LONG CreateSubkey(Session& s, KeyId parent, const std::string& name, KeyId* id) {
  Statement st(s, "INSERT INTO keys(parent, name) VALUES(?, ?)");
  st.Bind(parent).Bind(name);
  const LONG r = Exec(s, st, true);
  if (r == ERROR_SUCCESS) *id = sqlite3_last_insert_rowid(s.db());
  return r;
}

// Where the last enumeration call of a key stopped, so that the next index continues from there
// instead of counting from the start. Valid only while the database is unchanged, by any process.
class EnumCursor {
 public:
  std::int64_t lastId = 0;
  std::string lastName;

  enum Position { kElsewhere, kSame, kNext };
  // Whether index is the item found last time (asked again, e.g. for its data) or the one after.
  Position Where(Session& s, KeyId key, DWORD index) const {
    // State comes last because it runs a query, which the cheaper comparisons can spare. After
    // index 4, index 4 gives kSame and 5 gives kNext; 3 or 6, another key or a changed state gives
    // kElsewhere.
    if (!valid_ || key != key_ || (index != index_ && index != index_ + 1) || State(s) != state_) return kElsewhere;
    return index == index_ ? kSame : kNext;
  }
  void Remember(Session& s, KeyId key, DWORD index, std::int64_t id, std::string name) {
    valid_ = true;
    key_ = key;
    index_ = index;
    lastId = id;
    lastName = std::move(name);
    state_ = State(s);
  }

 private:
  struct DatabaseState {
    std::uint64_t generation;
    std::int64_t dataVersion;   // moves on with every commit of another connection
    std::int64_t ownChanges;    // moves on with every change made through this one
    bool operator==(const DatabaseState&) const = default;
  };

  static DatabaseState State(Session& s) {
    Statement st(s, "PRAGMA data_version");
    const std::int64_t version = st.Step() == SQLITE_ROW ? st.Int(0) : -1;
    // The change total covers the whole connection, so a write to an unrelated key also ends the
    // continuation.
    return {s.generation(), version, sqlite3_total_changes64(s.db())};
  }

  bool valid_ = false;
  KeyId key_ = 0;
  DWORD index_ = 0;
  DatabaseState state_{};
};

// How many levels below its root key id lies.
LONG KeyDepth(Session& s, KeyId id, size_t* depth) {
  Statement st(s, "SELECT parent FROM keys WHERE id = ?");
  *depth = 0;
  // A damaged store's parents may run in a circle: past the deepest key the walk may stop.
  while (*depth <= kMaxKeyDepth) {
    // One statement serves each level, so it is reset before the next id is bound. A root key has
    // a null parent and ends the walk: a root gives 0, its child 1.
    st.Bind(id);
    if (LONG r = StepRow(st); r != ERROR_SUCCESS) return r;
    if (st.IsNull(0)) return ERROR_SUCCESS;
    id = st.Int(0);
    st.Reset();
    ++*depth;
  }
  // Reached only with depth at kMaxKeyDepth + 1, which CheckNewKeys then refuses as too deep.
  return ERROR_SUCCESS;
}

// Before the first of the keys from names[first] on is made: every name must be one the registry
// takes, and the last key must lie no deeper than kMaxKeyDepth.
LONG CheckNewKeys(Session& s, KeyId from, const std::vector<std::string>& names, size_t first) {
  for (size_t i = first; i < names.size(); ++i) {
    if (KeyNameFault(names[i]) != nullptr) return ERROR_INVALID_PARAMETER;
  }
  size_t depth = 0;
  if (LONG r = KeyDepth(s, from, &depth); r != ERROR_SUCCESS) return r;
  // depth is that of from, not of the first new key's parent, so the whole path is added: from at
  // level 2 with three names puts the last key at level 5, however many of them exist.
  return depth + names.size() > kMaxKeyDepth ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
}

}  // namespace

// A null or empty path gives no names, which WalkKeyPath takes as the starting key itself. Only
// one trailing separator is dropped: with two, the empty last name is an error. After an error
// names may hold the parts already split.
LONG SplitKeyPath(const char* path, std::vector<std::string>* names) {
  names->clear();
  if (path == nullptr || *path == 0) return ERROR_SUCCESS;
  if (*path == '\\') return ERROR_BAD_PATHNAME;
  std::string p(path);
  if (p.back() == '\\') p.pop_back();  // a trailing separator is tolerated
  size_t start = 0;
  while (true) {
    const size_t end = p.find('\\', start);
    std::string name = p.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (name.empty()) return ERROR_BAD_PATHNAME;
    names->push_back(std::move(name));
    if (end == std::string::npos) return ERROR_SUCCESS;
    start = end + 1;
  }
}

LONG KeyAlive(Session& s, KeyId id) {
  Statement st(s, "SELECT 1 FROM keys WHERE id = ?");
  st.Bind(id);
  const LONG r = StepRow(st);
  return r == ERROR_FILE_NOT_FOUND ? ERROR_KEY_DELETED : r;
}

LONG WalkKeyPath(Session& s, KeyId from, const std::vector<std::string>& names, bool create,
                 KeyId* id, bool* created) {
  *id = from;
  if (created != nullptr) *created = false;
  for (size_t i = 0; i < names.size(); ++i) {
    LONG r = FindSubkey(s, *id, names[i], id);
    if (r == ERROR_FILE_NOT_FOUND && create) {
      // All remaining names are checked here, so a bad one further down is found before the first
      // missing key is inserted.
      r = CheckNewKeys(s, from, names, i);
      if (r == ERROR_SUCCESS) r = CreateSubkey(s, *id, names[i], id);
      if (created != nullptr) *created = true;
    }
    if (r != ERROR_SUCCESS) return r;
  }
  return ERROR_SUCCESS;
}

LONG HasSubkeys(Session& s, KeyId id, bool* has) {
  Statement st(s, "SELECT 1 FROM keys WHERE parent = ? LIMIT 1");
  st.Bind(id);
  const LONG r = StepRow(st);
  *has = r == ERROR_SUCCESS;
  return r == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : r;
}

LONG DeleteKeyRow(Session& s, KeyId id) {
  if (LONG r = DeleteKeyContents(s, id); r != ERROR_SUCCESS) return r;
  Statement st(s, "DELETE FROM keys WHERE id = ?");
  st.Bind(id);
  return Exec(s, st, true);
}

LONG DeleteKeyContents(Session& s, KeyId id) {
  // Deepest keys first: each deletion then cascades to its own values only, so that no tree is
  // too deep for the database's limit on nested cascades.
  Statement below(s,
                  "WITH RECURSIVE below(id, depth) AS ("
                  " SELECT id, 1 FROM keys WHERE parent = ?"
                  " UNION ALL SELECT keys.id, below.depth + 1 FROM keys JOIN below ON keys.parent = below.id)"
                  " SELECT id FROM below ORDER BY depth DESC");
  below.Bind(id);
  // The ids are collected before the first delete, so the recursive query has finished when the
  // rows it reads start to go.
  std::vector<KeyId> ids;
  int rc = SQLITE_ROW;
  while ((rc = below.Step()) == SQLITE_ROW) ids.push_back(below.Int(0));
  if (rc != SQLITE_DONE) return Fail(rc, false);
  Statement key(s, "DELETE FROM keys WHERE id = ?");
  for (KeyId k : ids) {
    key.Bind(k);
    if (LONG r = Exec(s, key, true); r != ERROR_SUCCESS) return r;
    key.Reset();
  }
  // The key's own row stays, so no cascade reaches its values and they need a delete of their own.
  Statement values(s, "DELETE FROM vals WHERE key = ?");
  values.Bind(id);
  return Exec(s, values, true);
}

LONG NthSubkey(Session& s, KeyId id, DWORD index, std::string* name) {
  static EnumCursor cursor;  // guarded by the session's lock
  const auto where = cursor.Where(s, id, index);
  Statement offset(s, "SELECT name FROM keys WHERE parent = ? ORDER BY name LIMIT 1 OFFSET ?");
  Statement same(s, "SELECT name FROM keys WHERE parent = ? AND name >= ? ORDER BY name LIMIT 1");
  Statement after(s, "SELECT name FROM keys WHERE parent = ? AND name > ? ORDER BY name LIMIT 1");
  // Without a known position OFFSET has to step over index rows; otherwise the search starts at
  // the remembered name. After "B" at index 1, index 2 asks for the first name > "B".
  Statement& st = where == EnumCursor::kElsewhere ? offset : where == EnumCursor::kSame ? same : after;
  if (where == EnumCursor::kElsewhere) {
    st.Bind(id).Bind(static_cast<std::int64_t>(index));
  } else {
    st.Bind(id).Bind(cursor.lastName);
  }
  const LONG r = StepRow(st);
  if (r == ERROR_SUCCESS) {
    *name = st.Text(0);
    // Only a hit moves the position, so asking past the end leaves it at the last item. Order is
    // by name here, so the id is just 0.
    cursor.Remember(s, id, index, 0, *name);
  }
  return r == ERROR_FILE_NOT_FOUND ? ERROR_NO_MORE_ITEMS : r;
}

LONG ListSubkeys(Session& s, KeyId id, std::vector<SubkeyRow>* rows) {
  Statement st(s, "SELECT id, name FROM keys WHERE parent = ? ORDER BY name");
  st.Bind(id);
  rows->clear();
  int rc = SQLITE_ROW;
  while ((rc = st.Step()) == SQLITE_ROW) rows->push_back({st.Int(0), st.Text(1)});
  return rc == SQLITE_DONE ? ERROR_SUCCESS : Fail(rc, false);
}

LONG FindValue(Session& s, KeyId key, const std::string& name, ValueRow* row) {
  Statement st(s, "SELECT name, type, data FROM vals WHERE key = ? AND name = ?");
  st.Bind(key).Bind(name);
  const LONG r = StepRow(st);
  if (r == ERROR_SUCCESS) *row = {st.Text(0), static_cast<DWORD>(st.Int(1)), st.Blob(2)};
  return r;
}

LONG PutValue(Session& s, KeyId key, const std::string& name, DWORD type, const std::string& data) {
  if (ValueNameFault(name) != nullptr) return ERROR_INVALID_PARAMETER;
  // Updating only type and data keeps the row's id, which is what orders values by creation.
  // Deleting and inserting again could move the value in that order.
  Statement st(s,
               "INSERT INTO vals(key, name, type, data) VALUES(?, ?, ?, ?)"
               " ON CONFLICT(key, name) DO UPDATE SET type = excluded.type, data = excluded.data");
  st.Bind(key).Bind(name).Bind(static_cast<std::int64_t>(type)).BindBlob(data);
  return Exec(s, st, true);
}

LONG RemoveValue(Session& s, KeyId key, const std::string& name) {
  Statement st(s, "DELETE FROM vals WHERE key = ? AND name = ?");
  st.Bind(key).Bind(name);
  if (LONG r = Exec(s, st, true); r != ERROR_SUCCESS) return r;
  // A delete that matches no row still succeeds in SQLite, so the row count tells whether the
  // value existed.
  return sqlite3_changes(s.db()) > 0 ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

LONG NthValue(Session& s, KeyId key, DWORD index, ValueRow* row) {
  static EnumCursor cursor;  // guarded by the session's lock
  const auto where = cursor.Where(s, key, index);
  Statement offset(s, "SELECT name, type, data, id FROM vals WHERE key = ? ORDER BY id LIMIT 1 OFFSET ?");
  Statement from(s, "SELECT name, type, data, id FROM vals WHERE key = ? AND id >= ? ORDER BY id LIMIT 1");
  Statement& st = where == EnumCursor::kElsewhere ? offset : from;
  if (where == EnumCursor::kElsewhere) {
    st.Bind(key).Bind(static_cast<std::int64_t>(index));
  } else {
    // Ids may have gaps after deletions, so the query takes the first id from a bound: with ids 3
    // and 7, the step after 3 asks for id >= 4 and finds 7.
    st.Bind(key).Bind(cursor.lastId + (where == EnumCursor::kNext ? 1 : 0));
  }
  const LONG r = StepRow(st);
  if (r == ERROR_SUCCESS) {
    *row = {st.Text(0), static_cast<DWORD>(st.Int(1)), st.Blob(2)};
    cursor.Remember(s, key, index, st.Int(3), {});
  }
  return r == ERROR_FILE_NOT_FOUND ? ERROR_NO_MORE_ITEMS : r;
}

LONG ListValues(Session& s, KeyId key, std::vector<ValueRow>* rows) {
  Statement st(s, "SELECT name, type, data FROM vals WHERE key = ? ORDER BY id");
  st.Bind(key);
  rows->clear();
  int rc = SQLITE_ROW;
  while ((rc = st.Step()) == SQLITE_ROW) rows->push_back({st.Text(0), static_cast<DWORD>(st.Int(1)), st.Blob(2)});
  return rc == SQLITE_DONE ? ERROR_SUCCESS : Fail(rc, false);
}

LONG QueryKeyInfo(Session& s, KeyId key, KeyInfo* info) {
  // The cast to BLOB makes length count bytes, not characters: "é" in UTF-8 counts as 2. max over
  // no rows is NULL, hence coalesce; an aggregate still gives one row, so a key without subkeys
  // yields zeros, not an error.
  Statement keys(s, "SELECT count(*), coalesce(max(length(CAST(name AS BLOB))), 0) FROM keys WHERE parent = ?");
  keys.Bind(key);
  if (LONG r = StepRow(keys); r != ERROR_SUCCESS) return r;
  info->subKeys = static_cast<DWORD>(keys.Int(0));
  info->maxSubKeyLen = static_cast<DWORD>(keys.Int(1));
  Statement vals(s,
                 "SELECT count(*), coalesce(max(length(CAST(name AS BLOB))), 0), coalesce(max(length(data)), 0)"
                 " FROM vals WHERE key = ?");
  vals.Bind(key);
  if (LONG r = StepRow(vals); r != ERROR_SUCCESS) return r;
  info->values = static_cast<DWORD>(vals.Int(0));
  info->maxValueNameLen = static_cast<DWORD>(vals.Int(1));
  info->maxValueLen = static_cast<DWORD>(vals.Int(2));
  return ERROR_SUCCESS;
}

}  // namespace registry::detail
