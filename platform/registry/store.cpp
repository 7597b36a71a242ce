#include "platform/registry/store.h"

namespace registry::detail {
namespace {

// A query expected to give one row or none: ERROR_FILE_NOT_FOUND when none.
LONG StepRow(Statement& st) {
  const int rc = st.Step();
  if (rc == SQLITE_ROW) return ERROR_SUCCESS;
  return rc == SQLITE_DONE ? ERROR_FILE_NOT_FOUND : Fail(rc, false);
}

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

}  // namespace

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
  for (const auto& name : names) {
    LONG r = FindSubkey(s, *id, name, id);
    if (r == ERROR_FILE_NOT_FOUND && create) {
      r = CreateSubkey(s, *id, name, id);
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
  Statement st(s, "DELETE FROM keys WHERE id = ?");
  st.Bind(id);
  return Exec(s, st, true);
}

LONG DeleteKeyContents(Session& s, KeyId id) {
  Statement subkeys(s, "DELETE FROM keys WHERE parent = ?");
  subkeys.Bind(id);
  if (LONG r = Exec(s, subkeys, true); r != ERROR_SUCCESS) return r;
  Statement values(s, "DELETE FROM vals WHERE key = ?");
  values.Bind(id);
  return Exec(s, values, true);
}

LONG NthSubkey(Session& s, KeyId id, DWORD index, std::string* name) {
  Statement st(s, "SELECT name FROM keys WHERE parent = ? ORDER BY name LIMIT 1 OFFSET ?");
  st.Bind(id).Bind(static_cast<std::int64_t>(index));
  const LONG r = StepRow(st);
  if (r == ERROR_SUCCESS) *name = st.Text(0);
  return r == ERROR_FILE_NOT_FOUND ? ERROR_NO_MORE_ITEMS : r;
}

LONG FindValue(Session& s, KeyId key, const std::string& name, ValueRow* row) {
  Statement st(s, "SELECT name, type, data FROM vals WHERE key = ? AND name = ?");
  st.Bind(key).Bind(name);
  const LONG r = StepRow(st);
  if (r == ERROR_SUCCESS) *row = {st.Text(0), static_cast<DWORD>(st.Int(1)), st.Blob(2)};
  return r;
}

LONG PutValue(Session& s, KeyId key, const std::string& name, DWORD type, const std::string& data) {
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
  return sqlite3_changes(s.db()) > 0 ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

LONG NthValue(Session& s, KeyId key, DWORD index, ValueRow* row) {
  Statement st(s, "SELECT name, type, data FROM vals WHERE key = ? ORDER BY id LIMIT 1 OFFSET ?");
  st.Bind(key).Bind(static_cast<std::int64_t>(index));
  const LONG r = StepRow(st);
  if (r == ERROR_SUCCESS) *row = {st.Text(0), static_cast<DWORD>(st.Int(1)), st.Blob(2)};
  return r == ERROR_FILE_NOT_FOUND ? ERROR_NO_MORE_ITEMS : r;
}

LONG QueryKeyInfo(Session& s, KeyId key, KeyInfo* info) {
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
