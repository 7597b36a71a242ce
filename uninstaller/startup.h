// The program's start and end around the progress window: the question, the driver module that
// goes first, and the restart.
#pragma once
#include "uninstaller/glob.h"

// Asks whether to remove everything; true only for Yes.
bool ConfirmRemoval(const TBuildValues& build);

// Deletes the 16-bit driver module. A module still loaded by a running program cannot be deleted:
// then the in-use message is shown and false returned, with nothing changed.
bool DeleteDriverModule(const TBuildValues& build);

// Restarts at once; running programs are not asked.
void RestartWindows();
