// The message-box peer of the platform: a modal Qt message box.
#include "forms/qt/msgbox_peer.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <vector>

#include "forms/forms.h"
#include "forms/qt/qt_peer.h"

namespace {

// The boxes open now, the innermost last.
std::vector<QPointer<QMessageBox>>& OpenBoxes() {
  static std::vector<QPointer<QMessageBox>> boxes;
  return boxes;
}

void CloseOpenBoxes() {
  for (const QPointer<QMessageBox>& box : OpenBoxes()) {
    if (box) box->done(QDialog::Rejected);
  }
}

QMessageBox::Icon IconOf(UINT flags) {
  switch (flags & MB_ICONMASK) {
    case MB_ICONSTOP: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

QMargins FrameOf(const QWidget* window) {
  const QRect frame = window->frameGeometry();
  const QRect client = window->geometry();
  return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
          frame.bottom() - client.bottom()};
}

// The frame the window manager draws around this program's windows: the owner's, else one read
// off another shown window; none while nothing shows (a box is then centred on the screen, far
// from its edges).
QMargins KnownFrame(const QWidget* owner) {
  if (owner) return FrameOf(owner->window());
  for (const QWidget* window : QApplication::topLevelWidgets()) {
    const Qt::WindowType type = window->windowType();
    if (window->isVisible() && (type == Qt::Window || type == Qt::Dialog)) return FrameOf(window);
  }
  return {};
}

// A box with its frame wholly on the work area: centred on an owner near the screen's edge, the
// toolkit would put its title bar off the top.
class OnScreenBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;

 protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);  // gives the box its final size
    const QMargins frame = KnownFrame(parentWidget());
    const QRect area = screen()->availableGeometry();
    QRect outer = geometry().marginsAdded(frame);
    outer.moveLeft(std::clamp(outer.left(), area.left(), std::max(area.left(), area.right() - outer.width() + 1)));
    outer.moveTop(std::clamp(outer.top(), area.top(), std::max(area.top(), area.bottom() - outer.height() + 1)));
    // Not yet mapped: the window manager takes the place as the client's, frame excluded.
    setGeometry(outer.marginsRemoved(frame));
  }
};

// A box is centred on its owner's window; on the screen when the owner is not shown (the
// hidden main window, a window not opened yet).
QWidget* ShownOwner(HWND owner) {
  QWidget* widget = WidgetOf(FindControl(owner));
  return widget && widget->isVisible() ? widget : nullptr;
}

int ShowBox(const MessageBoxRequest& request) {
  OnScreenBox box(IconOf(request.flags), QString::fromStdString(request.caption),
                  QString::fromStdString(request.text), QMessageBox::NoButton,
                  ShownOwner(request.owner));
  box.setWindowModality(Qt::ApplicationModal);
  QList<QPushButton*> buttons;
  switch (request.flags & MB_TYPEMASK) {
    case MB_YESNO:
      buttons = {box.addButton(QMessageBox::Yes), box.addButton(QMessageBox::No)};
      break;
    case MB_OKCANCEL:
      buttons = {box.addButton(QMessageBox::Ok), box.addButton(QMessageBox::Cancel)};
      box.setEscapeButton(buttons[1]);
      break;
    default:
      buttons = {box.addButton(QMessageBox::Ok)};
      box.setEscapeButton(buttons[0]);
      break;
  }
  const bool second = (request.flags & MB_DEFMASK) == MB_DEFBUTTON2 && buttons.size() > 1;
  box.setDefaultButton(buttons[second ? 1 : 0]);
  OpenBoxes().push_back(&box);
  box.exec();
  OpenBoxes().pop_back();
  switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    case QMessageBox::Cancel: return IDCANCEL;
    case QMessageBox::Ok: return IDOK;
    default: return DefaultAnswer(request.flags);
  }
}

}  // namespace

void InstallMessageBoxPeer() {
  SetMessageBoxPeer(ShowBox);
  SetMessageBoxCloser(CloseOpenBoxes);
}
