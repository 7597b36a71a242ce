/*
 * Raises EAbort, which ends an operation without a message.
 */
#include "forms/sysutils.h"

void Abort() { throw EAbort(); }
