// Controls backed by Qt's own widgets: push button, check box, radio button, group box,
// drop-down list, edit, track bar, progress bar.
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>

#include "forms/comctrls.h"
#include "forms/guard.h"
#include "forms/qt/qt_peer.h"
#include "forms/stdctrls.h"

namespace {

// Ties a control to the Qt widget that shows it and keeps both under their exact types, so that
// the peers below need no casts. Each peer works in two directions: its constructor connects the
// widget's signal for user input to the control, and ApplyOwn copies one property of the control
// to the widget. The control holds the real state and the widget only mirrors it.
template <class C, class W>
class NativePeer : public QtPeer {
 public:
  NativePeer(C* control, W* widget) : QtPeer(control, widget, false), c_(control), w_(widget) {}

 protected:
  C* c_;
  W* w_;
};

class ButtonPeer : public NativePeer<TButton, QPushButton> {
 public:
  explicit ButtonPeer(TButton* button) : NativePeer(button, new QPushButton) {
    // An auto-default button in a dialog becomes the default as soon as it gets the focus; here
    // Default() alone decides.
    w_->setAutoDefault(false);
    // The handler captures the control and not the peer, and touches nothing after Click.
    QObject::connect(w_, &QPushButton::clicked, [button] { RunGuarded(button, [button] { button->Click(); }); });
  }

 protected:
  void ApplyOwn(TPeerProp prop) override {
    if (prop == TPeerProp::Text) w_->setText(ToQText(c_->Caption()));
    if (prop == TPeerProp::Look) w_->setDefault(c_->Default());
  }
};

// Qt puts the box or circle on the leading side of the text, so a caption on the left of it takes
// a right-to-left layout.
void ApplyDirection(QWidget* widget, TAlignment alignment) {
  widget->setLayoutDirection(alignment == taLeftJustify ? Qt::RightToLeft : Qt::LeftToRight);
}

class CheckBoxPeer : public NativePeer<TCheckBox, QCheckBox> {
 public:
  explicit CheckBoxPeer(TCheckBox* box) : NativePeer(box, new QCheckBox) {
    // Qt has already moved the widget to its next state when clicked arrives. Toggle settles the
    // control's own state, and applying Value again makes the widget show that one. Toggle may
    // destroy the widget, so the peer is used afterwards only if the widget is still there.
    QObject::connect(w_, &QCheckBox::clicked, [this, box, alive = QPointer<QCheckBox>(w_)] {
      RunGuarded(box, [box] { box->Toggle(); });
      if (alive) Apply(TPeerProp::Value);
    });
  }

 protected:
  void ApplyOwn(TPeerProp prop) override {
    switch (prop) {
      case TPeerProp::Text: w_->setText(ToQText(c_->Caption())); break;
      case TPeerProp::Look: ApplyDirection(w_, c_->Alignment()); break;
      case TPeerProp::Value: {
        const QSignalBlocker block(w_);
        // A grayed control needs the third state even where the user may not choose it: with
        // AllowGrayed false and State cbGrayed the box is tristate, and goes back to two states
        // once State is cbChecked.
        w_->setTristate(c_->AllowGrayed() || c_->State() == cbGrayed);
        w_->setCheckState(c_->State() == cbChecked   ? Qt::Checked
                          : c_->State() == cbGrayed ? Qt::PartiallyChecked
                                                    : Qt::Unchecked);
        break;
      }
      default: break;
    }
  }
};

class RadioButtonPeer : public NativePeer<TRadioButton, QRadioButton> {
 public:
  explicit RadioButtonPeer(TRadioButton* radio) : NativePeer(radio, new QRadioButton) {
    // Otherwise Qt would uncheck neighbouring radio buttons by itself, behind the backs of their
    // controls.
    w_->setAutoExclusive(false);
    // Without Qt's exclusion, a click on a checked button unchecks the widget. Applying Value
    // afterwards brings back what Checked() says, provided the widget outlived the handlers.
    QObject::connect(w_, &QRadioButton::clicked, [this, radio, alive = QPointer<QRadioButton>(w_)] {
      RunGuarded(radio, [radio] { radio->SetChecked(true); });
      if (alive) Apply(TPeerProp::Value);
    });
  }

