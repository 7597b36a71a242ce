// The message-box peer of the platform: a modal Qt message box.
#include "forms/qt/msgbox_peer.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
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

// A box is centred on its owner's window; on the screen when the owner is not shown (the
// hidden main window, a window not opened yet).
QWidget* ShownOwner(HWND owner) {
  QWidget* widget = WidgetOf(FindControl(owner));
  return widget && widget->isVisible() ? widget : nullptr;
}

int ShowBox(const MessageBoxRequest& request) {
  QMessageBox box(IconOf(request.flags), QString::fromStdString(request.caption),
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
