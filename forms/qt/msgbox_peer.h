// Installs the Qt message box as the platform's message-box display.
#pragma once
#include "platform/user/msgbox.h"

void InstallMessageBoxPeer();
