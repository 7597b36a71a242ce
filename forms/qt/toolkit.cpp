// The Qt application object and how the platform's message queue joins Qt's event loop.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QSocketNotifier>

#include "forms/dispatch.h"
#include "forms/display.h"
#include "forms/forms.h"
#include "forms/qt/accessible_objects.h"
#include "forms/qt/classic_style.h"
#include "forms/qt/msgbox_peer.h"
#include "forms/qt/qt_peer.h"
#include "forms/qt/tray_peer.h"
#include "forms/qt_bridge.h"
#include "platform/user/user.h"

namespace {

// The design fonts and their metric twins.
void SubstituteFonts() {
  QFont::insertSubstitution("MS Sans Serif", "Liberation Sans");
  QFont::insertSubstitution("Arial", "Liberation Sans");
  QFont::insertSubstitution("Times New Roman", "Liberation Serif");
  QFont::insertSubstitution("Courier New", "Liberation Mono");
}

// The classic grey desktop scheme.
QPalette ClassicPalette() {
  QPalette p;
  p.setColor(QPalette::Window, ToQColor(clBtnFace));
  p.setColor(QPalette::WindowText, ToQColor(clWindowText));
  p.setColor(QPalette::Base, ToQColor(clWindow));
  p.setColor(QPalette::AlternateBase, ToQColor(clBtnFace));
  p.setColor(QPalette::Text, ToQColor(clWindowText));
  p.setColor(QPalette::Button, ToQColor(clBtnFace));
  p.setColor(QPalette::ButtonText, ToQColor(clBtnText));
  p.setColor(QPalette::Light, ToQColor(clBtnHighlight));
  p.setColor(QPalette::Midlight, ToQColor(cl3DLight));
  p.setColor(QPalette::Mid, ToQColor(clBtnShadow));
  p.setColor(QPalette::Dark, ToQColor(clBtnShadow));
  p.setColor(QPalette::Shadow, ToQColor(cl3DDkShadow));
  p.setColor(QPalette::Highlight, ToQColor(clHighlight));
  p.setColor(QPalette::HighlightedText, ToQColor(clHighlightText));
  p.setColor(QPalette::ToolTipBase, ToQColor(clInfoBk));
  p.setColor(QPalette::ToolTipText, ToQColor(clInfoText));
  p.setColor(QPalette::Disabled, QPalette::WindowText, ToQColor(clGrayText));
  p.setColor(QPalette::Disabled, QPalette::Text, ToQColor(clGrayText));
  p.setColor(QPalette::Disabled, QPalette::ButtonText, ToQColor(clGrayText));
  return p;
}

}  // namespace

namespace qt_bridge {

bool StartToolkit() {
  if (QCoreApplication::instance()) return false;
  static int argc = 1;
  static char name[] = "tarn";
  static char* argv[] = {name, nullptr};
  // The meters repaint a few small rectangles many times a second: sent over the display's socket
  // they cost less than a shared-memory image, whose every flush waits for a reply from the server.
  if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) qputenv("QT_XCB_NO_MITSHM", "1");
  // The application object lives until the process ends.
  auto* app = new QApplication(argc, argv);
  ReleaseDisplayProbe();
  accessible::Install();
  QApplication::setStyle(CreateClassicStyle());
  QApplication::setPalette(ClassicPalette());
  SubstituteFonts();
  QFont font("MS Sans Serif");
  font.setPixelSize(11);
  QApplication::setFont(font);
  QApplication::setQuitOnLastWindowClosed(false);
  auto* notifier = new QSocketNotifier(MessageQueueWakeFd(), QSocketNotifier::Read, app);
  // The platform messages queued while Qt waits, also in Qt's own modal loops.
  QObject::connect(notifier, &QSocketNotifier::activated, [] {
    while (DispatchQueuedMessage()) {
    }
  });
  // Repaints that waited for a message handler that runs a loop of its own.
  QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                   [] { FlushRepaints(); });
  QObject::connect(app, &QGuiApplication::applicationStateChanged, [](Qt::ApplicationState state) {
    Application->PeerActiveChanged(state == Qt::ApplicationActive);
  });
  InstallMessageBoxPeer();
  InstallTrayPeer();
  return true;
}

void ProcessToolkitEvents(bool wait) {
  QCoreApplication::processEvents(wait ? QEventLoop::WaitForMoreEvents : QEventLoop::AllEvents);
}

TPoint TextExtent(const TFont& font, const std::string& text) {
  const QFontMetrics metrics(ToQFont(font));
  const QSize size = metrics.size(Qt::TextShowMnemonic, ToQText(text));
  return {size.width(), size.height()};
}

TRect ScreenRect() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return {0, 0, 1024, 768};
  const QRect r = screen->geometry();
  return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

TRect WorkArea() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return ScreenRect();
  const QRect r = screen->availableGeometry();
  return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

void SetOverrideCursor(TCursor cursor) {
  while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  if (cursor != crDefault) QApplication::setOverrideCursor(QCursor(ToQCursor(cursor)));
}

}  // namespace qt_bridge
