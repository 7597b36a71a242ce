// Message boxes: the display is a peer installed by the form library; tests install a recorder.
#pragma once
#include <functional>
#include <string>

#include "platform/wintypes.h"

inline constexpr UINT MB_OK = 0x00000000;
inline constexpr UINT MB_OKCANCEL = 0x00000001;
inline constexpr UINT MB_YESNO = 0x00000004;
inline constexpr UINT MB_ICONHAND = 0x00000010;
inline constexpr UINT MB_ICONSTOP = MB_ICONHAND;
inline constexpr UINT MB_ICONERROR = MB_ICONHAND;
inline constexpr UINT MB_ICONQUESTION = 0x00000020;
inline constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
inline constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
inline constexpr UINT MB_ICONASTERISK = 0x00000040;
inline constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
inline constexpr UINT MB_DEFBUTTON1 = 0x00000000;
inline constexpr UINT MB_DEFBUTTON2 = 0x00000100;
inline constexpr UINT MB_APPLMODAL = 0x00000000;
inline constexpr UINT MB_SYSTEMMODAL = 0x00001000;
inline constexpr UINT MB_TYPEMASK = 0x0000000F;
inline constexpr UINT MB_ICONMASK = 0x000000F0;
inline constexpr UINT MB_DEFMASK = 0x00000F00;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

struct MessageBoxRequest {
  HWND owner = 0;
  std::string text;
  std::string caption;
  UINT flags = 0;
};

using MessageBoxPeer = std::function<int(const MessageBoxRequest&)>;
// Closes the peer's open boxes without a choice.
using MessageBoxCloser = std::function<void()>;

// Shows a modal message box and returns the answer (IDOK, IDYES, ...). After the end of the
// session the answer is CancelAnswer, the box closed or never shown.
int MessageBoxA(HWND owner, const std::string& text, const std::string& caption, UINT flags);
// Installs the display; returns the previous one. Without a peer, the box is written to standard
// error and answered with its default button.
MessageBoxPeer SetMessageBoxPeer(MessageBoxPeer peer);
MessageBoxCloser SetMessageBoxCloser(MessageBoxCloser closer);
// Closes every open box of this process; MessageBoxA then returns CancelAnswer.
void CloseMessageBoxes();
// The answer a box with these flags gets from its default button.
int DefaultAnswer(UINT flags);
// The answer of a box closed without a choice: Cancel, No for a yes/no box, OK for an OK box.
int CancelAnswer(UINT flags);
