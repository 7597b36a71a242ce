// The controls' accessible objects: the toolkit asks for them only while assistive technology
// listens, and only then are they made and told of changes. A control with a widget gets one for
// its widget; a control drawn by its parent gets one without a widget, a child of its parent's.
#pragma once
#include "forms/controls.h"
#include "forms/peer.h"

class QWidget;
class QtPeer;

namespace accessible {

// Once, when the toolkit has started.
void Install();
// The peer whose widget this is; the toolkit asks by widget.
void RegisterWidget(const QWidget* widget, QtPeer* peer);
// The peer goes; its widget may have gone before it, with its parent's.
void UnregisterWidget(const QtPeer* peer, const QWidget* widget);
// The control's peer goes: so do its accessible object and any news of it still waiting.
void Forget(const TControl* control);
// A peer applied a property: assistive technology hears of a new name, state or value.
void AnnounceChange(TControl* control, TPeerProp prop);
// The control's value changed; a level meter's news come at most a few times a second.
void AnnounceValue(TControl* control);

}  // namespace accessible
