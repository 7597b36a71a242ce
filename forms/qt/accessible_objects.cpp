#include "forms/qt/accessible_objects.h"

#include <algorithm>

#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QSet>
#include <QTabBar>
#include <QTimer>
#include <QWindow>

#include "forms/comctrls.h"
#include "forms/qt/accessible_control.h"
#include "forms/qt/graphic_peer.h"
#include "forms/qt/qt_peer.h"

namespace accessible {

namespace {

// Level meters change many times a second; a screen reader needs a few of them.
constexpr int kLevelNewsPeriodMs = 250;

QHash<const QWidget*, QtPeer*>& PeersByWidget() {
  static QHash<const QWidget*, QtPeer*> peers;
  return peers;
}

// The objects of controls drawn by their parent, made when assistive technology first asks.
QHash<const TControl*, QAccessibleInterface*>& GraphicObjects() {
  static QHash<const TControl*, QAccessibleInterface*> objects;
  return objects;
}

QAccessibleInterface* ObjectOf(TControl* control);

// Runs an action once the bus has had its answer: a click may open a modal window, whose loop
// would keep the caller waiting. The action is dropped if the object has gone by then.
void DoActionSoon(QAccessibleInterface* object, TControl* control, const QString& action) {
  const QAccessible::Id id = QAccessible::uniqueId(object);
  QTimer::singleShot(0, [id, object, control, action] {
    if (QAccessible::accessibleInterface(id) == object) DoAction(control, action);
  });
}

// The parts both kinds of object share: the tree of shown children and the value.
template <class Base>
class ControlObject : public Base, public QAccessibleValueInterface {
 public:
  template <class... Args>
  explicit ControlObject(TControl* control, Args&&... args)
      : Base(std::forward<Args>(args)...), control_(control) {}

  int childCount() const override { return static_cast<int>(ShownChildren(control_).size()); }
  QAccessibleInterface* child(int index) const override {
    const auto children = ShownChildren(control_);
    return index >= 0 && index < static_cast<int>(children.size()) ? ObjectOf(children[index]) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    const auto children = ShownChildren(control_);
    for (int i = 0; i < static_cast<int>(children.size()); ++i) {
      if (ObjectOf(children[i]) == child) return i;
    }
    return -1;
  }
  QAccessible::Role role() const override { return RoleOf(control_); }

  QVariant currentValue() const override { return Value().current; }
  void setCurrentValue(const QVariant& value) override { SetValue(control_, value.toDouble()); }
  QVariant maximumValue() const override { return Value().maximum; }
  QVariant minimumValue() const override { return Value().minimum; }
  QVariant minimumStepSize() const override { return Value().step; }

 protected:
  // The text of a name, a description or a value; empty for the others.
  QString OwnText(QAccessible::Text t) const {
    switch (t) {
      case QAccessible::Name: return NameOf(control_);
      case QAccessible::Description: return DescriptionOf(control_);
      case QAccessible::Value: return QString::fromStdString(Value().text);
      default: return {};
    }
  }
  bool HasValue() const {
    TAccessibleValue value;
    return ValueOf(control_, value);
  }
  TAccessibleValue Value() const {
    TAccessibleValue value;
    ValueOf(control_, value);
    return value;
  }

  TControl* control_;
};

// A control with a widget of its own.
class WidgetObject : public ControlObject<QAccessibleWidget> {
 public:
  WidgetObject(QWidget* widget, TControl* control)
      : ControlObject(control, widget, RoleOf(control)) {}

  QString text(QAccessible::Text t) const override {
    const QString own = OwnText(t);
    return own.isEmpty() && t != QAccessible::Name ? QAccessibleWidget::text(t) : own;
  }
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    AddState(control_, state);
    return state;
  }
  // A page control's tabs, or the buttons that stand for them, are the toolkit's own widgets.
  int childCount() const override {
    return Tabbed() ? static_cast<int>(ShownToolkitChildren().size()) : ControlObject::childCount();
  }
  QAccessibleInterface* child(int index) const override {
    if (!Tabbed()) return ControlObject::child(index);
    const QList<QAccessibleInterface*> shown = ShownToolkitChildren();
    return index >= 0 && index < shown.size() ? shown[index] : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    return Tabbed() ? static_cast<int>(ShownToolkitChildren().indexOf(child)) : ControlObject::indexOfChild(child);
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface)
      return HasValue() ? static_cast<QAccessibleValueInterface*>(this) : nullptr;
    return QAccessibleWidget::interface_cast(type);
  }
  QStringList actionNames() const override {
    return ActionsOf(control_) + QAccessibleWidget::actionNames();
  }
  void doAction(const QString& action) override {
    if (ActionsOf(control_).contains(action))
      DoActionSoon(this, control_, action);
    else
      QAccessibleWidget::doAction(action);
  }