 protected:
  void ApplyOwn(TPeerProp prop) override {
    switch (prop) {
      case TPeerProp::Text: w_->setText(ToQText(c_->Caption())); break;
      case TPeerProp::Look: ApplyDirection(w_, c_->Alignment()); break;
      case TPeerProp::Value: {
        const QSignalBlocker block(w_);
        w_->setChecked(c_->Checked());
        break;
      }
      default: break;
    }
  }
};


class ComboBoxPeer : public NativePeer<TComboBox, QComboBox> {
 public:
  explicit ComboBoxPeer(TComboBox* box) : NativePeer(box, new QComboBox) {
    // Qt emits activated only for a choice by the user, also when the same item is chosen again,
    // and not for setCurrentIndex.
    QObject::connect(w_, &QComboBox::activated, [box](int index) {
      RunGuarded(box, [box, index] { box->UserSelect(index); });
    });
  }

 protected:
  void ApplyOwn(TPeerProp prop) override {
    const QSignalBlocker block(w_);
    switch (prop) {
      case TPeerProp::Items:
        // Refilling loses the selection: clear leaves index -1 and the first item added becomes
        // current. The Value case must therefore follow; with ItemIndex 2 the index goes from 0
        // back to 2.
        w_->clear();
        for (const std::string& item : c_->Items()->Items()) w_->addItem(QString::fromStdString(item));
        [[fallthrough]];
      case TPeerProp::Value: w_->setCurrentIndex(c_->ItemIndex()); break;
      case TPeerProp::Look:
        w_->setEditable(c_->Style() == csDropDown);
        w_->setMaxVisibleItems(c_->DropDownCount());
        break;
      case TPeerProp::Color: {
        QPalette palette = w_->palette();
        palette.setColor(QPalette::Base, ToQColor(c_->Color()));
        w_->setPalette(palette);
        break;
      }
      default: break;
    }
  }
};

class EditPeer : public NativePeer<TEdit, QLineEdit> {
 public:
  explicit EditPeer(TEdit* edit) : NativePeer(edit, new QLineEdit) {
    // textEdited is emitted for the user's edits but not for setText, so text applied from the
    // control does not come back.
    QObject::connect(w_, &QLineEdit::textEdited, [edit](const QString& text) {
      RunGuarded(edit, [edit, &text] { edit->SetText(text.toStdString()); });
    });
  }

 protected:
  void ApplyOwn(TPeerProp prop) override {
    // setText moves the cursor to the end and drops the selection and undo history, so equal text
    // is left alone. After typing x into the middle of ab both sides hold axb, and the cursor
    // stays behind the x.
    if (prop == TPeerProp::Text && w_->text().toStdString() != c_->Text())
      w_->setText(QString::fromStdString(c_->Text()));
    if (prop == TPeerProp::Look) w_->setReadOnly(c_->ReadOnly());
    if (prop == TPeerProp::Color) {
      QPalette palette = w_->palette();
      palette.setColor(QPalette::Base, ToQColor(c_->Color()));
      w_->setPalette(palette);
    }
  }
};

// Qt gives above and left the same value, and likewise below and right, so one mapping serves both
// orientations. tsNone wins over any TickMarks.
QSlider::TickPosition TickPositionOf(const TTrackBar* bar) {
  if (bar->TickStyle() == tsNone) return QSlider::NoTicks;
  switch (bar->TickMarks()) {
    case tmTopLeft: return QSlider::TicksAbove;
    case tmBoth: return QSlider::TicksBothSides;
    default: return QSlider::TicksBelow;
  }
}

// Keys move a track bar as the platform's, whatever its orientation: left, up and PageUp
// towards the minimum, right, down and PageDown towards the maximum, Home and End to the ends.
class TrackBarWidget : public QSlider {
 protected:
  // setValue keeps the result in the range, so a step of 2 from 9 with a maximum of 10 ends at 10.
  // The change then reaches the control through valueChanged, like a drag.
  void keyPressEvent(QKeyEvent* event) override {
    switch (event->key()) {
      case Qt::Key_Left:
      case Qt::Key_Up: setValue(value() - singleStep()); break;
      case Qt::Key_Right:
      case Qt::Key_Down: setValue(value() + singleStep()); break;
      case Qt::Key_PageUp: setValue(value() - pageStep()); break;
      case Qt::Key_PageDown: setValue(value() + pageStep()); break;
      case Qt::Key_Home: setValue(minimum()); break;
      case Qt::Key_End: setValue(maximum()); break;
      default: QSlider::keyPressEvent(event); return;
    }
    event->accept();
  }
};

class TrackBarPeer : public NativePeer<TTrackBar, QSlider> {
 public:
  explicit TrackBarPeer(TTrackBar* bar) : NativePeer(bar, new TrackBarWidget) {
    // Unlike the signals used by the other peers, valueChanged is also emitted for changes made by
    // code, so those have to be told apart from the user's.
    QObject::connect(w_, &QSlider::valueChanged, [this, bar](int value) {
      if (applying_) return;
      RunGuarded(bar, [bar, value] { bar->SetPosition(value); });
    });
  }

