/*
 * Gets a message box answered by an installed callback, or by its default button when there is
 * none, and lets the end of the session override the result. The two callback slots share one
 * mutex, held only while they are copied or swapped, so neither callback runs under it.
 */
#include "platform/user/msgbox.h"

#include <cstdio>
#include <mutex>

#include "platform/user/session.h"

namespace {
std::mutex g_mutex;
MessageBoxPeer g_peer;
MessageBoxCloser g_closer;
}  // namespace

int DefaultAnswer(UINT flags) {
  const bool second = (flags & MB_DEFMASK) == MB_DEFBUTTON2;
  switch (flags & MB_TYPEMASK) {
    case MB_YESNO: return second ? IDNO : IDYES;
    case MB_OKCANCEL: return second ? IDCANCEL : IDOK;
    default: return IDOK;
  }
}

int CancelAnswer(UINT flags) {
  switch (flags & MB_TYPEMASK) {
    case MB_YESNO: return IDNO;
    case MB_OKCANCEL: return IDCANCEL;
    default: return IDOK;
  }
}

int MessageBoxA(HWND owner, const std::string& text, const std::string& caption, UINT flags) {
  if (SessionEnded()) return CancelAnswer(flags);
  MessageBoxPeer peer;
  {
    std::lock_guard lock(g_mutex);
    peer = g_peer;
  }
  int answer;
  if (peer) {
    answer = peer(MessageBoxRequest{owner, text, caption, flags});
  } else {
    std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
    answer = DefaultAnswer(flags);
  }
  // The session may have ended while the peer was showing the box: a yes/no box then gives IDNO
  // even if the peer returned IDYES.
  return SessionEnded() ? CancelAnswer(flags) : answer;
}

MessageBoxCloser SetMessageBoxCloser(MessageBoxCloser closer) {
  std::lock_guard lock(g_mutex);
  std::swap(g_closer, closer);
  return closer;
}

void CloseMessageBoxes() {
  MessageBoxCloser closer;
  {
    std::lock_guard lock(g_mutex);
    closer = g_closer;
  }
  if (closer) closer();
}

MessageBoxPeer SetMessageBoxPeer(MessageBoxPeer peer) {
  std::lock_guard lock(g_mutex);
  std::swap(g_peer, peer);
  return peer;
}