 private:
  bool Tabbed() const { return dynamic_cast<const TPageControl*>(control_) != nullptr; }
  // Of the toolkit's children, what the user sees: the tabs or the buttons, as the style
  // chooses, and the active page, from the top down.
  QList<QAccessibleInterface*> ShownToolkitChildren() const {
    QList<QAccessibleInterface*> shown;
    for (int i = 0; i < QAccessibleWidget::childCount(); ++i) {
      QAccessibleInterface* child = QAccessibleWidget::child(i);
      const auto* widget = child ? qobject_cast<const QWidget*>(child->object()) : nullptr;
      if (widget && !widget->isHidden()) shown.append(child);
    }
    std::stable_sort(shown.begin(), shown.end(), [](QAccessibleInterface* a, QAccessibleInterface* b) {
      return static_cast<QWidget*>(a->object())->y() < static_cast<QWidget*>(b->object())->y();
    });
    return shown;
  }
};

// A control drawn by its parent: it lives as long as the control's peer.
class GraphicObject : public ControlObject<QAccessibleInterface>, public QAccessibleActionInterface {
 public:
  explicit GraphicObject(TControl* control) : ControlObject(control) {}

  bool isValid() const override { return Peer() != nullptr; }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override {
    const GraphicPeer* peer = Peer();
    return peer && peer->Host() ? peer->Host()->window()->windowHandle() : nullptr;
  }
  QAccessibleInterface* parent() const override { return ObjectOf(control_->Parent()); }
  QRect rect() const override {
    const GraphicPeer* peer = Peer();
    if (!peer || !peer->Host()) return {};
    // The control's place in the widget that draws it: through the parents drawn there too.
    QPoint origin(control_->Left(), control_->Top());
    for (const TControl* p = control_->Parent(); p && dynamic_cast<GraphicPeer*>(p->Peer()); p = p->Parent())
      origin += QPoint(p->Left(), p->Top());
    return QRect(peer->Host()->mapToGlobal(origin), QSize(control_->Width(), control_->Height()));
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    for (int i = 0; i < childCount(); ++i) {
      QAccessibleInterface* c = child(i);
      if (c && c->rect().contains(x, y)) return c;
    }
    return nullptr;
  }
  QString text(QAccessible::Text t) const override { return OwnText(t); }
  void setText(QAccessible::Text, const QString&) override {}
  QAccessible::State state() const override {
    QAccessible::State state;
    AddState(control_, state);
    return state;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface)
      return HasValue() ? static_cast<QAccessibleValueInterface*>(this) : nullptr;
    if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
  }
  QStringList actionNames() const override { return ActionsOf(control_); }
  void doAction(const QString& action) override { DoActionSoon(this, control_, action); }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  const GraphicPeer* Peer() const { return dynamic_cast<const GraphicPeer*>(control_->Peer()); }
};

// The menus open now: a window's menu, the tray icon's.
QObjectList OpenMenus() {
  QObjectList menus;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (qobject_cast<QMenu*>(window) && window->isVisible()) menus.append(window);
  }
  return menus;
}

// The program: its windows and the menus open now. The toolkit's own leaves the menus out, so
// a client that reads the tree rather than following every event would never find them.
class ApplicationObject : public QAccessibleApplication {
 public:
  int childCount() const override { return QAccessibleApplication::childCount() + OpenMenus().size(); }
  QAccessibleInterface* child(int index) const override {
    const int windows = QAccessibleApplication::childCount();
    if (index < windows) return QAccessibleApplication::child(index);
    const QObjectList menus = OpenMenus();
    return index - windows < menus.size() ? QAccessible::queryAccessibleInterface(menus[index - windows]) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    const int window = QAccessibleApplication::indexOfChild(child);
    if (window >= 0 || !child) return window;
    const int menu = OpenMenus().indexOf(child->object());
    return menu < 0 ? -1 : QAccessibleApplication::childCount() + menu;
  }
};

