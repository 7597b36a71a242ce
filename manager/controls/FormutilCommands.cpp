#include "manager/controls/FormutilCommands.h"

#include <map>

#include "forms/sysutils.h"
#include "platform/user/messages.h"

namespace {

constexpr UINT kStep = 16;
constexpr UINT kFirst = kStep;
constexpr UINT kLast = SC_SYSTEM_FIRST - kStep;

// Hands out the identifiers and takes them back when their object goes away.
class TCommandTable : public TComponent {
 public:
  TCommandTable() : TComponent(nullptr) {}

  UINT Give(TComponent* object) {
    if (UINT known = Find(object)) return known;
    const UINT command = NextFree();
    byObject_[object] = command;
    byCommand_[command] = object;
    FreeNotification(object);
    return command;
  }

  UINT Find(const TComponent* object) const {
    auto it = byObject_.find(object);
    return it == byObject_.end() ? 0 : it->second;
  }

  TComponent* Object(WPARAM command) const {
    if (command > kLast) return nullptr;
    auto it = byCommand_.find(static_cast<UINT>(command));
    return it == byCommand_.end() ? nullptr : it->second;
  }

 protected:
  void Notification(TComponent* component, TOperation operation) override {
    TComponent::Notification(component, operation);
    if (operation != opRemove) return;
    auto it = byObject_.find(component);
    if (it == byObject_.end()) return;
    byCommand_.erase(it->second);
    byObject_.erase(it);
  }

 private:
  // Goes on from the last identifier given, so that a stale menu entry of a destroyed object
  // does not at once name a new one.
  UINT NextFree() {
    for (UINT tried = 0; tried <= (kLast - kFirst) / kStep; ++tried) {
      next_ = next_ >= kLast ? kFirst : next_ + kStep;
      if (!byCommand_.contains(next_)) return next_;
    }
    throw Exception("Keine freie Befehlsnummer für das Systemmenü");
  }

  std::map<const TComponent*, UINT> byObject_;
  std::map<UINT, TComponent*> byCommand_;
  UINT next_ = kLast;
};

TCommandTable& Table() {
  // Never destroyed, so that components freed late in the program's exit still find it.
  static auto* table = new TCommandTable;
  return *table;
}

}  // namespace

UINT SystemMenuCommand(TComponent* object) { return object ? Table().Give(object) : 0; }

TComponent* SystemMenuObject(WPARAM command) { return Table().Object(command); }

UINT FindSystemMenuCommand(const TComponent* object) { return object ? Table().Find(object) : 0; }
