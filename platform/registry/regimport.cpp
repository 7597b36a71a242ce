// REGEDIT4 import: the whole text is read first, then applied in one transaction.
#include <vector>

#include "platform/registry/regfile.h"
#include "platform/registry/regparse.h"

namespace registry {
namespace {

using detail::RegOperation;

// Carries out one operation through the public calls, whose scopes join the transaction ImportText
// holds open. Deleting a key or value that is not there counts as done.
LONG Apply(const RegOperation& op) {
  if (op.kind == RegOperation::kDeleteKey) {
    const LONG r = RegDeleteTreeA(op.root, op.subKey.c_str());
    return r == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : r;
  }
  HKEY key = 0;
  // Runs for a value deletion too, so "name"=- under a missing key creates that key.
  LONG r = RegCreateKeyExA(op.root, op.subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                           KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (r != ERROR_SUCCESS) return r;
  if (op.kind == RegOperation::kSetValue) {
    r = RegSetValueExA(key, op.name.c_str(), 0, op.type, reinterpret_cast<const BYTE*>(op.data.data()),
                       static_cast<DWORD>(op.data.size()));
  } else if (op.kind == RegOperation::kDeleteValue) {
    r = RegDeleteValueA(key, op.name.c_str());
    if (r == ERROR_FILE_NOT_FOUND) r = ERROR_SUCCESS;
  }
  RegCloseKey(key);
  return r;
}

}  // namespace

LONG ImportText(const std::string& text, ImportError* error) {
  *error = {};
  std::vector<RegOperation> ops;
  // Parsing comes before the transaction, so text with a syntax error never takes the write lock.
  if (!detail::ParseRegText(text, &ops, error)) return ERROR_INVALID_PARAMETER;
  Transaction transaction;
  if (transaction.status() != ERROR_SUCCESS) return transaction.status();
  for (const auto& op : ops) {
    if (LONG r = Apply(op); r != ERROR_SUCCESS) {
      *error = {op.line, DescribeError(r)};
      // Returning without Commit lets the transaction's destructor roll back the operations
      // already applied.
      return r;
    }
  }
  return transaction.Commit();
}

}  // namespace registry
