// The toolkit side of a control (library internal). The control is the source of truth: it
// tells its peer which property changed and the peer reads the new value from the control.
#pragma once

struct TRect;

enum class TPeerProp : int {
  Bounds,   // position and size
  Visible,
  Enabled,
  Text,     // caption or text
  Font,
  Color,
  Hint,     // hint text and tooltip switch
  Cursor,
  Look,     // anything else that changes how the control is drawn
  Value,    // checked state, position, item index, pressed state, active page
  Items,    // list entries, tabs
  ZOrder,
  Window,   // form: caption, border, state, icon
  Limits,   // form: the size limits it last gave
};

class TControlPeer {
 public:
  TControlPeer() = default;
  TControlPeer(const TControlPeer&) = delete;
  TControlPeer& operator=(const TControlPeer&) = delete;
  virtual ~TControlPeer() = default;

  virtual void Apply(TPeerProp prop) = 0;
  // Applies every stored property: a new peer catches up with its control.
  virtual void ApplyAll() = 0;
  // The control moved to another parent; false when the peer cannot follow and a new one is
  // to be made.
  virtual bool Reparent() = 0;
  virtual void Invalidate() = 0;
  // Control client coordinates.
  virtual void InvalidateRect(const TRect& rect) = 0;
  virtual void Focus() = 0;
  virtual bool HasFocus() const = 0;
  // The control's value changed: assistive technology hears of it, if any listens.
  virtual void AnnounceValue() {}
};
