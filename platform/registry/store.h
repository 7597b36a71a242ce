// The registry's keys and values as rows of registry.db. Every function runs inside the caller's
// Scope and returns ERROR_SUCCESS or a registry error.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/registry/database.h"
#include "platform/registry/registry.h"

namespace registry::detail {

using KeyId = std::int64_t;

// Splits a key path at '\': ERROR_BAD_PATHNAME for a leading '\' or an empty name inside.
LONG SplitKeyPath(const char* path, std::vector<std::string>* names);

// ERROR_KEY_DELETED once the key is gone, whoever deleted it.
LONG KeyAlive(Session& s, KeyId id);
// Follows names from key `from`; with create, makes the missing keys (created says whether any).
LONG WalkKeyPath(Session& s, KeyId from, const std::vector<std::string>& names, bool create,
                 KeyId* id, bool* created);
LONG HasSubkeys(Session& s, KeyId id, bool* has);
// Removes the key and, through the cascade, everything below it.
LONG DeleteKeyRow(Session& s, KeyId id);
LONG DeleteKeyContents(Session& s, KeyId id);
// The index-th subkey by name. Asked for index after index, each is found from the one before.
LONG NthSubkey(Session& s, KeyId id, DWORD index, std::string* name);

struct SubkeyRow {
  KeyId id = 0;
  std::string name;
};
// Every subkey of id by name, in one pass.
LONG ListSubkeys(Session& s, KeyId id, std::vector<SubkeyRow>* rows);

struct ValueRow {
  std::string name;
  DWORD type = REG_NONE;
  std::string data;
};

LONG FindValue(Session& s, KeyId key, const std::string& name, ValueRow* row);
// Keeps the value's place in the creation order and the case of its name when it exists.
LONG PutValue(Session& s, KeyId key, const std::string& name, DWORD type, const std::string& data);
LONG RemoveValue(Session& s, KeyId key, const std::string& name);
// The index-th value in creation order. Asked for index after index, each is found from the one before.
LONG NthValue(Session& s, KeyId key, DWORD index, ValueRow* row);
// Every value of key in creation order, in one pass.
LONG ListValues(Session& s, KeyId key, std::vector<ValueRow>* rows);

struct KeyInfo {
  DWORD subKeys = 0;
  DWORD maxSubKeyLen = 0;
  DWORD values = 0;
  DWORD maxValueNameLen = 0;
  DWORD maxValueLen = 0;
};
LONG QueryKeyInfo(Session& s, KeyId key, KeyInfo* info);

}  // namespace registry::detail
