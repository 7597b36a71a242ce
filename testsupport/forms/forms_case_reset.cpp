// The form library's part of resetting a test program's state after each case: the application's
// forms and handlers, and the window frames it learnt, go.
#include "forms/forms.h"
#include "testsupport/main/case_isolation.h"

namespace {

const bool registered = testsupport::AddCaseReset([] { Application->ResetState(); });

}  // namespace
