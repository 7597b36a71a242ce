// Open key handles of this process: which key of which database, with which access rights.
#pragma once
#include "platform/registry/store.h"

namespace registry::detail {

// The key a handle stands for, checked for the rights asked and for still being there.
LONG ResolveKey(Session& s, HKEY key, REGSAM needed, KeyId* id);
HKEY NewHandle(Session& s, KeyId id, REGSAM sam);
LONG CloseHandle(HKEY key);
bool IsRootKey(KeyId id);

}  // namespace registry::detail
