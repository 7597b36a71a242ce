// The window of a form: frame, title, icon, state, size limits, stay-on-top, modality, the
// keys Enter, Escape, Alt+Space and Tab, and the form's own system menu.
#include <malloc.h>

#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QShortcut>
#include <QTimer>
#include <QWindow>

#include "forms/forms.h"
#include "forms/guard.h"
#include "forms/qt/icons.h"
#include "forms/qt/qt_peer.h"
#include "forms/qt/tab_order.h"
#include "forms/qt_bridge.h"
#include "forms/stdctrls.h"
#include "forms/sysmenu_internal.h"
#include "forms/winpos.h"
#include "platform/user/user.h"

namespace {

class FormPeer;

class FormWidget : public QWidget {
 public:
  FormWidget(TForm* form, FormPeer* peer) : form_(form), peer_(peer) {}
  TForm* Form() const { return form_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  bool focusNextPrevChild(bool next) override {
    return MoveFocusInReadingOrder(this, next) || QWidget::focusNextPrevChild(next);
  }

 private:
  TForm* form_;
  FormPeer* peer_;
};

Qt::WindowFlags FlagsOf(const TForm* form) {
  Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  const bool dialog = form->BorderStyle() == bsDialog;
  const bool sizeable = form->BorderStyle() == bsSizeable || form->BorderStyle() == bsSizeToolWin;
  if (form->BorderStyle() == bsNone) flags = Qt::Window | Qt::FramelessWindowHint;
  if (form->BorderStyle() == bsToolWindow || form->BorderStyle() == bsSizeToolWin) flags |= Qt::Tool;
  if (form->BorderIcons() & biSystemMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if ((form->BorderIcons() & biMinimize) && !dialog) flags |= Qt::WindowMinimizeButtonHint;
  if ((form->BorderIcons() & biMaximize) && sizeable) flags |= Qt::WindowMaximizeButtonHint;
  if (form->TopMost()) flags |= Qt::WindowStaysOnTopHint;
  return flags;
}

// Once a window is gone, the memory it freed goes back to the system: a program that stays in the
// tray all day would otherwise keep the size of the largest window it ever showed. The toolkit's
// font cache goes first, with the faces that only that window drew with (their files, glyphs and
// shaping tables); the windows that stay load theirs again at their next paint.
void ReleaseFreedMemorySoon() {
  static bool pending = false;
  if (pending || !QCoreApplication::instance()) return;
  pending = true;
  QTimer::singleShot(0, [] {
    pending = false;
    QFont::cleanup();
    malloc_trim(0);
  });
}

class FormPeer : public QtPeer {
 public:
  explicit FormPeer(TForm* form) : QtPeer(form, nullptr, false), form_(form) {}
  ~FormPeer() override { ReleaseFreedMemorySoon(); }

  // The widget needs the peer, so it is made after the base.
  static std::unique_ptr<FormPeer> Make(TForm* form) {
    auto peer = std::make_unique<FormPeer>(form);
    auto* widget = new FormWidget(form, peer.get());
    peer->SetWidget(widget);
    // Alt+Space opens the form's menu before any control sees the key.
    auto* shortcut = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), widget);
    QObject::connect(shortcut, &QShortcut::activated, [form] {
      RunGuarded(form, [form] { form->Perform(WM_SYSCOMMAND, SC_KEYMENU, ' '); });
    });
    // Alt+F4 closes, as the menu's close entry says; a window manager that takes the key itself
    // asks the window to close, which ends in the same command.
    auto* closeKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F4), widget);
    QObject::connect(closeKey, &QShortcut::activated,
                     [form] { PostMessageA(form->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0); });
    return peer;
  }

  bool Applying() const { return applying_; }

  // A size the window got from outside (the user, the window manager): asks the form for its
  // limits again and keeps the window inside them.
  void ExternalGeometry() {
    QWidget* w = Widget();
    UpdateFrame();
    const MINMAXINFO limits = form_->SizeLimits();
    const QSize size = w->size();
    const QSize frame(form_->Width() - form_->ClientWidth(), form_->Height() - form_->ClientHeight());
    const QSize client = Sizeable()
                             ? size.expandedTo(MinClient(limits) - frame).boundedTo(MaxClient(limits) - frame)
                             : QSize(form_->ClientWidth(), form_->ClientHeight());
    const QSize bounded = ToolkitSize(client);
    if (bounded != size && form_->WindowState() != wsMinimized) {
      applying_ = true;
      SetLimits(limits);
      w->resize(bounded);
      applying_ = false;
    }
    const QPoint pos = w->pos();
    form_->PeerMovedOrResized(pos.x(), pos.y(), client.width(), client.height());
  }

  void UpdateFrame() {
    const QRect frame = Widget()->frameGeometry();
    const QRect client = Widget()->geometry();
    form_->PeerFrameExtents(client.left() - frame.left(), client.top() - frame.top(),
                            frame.right() - client.right(), frame.bottom() - client.bottom());
  }

  void Focus() override {
    QWidget* w = Widget();
    if (!w || !w->isVisible()) return;
    w->raise();
    w->activateWindow();
  }

  bool HasFocus() const override { return Widget() && Widget()->isActiveWindow(); }

  bool HandleMouse(QMouseEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress && event->button() == Qt::RightButton &&
        !form_->TakesRightClick()) {
      const QPoint global = event->globalPosition().toPoint();
      TForm* form = form_;
      RunGuarded(form, [form, global] { form->ShowSystemMenu(global.x(), global.y()); });
      return true;
    }
    return QtPeer::HandleMouse(event);
  }

 protected:
  void AttachToParent() override {}

  void ApplyOwn(TPeerProp prop) override {
    QWidget* w = Widget();
    switch (prop) {
      case TPeerProp::Text: w->setWindowTitle(ToQText(form_->Caption())); break;
      case TPeerProp::Color: w->setAutoFillBackground(true); break;
      case TPeerProp::Window: ApplyWindow(); break;
      case TPeerProp::Limits: SetLimits(form_->AppliedLimits()); break;
      default: break;
    }
  }

  void ApplyBounds() override {
    QWidget* w = Widget();
    SetLimits(form_->AppliedLimits());
    w->move(form_->Left(), form_->Top());
    w->resize(ToolkitSize(QSize(form_->ClientWidth(), form_->ClientHeight())));
  }

  void ApplyVisible() override {
    QWidget* w = Widget();
    if (!form_->Visible()) {
      w->hide();
      return;
    }
    const bool appearing = !w->isVisible();
    ApplyBounds();
    ShowInState();
    UpdateFrame();
    // Shown, a window takes the focus, as on Windows; also without a window
    // manager to hand it over.
    if (appearing && form_->WindowState() != wsMinimized) Focus();
  }

 private:
  // The toolkit takes a window without a client area off the screen, frame and title with it; a
  // form whose areas are all hidden keeps its frame, title and menu with a client of one pixel.
  static QSize ToolkitSize(QSize client) { return client.expandedTo(QSize(1, 1)); }

  static QSize MinClient(const MINMAXINFO& limits) {
    return QSize(std::max<int>(0, limits.ptMinTrackSize.x), std::max<int>(0, limits.ptMinTrackSize.y));
  }

  static QSize MaxClient(const MINMAXINFO& limits) {
    return QSize(std::min<int>(QWIDGETSIZE_MAX, std::max<int>(1, limits.ptMaxTrackSize.x)),
                 std::min<int>(QWIDGETSIZE_MAX, std::max<int>(1, limits.ptMaxTrackSize.y)));
  }

  bool Sizeable() const {
    return form_->BorderStyle() == bsSizeable || form_->BorderStyle() == bsSizeToolWin;
  }

  // Track sizes are outer sizes; the widget's limits are client sizes.
  void SetLimits(const MINMAXINFO& limits) {
    QWidget* w = Widget();
    const QSize frame(form_->Width() - form_->ClientWidth(), form_->Height() - form_->ClientHeight());
    if (Sizeable()) {
      w->setMinimumSize(ToolkitSize(MinClient(limits) - frame));
      w->setMaximumSize(ToolkitSize(MaxClient(limits) - frame));
    } else {
      w->setFixedSize(ToolkitSize(QSize(form_->ClientWidth(), form_->ClientHeight())));
    }
  }

  bool OnlyTheBandChanges(Qt::WindowFlags flags, Qt::WindowModality modality) const {
    const QWidget* w = Widget();
    return w->windowHandle() && modality == w->windowModality() &&
           (flags ^ w->windowFlags()) == Qt::WindowStaysOnTopHint;
  }

  void ShowInState() {
    QWidget* w = Widget();
    switch (form_->WindowState()) {
      case wsMinimized:
        // Minimised alone: a window manager asked for maximised and minimised at once may keep
        // the window maximised and shown.
        w->setWindowState(Qt::WindowMinimized);
        w->show();
        break;
      case wsMaximized: {
        // Where and how large the form says a maximised window is (outer values).
        const MINMAXINFO& limits = form_->AppliedLimits();
        const QSize frame(form_->Width() - form_->ClientWidth(), form_->Height() - form_->ClientHeight());
        const QSize size = QSize(limits.ptMaxSize.x, limits.ptMaxSize.y).boundedTo(MaxClient(limits)) - frame;
        w->setWindowState(Qt::WindowMaximized);
        w->show();
        w->move(limits.ptMaxPosition.x, limits.ptMaxPosition.y);
        w->resize(size.expandedTo(QSize(1, 1)));
        break;
      }
      default:
        if (w->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)) w->setWindowState(Qt::WindowNoState);
        w->show();
        break;
    }
  }

  void ApplyWindow() {
    QWidget* w = Widget();
    const Qt::WindowFlags flags = FlagsOf(form_);
    const Qt::WindowModality modality = form_->Modal() ? Qt::ApplicationModal : Qt::NonModal;
    if (OnlyTheBandChanges(flags, modality)) {
      // The window manager moves the window as it is into the band or out of it: no new window,
      // no new place, no activation.
      w->overrideWindowFlags(flags);
      w->windowHandle()->setFlags(flags);
    } else if (flags != w->windowFlags() || modality != w->windowModality()) {
      const bool shown = w->isVisible();
      w->setWindowFlags(flags);
      w->setWindowModality(modality);
      if (shown) {
        // Changing the flags hides the window; it comes back without taking the focus.
        w->setAttribute(Qt::WA_ShowWithoutActivating);
        w->show();
        w->setAttribute(Qt::WA_ShowWithoutActivating, false);
      }
    }
    w->setWindowIcon(form_->Icon() ? IconForName(IconName(form_->Icon())) : QIcon());
    if (w->isVisible()) {
      // Bounds are those of the normal window; moving a maximised one would end its state
      // before it can be minimised.
      if (form_->WindowState() == wsNormal) ApplyBounds();
      ShowInState();
    }
  }

  TForm* form_;
};

