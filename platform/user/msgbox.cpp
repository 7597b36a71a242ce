#include "platform/user/msgbox.h"

#include <cstdio>
#include <mutex>

namespace {
std::mutex g_mutex;
MessageBoxPeer g_peer;
}  // namespace

int DefaultAnswer(UINT flags) {
  const bool second = (flags & MB_DEFMASK) == MB_DEFBUTTON2;
  switch (flags & MB_TYPEMASK) {
    case MB_YESNO: return second ? IDNO : IDYES;
    case MB_OKCANCEL: return second ? IDCANCEL : IDOK;
    default: return IDOK;
  }
}

int MessageBoxA(HWND owner, const std::string& text, const std::string& caption, UINT flags) {
  MessageBoxPeer peer;
  {
    std::lock_guard lock(g_mutex);
    peer = g_peer;
  }
  if (peer) return peer(MessageBoxRequest{owner, text, caption, flags});
  std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
  return DefaultAnswer(flags);
}

MessageBoxPeer SetMessageBoxPeer(MessageBoxPeer peer) {
  std::lock_guard lock(g_mutex);
  std::swap(g_peer, peer);
  return peer;
}
