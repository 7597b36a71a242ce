// The notification area of the platform, over Qt's system tray icon.
#pragma once
#include "platform/shell/shell.h"

// Installs the tray peer (once) and returns it.
TrayPeer* InstallTrayPeer();