void FormWidget::closeEvent(QCloseEvent* event) {
  event->ignore();
  form_->PeerCloseRequested();
}

void FormWidget::moveEvent(QMoveEvent*) {
  if (!peer_->Applying() && isVisible()) peer_->ExternalGeometry();
}

void FormWidget::resizeEvent(QResizeEvent*) {
  if (!peer_->Applying() && isVisible()) peer_->ExternalGeometry();
}

void FormWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange) {
    form_->PeerActivated(isActiveWindow());
  } else if (event->type() == QEvent::WindowStateChange) {
    const Qt::WindowStates state = windowState();
    form_->PeerStateChanged(state & Qt::WindowMinimized   ? wsMinimized
                            : state & Qt::WindowMaximized ? wsMaximized
                                                          : wsNormal);
  }
  QWidget::changeEvent(event);
}

void FormWidget::keyPressEvent(QKeyEvent* event) {
  TForm* form = form_;
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  const bool escape = event->key() == Qt::Key_Escape;
  if (enter || escape) {
    if (TButton* button = form->FindDialogButton(escape)) {
      RunGuarded(button, [button] { button->Click(); });
      return;
    }
  }
  QWidget::keyPressEvent(event);
}

QPointer<QMenu> openSystemMenu;

}  // namespace

std::unique_ptr<TControlPeer> TForm::CreatePeer() { return FormPeer::Make(this); }

