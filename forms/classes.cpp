/*
 * Keeps the tree of owned components, the links between components that must hear of each other's
 * end, and string lists that report changes. Free first runs BeforeDestruction down the tree while
 * every object is whole; the destructor then deletes the owned components, tells the linked ones
 * and leaves its owner. Loading is switched on and off down the same tree.
 */
#include "forms/classes.h"

#include <algorithm>
#include <string>

#include "forms/sysutils.h"

void TObject::Free() {
  BeforeDestruction();
  delete this;
}

TComponent::TComponent(TComponent* owner) {
  if (owner) {
    // The owner's Notification runs while this object is still only a TComponent, so a
    // dynamic_cast to its final class fails there.
    owner->InsertComponent(this);
    // A component created while its owner loads is loading too, until the owner's EndLoading
    // reaches it.
    loading_ = owner->Loading();
  }
}

TComponent::~TComponent() {
  // Set here as well, because a plain delete does not pass through BeforeDestruction.
  destroying_ = true;
  DestroyComponents();
  // Walks a copy, since a Notification override may call RemoveFreeNotification and so change the
  // list.
  for (TComponent* other : std::vector<TComponent*>(freeNotifies_)) {
    auto& theirs = other->freeNotifies_;
    theirs.erase(std::remove(theirs.begin(), theirs.end(), this), theirs.end());
    other->Notification(this, opRemove);
  }
  if (owner_) owner_->RemoveComponent(this);
}

void TComponent::BeforeDestruction() {
  destroying_ = true;
  for (TComponent* c : components_) c->BeforeDestruction();
}

void TComponent::DestroyComponents() {
  while (!components_.empty()) {
    TComponent* last = components_.back();
    // Taken out before the delete, so the owner hears of it while the object is whole, and the
    // destructor finds no owner to call back. The loop looks at the list afresh each time, as a
    // destructor may remove siblings.
    RemoveComponent(last);
    delete last;
  }
}

int TComponent::ComponentIndex() const {
  if (!owner_) return -1;
  auto& list = owner_->components_;
  return static_cast<int>(std::find(list.begin(), list.end(), this) - list.begin());
}

namespace {

// Names are identifiers: only ASCII letters have a case. Every other byte (a part of a UTF-8
// character) is compared as it is, whatever the locale says about it.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

}  // namespace

TComponent* TComponent::FindComponent(const std::string& name) const {
  // Unnamed components share the empty name, so it finds none of them. Only directly owned
  // components are searched.
  if (name.empty()) return nullptr;
  for (TComponent* c : components_) {
    if (SameName(c->name_, name)) return c;
  }
  return nullptr;
}

void TComponent::InsertComponent(TComponent* component) {
  // A component has one owner at most. Inserting it again under the same owner moves it to the
  // end.
  if (component->owner_) component->owner_->RemoveComponent(component);
  components_.push_back(component);
  component->owner_ = this;
  Notification(component, opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
  auto it = std::find(components_.begin(), components_.end(), component);
  if (it == components_.end()) return;
  // Sent while the component is still listed and owned. An override must not add or remove
  // components here, because the iterator is used afterwards.
  Notification(component, opRemove);
  components_.erase(it);
  component->owner_ = nullptr;
}

void TComponent::SetName(const std::string& name) {
  if (name == name_) return;
  if (owner_ && !name.empty()) {
    TComponent* other = owner_->FindComponent(name);
    // The search ignores case, so "edit1" clashes with a sibling "Edit1", while a component may
    // change the case of its own name.
    if (other && other != this)
      throw EComponentError("Eine Komponente mit der Bezeichnung " + name + " existiert bereits");
  }
  name_ = name;
}

void TComponent::BeginLoading() {
  loading_ = true;
  for (TComponent* c : components_) c->BeginLoading();
}

void TComponent::EndLoading() {
  // All flags are cleared before the first Loaded, so that a Loaded override finds the whole tree
  // out of loading.
  ClearLoading();
  SendLoaded();
}

void TComponent::ClearLoading() {
  loading_ = false;
  for (TComponent* c : components_) c->ClearLoading();
}

void TComponent::SendLoaded() {
  Loaded();
  // Loaded may create components; walk by index.
  for (std::size_t i = 0; i < components_.size(); ++i) components_[i]->SendLoaded();
}

void TComponent::FreeNotification(TComponent* other) {
  if (!other || other == this) return;
  if (std::find(freeNotifies_.begin(), freeNotifies_.end(), other) == freeNotifies_.end()) {
    freeNotifies_.push_back(other);
    // The link is kept on both sides, so whichever component goes first can tell the other.
    other->freeNotifies_.push_back(this);
  }
}

void TComponent::RemoveFreeNotification(TComponent* other) {
  freeNotifies_.erase(std::remove(freeNotifies_.begin(), freeNotifies_.end(), other),
                      freeNotifies_.end());
  if (other)
    other->freeNotifies_.erase(
        std::remove(other->freeNotifies_.begin(), other->freeNotifies_.end(), this),
        other->freeNotifies_.end());
}

void TComponent::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove) {
    freeNotifies_.erase(std::remove(freeNotifies_.begin(), freeNotifies_.end(), component),
                        freeNotifies_.end());
  }
}

void TStrings::Changed() {
  if (OnChange) OnChange();
}

void TStrings::SetStrings(int index, const std::string& text) {
  // at() throws for a bad index, which makes the unchecked access below valid.
  if (items_.at(index) == text) return;
  items_[index] = text;
  Changed();
}

int TStrings::Add(const std::string& text) {
  items_.push_back(text);
  Changed();
  return Count() - 1;
}

void TStrings::Insert(int index, const std::string& text) {
  // Count itself is allowed here and appends: with three items Insert takes 0 to 3, Delete 0 to 2.
  if (index < 0 || index > Count()) throw EInvalidOperation("Listenindex überschreitet das Maximum");
  items_.insert(items_.begin() + index, text);
  Changed();
}

void TStrings::Delete(int index) {
  if (index < 0 || index >= Count()) throw EInvalidOperation("Listenindex überschreitet das Maximum");
  items_.erase(items_.begin() + index);
  Changed();
}

void TStrings::Clear() {
  if (items_.empty()) return;
  items_.clear();
  Changed();
}

int TStrings::IndexOf(const std::string& text) const {
  auto it = std::find(items_.begin(), items_.end(), text);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void TStrings::Assign(const std::vector<std::string>& items) {
  if (items == items_) return;
  items_ = items;
  Changed();
}
