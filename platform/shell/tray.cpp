/*
 * Passes tray icon requests to the installed peer and turns the peer's mouse reports into posted
 * window messages. Shell_NotifyIconA records an icon's callback message under its window and id
 * once the peer has accepted it, and TrayIconMouse looks that up later. One mutex guards the peer,
 * icon names and callbacks; it is not held while the peer or PostMessageA runs, so a peer may call
 * back into these functions without deadlock.
 */
#include <map>
#include <mutex>
#include <vector>

#include "platform/shell/shell.h"
#include "platform/user/user.h"

namespace {

std::mutex g_mutex;
TrayPeer* g_peer = nullptr;
std::vector<std::string> g_icons;  // HICON n is g_icons[n - 1]
// Callback message of each registered icon, by (window, id).
std::map<std::pair<HWND, UINT>, UINT> g_callbacks;

}  // namespace

HICON LoadIconA(const std::string& resourceName) {
  std::lock_guard lock(g_mutex);
  for (size_t i = 0; i < g_icons.size(); ++i) {
    // A name already listed gives its old handle again; entries are never removed, so handles stay
    // valid.
    if (g_icons[i] == resourceName) return static_cast<HICON>(i + 1);
  }
  g_icons.push_back(resourceName);
  return static_cast<HICON>(g_icons.size());
}

std::string IconName(HICON icon) {
  std::lock_guard lock(g_mutex);
  if (icon < 1 || static_cast<size_t>(icon) > g_icons.size()) return {};
  return g_icons[static_cast<size_t>(icon) - 1];
}

TrayPeer* SetTrayPeer(TrayPeer* peer) {
  std::lock_guard lock(g_mutex);
  std::swap(g_peer, peer);
  return peer;
}

BOOL Shell_NotifyIconA(DWORD message, const NOTIFYICONDATAA* data) {
  if (data == nullptr || data->cbSize < sizeof(NOTIFYICONDATAA)) return 0;
  TrayPeer* peer;
  {
    std::lock_guard lock(g_mutex);
    peer = g_peer;
  }
  if (peer == nullptr) return 0;
  const auto key = std::make_pair(data->hWnd, data->uID);
  switch (message) {
    case NIM_ADD:
      if (!peer->Add(*data)) return 0;
      break;
    case NIM_MODIFY:
      if (!peer->Modify(*data)) return 0;
      break;
    case NIM_DELETE: {
      const bool ok = peer->Delete(*data);
      std::lock_guard lock(g_mutex);
      // The callback is forgotten even when the peer reports failure.
      g_callbacks.erase(key);
      return ok ? 1 : 0;
    }
    default:
      return 0;
  }
  // A modify without NIF_MESSAGE keeps the callback recorded earlier.
  if (data->uFlags & NIF_MESSAGE) {
    std::lock_guard lock(g_mutex);
    g_callbacks[key] = data->uCallbackMessage;
  }
  return 1;
}

void TrayIconMouse(HWND hwnd, UINT id, UINT mouseMessage) {
  UINT callback;
  {
    std::lock_guard lock(g_mutex);
    auto it = g_callbacks.find({hwnd, id});
    if (it == g_callbacks.end()) return;
    callback = it->second;
  }
  PostMessageA(hwnd, callback, id, static_cast<LPARAM>(mouseMessage));
}