QAccessibleInterface* ObjectOf(TControl* control) {
  if (!control) return nullptr;
  if (QWidget* widget = WidgetOf(control)) return QAccessible::queryAccessibleInterface(widget);
  if (!dynamic_cast<GraphicPeer*>(control->Peer())) return nullptr;
  QAccessibleInterface*& object = GraphicObjects()[control];
  if (!object) {
    object = new GraphicObject(control);
    QAccessible::registerAccessibleInterface(object);
  }
  return object;
}

// Widgets that the toolkit describes better itself: their inner parts are its own.
bool ToolkitDescribes(const QWidget* widget) {
  return qobject_cast<const QComboBox*>(widget) || qobject_cast<const QLineEdit*>(widget) ||
         qobject_cast<const QAbstractScrollArea*>(widget) || qobject_cast<const QTabBar*>(widget);
}

QAccessibleInterface* Factory(const QString&, QObject* object) {
  if (object == qApp) return new ApplicationObject;
  auto* widget = qobject_cast<QWidget*>(object);
  QtPeer* peer = widget ? PeersByWidget().value(widget) : nullptr;
  if (!peer || !peer->Control() || ToolkitDescribes(widget)) return nullptr;
  return new WidgetObject(widget, peer->Control());
}

QSet<TControl*>& WaitingLevels() {
  static QSet<TControl*> waiting;
  return waiting;
}

void SendValue(TControl* control) {
  TAccessibleValue value;
  if (!ValueOf(control, value)) return;
  QAccessibleInterface* object = ObjectOf(control);
  if (!object) return;
  QAccessibleValueChangeEvent event(object, value.current);
  QAccessible::updateAccessibility(&event);
  if (control->Hint().empty()) {
    QAccessibleEvent described(object, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&described);
  }
}

void SendWaitingLevels() {
  const QSet<TControl*> waiting = std::exchange(WaitingLevels(), {});
  for (TControl* control : waiting) SendValue(control);
}

// A control drawn by its parent whose object nobody asked for has nobody to tell.
bool Known(TControl* control) {
  return WidgetOf(control) || GraphicObjects().contains(control);
}

}  // namespace

void Install() { QAccessible::installFactory(Factory); }

void RegisterWidget(const QWidget* widget, QtPeer* peer) { PeersByWidget().insert(widget, peer); }

void UnregisterWidget(const QtPeer* peer, const QWidget* widget) {
  if (widget)
    PeersByWidget().remove(widget);
  else
    PeersByWidget().removeIf([peer](const auto& entry) { return entry.value() == peer; });
}

void Forget(const TControl* control) {
  WaitingLevels().remove(const_cast<TControl*>(control));
  if (QAccessibleInterface* object = GraphicObjects().take(control))
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(object));
}

void AnnounceChange(TControl* control, TPeerProp prop) {
  if (!QAccessible::isActive() || !Known(control)) return;
  QAccessibleInterface* object = ObjectOf(control);
  if (!object) return;
  switch (prop) {
    case TPeerProp::Text: {
      QAccessibleEvent event(object, QAccessible::NameChanged);
      QAccessible::updateAccessibility(&event);
      break;
    }
    case TPeerProp::Hint: {
      QAccessibleEvent event(object, QAccessible::DescriptionChanged);
      QAccessible::updateAccessibility(&event);
      break;
    }
    case TPeerProp::Value: {
      QAccessible::State changed;
      changed.checked = true;
      changed.pressed = true;
      QAccessibleStateChangeEvent event(object, changed);
      QAccessible::updateAccessibility(&event);
      SendValue(control);
      break;
    }
    default: break;
  }
}

void AnnounceValue(TControl* control) {
  if (!QAccessible::isActive() || !Known(control)) return;
  if (RoleOf(control) != QAccessible::ProgressBar) {
    SendValue(control);
    return;
  }
  if (WaitingLevels().isEmpty()) QTimer::singleShot(kLevelNewsPeriodMs, SendWaitingLevels);
  WaitingLevels().insert(control);
}

}  // namespace accessible