namespace qt_bridge {

void ShowSystemMenu(HWND form, int x, int y) {
  const std::vector<SystemMenuEntry> entries = SystemMenuEntries(form);
  if (entries.empty()) return;
  delete openSystemMenu;
  openSystemMenu = new QMenu(WidgetOf(FindControl(form)));
  bool separatorDue = false;
  for (const SystemMenuEntry& e : entries) {
    // Separators only between entries, never two in a row.
    if (e.flags & MF_SEPARATOR) {
      separatorDue = !openSystemMenu->actions().isEmpty();
      continue;
    }
    if (separatorDue) openSystemMenu->addSeparator();
    separatorDue = false;
    QAction* action = openSystemMenu->addAction(QString::fromStdString(e.text));
    action->setCheckable(e.flags & MF_CHECKED);
    action->setChecked(e.flags & MF_CHECKED);
    action->setEnabled(!(e.flags & (MF_GRAYED | MF_DISABLED)));
    const UINT id = e.id;
    QObject::connect(action, &QAction::triggered, [form, id] { PostMessageA(form, WM_SYSCOMMAND, id, 0); });
  }
  openSystemMenu->popup(QPoint(x, y));
}

void StartWindowMoveOrSize(HWND form, bool size) {
  QWidget* w = WidgetOf(FindControl(form));
  QWindow* window = w ? w->windowHandle() : nullptr;
  if (!window || !w->isVisible()) return;
  if (size)
    window->startSystemResize(Qt::BottomEdge | Qt::RightEdge);
  else
    window->startSystemMove();
}

TForm* FocusedForm() {
  auto* active = dynamic_cast<FormWidget*>(QApplication::activeWindow());
  return active ? active->Form() : nullptr;
}

}  // namespace qt_bridge

LONG GetWindowLongA(HWND hwnd, int index) {
  QWidget* w = WidgetOf(FindControl(hwnd));
  if (!w) return 0;
  if (index == GWL_EXSTYLE) return (w->windowFlags() & Qt::WindowStaysOnTopHint) ? WS_EX_TOPMOST : 0;
  if (index != GWL_STYLE) return 0;
  LONG style = 0;
  if (w->isVisible()) style |= WS_VISIBLE;
  if (!w->isEnabled()) style |= WS_DISABLED;
  if (w->windowState() & Qt::WindowMinimized) style |= WS_MINIMIZE;
  if (w->windowState() & Qt::WindowMaximized) style |= WS_MAXIMIZE;
  return style;
}