 protected:
  void ApplyOwn(TPeerProp prop) override {
    // setRange may clamp the old value and emit valueChanged; that must not reach the control as a
    // new position.
    const QSignalBlocker block(w_);
    switch (prop) {
      case TPeerProp::Look:
        w_->setOrientation(c_->Orientation() == trHorizontal ? Qt::Horizontal : Qt::Vertical);
        // A vertical track bar has its minimum at the top.
        w_->setInvertedAppearance(c_->Orientation() == trVertical);
        // This concerns the wheel and QSlider's own key handling; the keys that TrackBarWidget
        // handles itself ignore it.
        w_->setInvertedControls(c_->Orientation() == trVertical);
        w_->setRange(c_->Min(), c_->Max());
        w_->setPageStep(c_->PageSize());
        w_->setSingleStep(c_->LineSize());
        // An interval of 0 would let Qt choose the spacing from the steps; a frequency of 0 gives
        // a tick at every value instead.
        w_->setTickInterval(std::max(1, c_->Frequency()));
        w_->setTickPosition(TickPositionOf(c_));
        [[fallthrough]];
      // Also reached from Look, because the new range may have clamped the value shown before.
      case TPeerProp::Value: w_->setValue(c_->Position()); break;
      default: break;
    }
  }
};

class ProgressBarPeer : public NativePeer<TProgressBar, QProgressBar> {
 public:
  explicit ProgressBarPeer(TProgressBar* bar) : NativePeer(bar, new QProgressBar) {
    w_->setTextVisible(false);
  }

 protected:
  void ApplyOwn(TPeerProp prop) override {
    // A maximum below the minimum gives an empty range at the minimum: 10 and 5 become 10 to 10.
    if (prop == TPeerProp::Look) w_->setRange(c_->Min(), std::max(c_->Min(), c_->Max()));
    // The range must be set first, since QProgressBar ignores a value outside it: when the range
    // grows from 0 to 100 to 0 to 200, a position of 150 set earlier would be lost.
    if (prop == TPeerProp::Look || prop == TPeerProp::Value) w_->setValue(c_->Position());
  }
};

}  // namespace

// Each control class makes its own peer here, which keeps the Qt widget types inside this file;
// the caller owns the peer.
std::unique_ptr<TControlPeer> TButton::CreatePeer() { return std::make_unique<ButtonPeer>(this); }
std::unique_ptr<TControlPeer> TCheckBox::CreatePeer() { return std::make_unique<CheckBoxPeer>(this); }
std::unique_ptr<TControlPeer> TRadioButton::CreatePeer() {
  return std::make_unique<RadioButtonPeer>(this);
}
std::unique_ptr<TControlPeer> TComboBox::CreatePeer() { return std::make_unique<ComboBoxPeer>(this); }
std::unique_ptr<TControlPeer> TEdit::CreatePeer() { return std::make_unique<EditPeer>(this); }
std::unique_ptr<TControlPeer> TTrackBar::CreatePeer() { return std::make_unique<TrackBarPeer>(this); }
std::unique_ptr<TControlPeer> TProgressBar::CreatePeer() {
  return std::make_unique<ProgressBarPeer>(this);
}
