// The component model: objects, components with owners and names, notify events, string lists.
#pragma once
#include <functional>
#include <string>
#include <vector>

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;

  // Runs BeforeDestruction, then deletes the object. Use it instead of delete, so that
  // destruction events run while the whole object still exists.
  void Free();

 protected:
  virtual void BeforeDestruction() {}
};

// Frees the object the pointer holds (if any) and clears the pointer.
template <class T>
void FreeAndNil(T*& object) {
  T* doomed = object;
  object = nullptr;
  if (doomed) doomed->Free();
}

using TNotifyEvent = std::function<void(TObject* sender)>;

enum TOperation { opInsert, opRemove };

class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* owner);
  ~TComponent() override;

  TComponent* Owner() const { return owner_; }
  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent* Components(int index) const { return components_.at(index); }
  int ComponentIndex() const;
  TComponent* FindComponent(const std::string& name) const;
  void InsertComponent(TComponent* component);
  void RemoveComponent(TComponent* component);

  const std::string& Name() const { return name_; }
  void SetName(const std::string& name);
  int Tag() const { return tag_; }
  void SetTag(int tag) { tag_ = tag; }

  // Loading: design values are set without events; EndLoading ends it for this component and
  // every component it owns, then sends each of them Loaded, in ownership order.
  bool Loading() const { return loading_; }
  bool Destroying() const { return destroying_; }
  void BeginLoading();
  void EndLoading();

  // The component is told (opRemove) when other goes away.
  void FreeNotification(TComponent* other);
  void RemoveFreeNotification(TComponent* other);

 protected:
  virtual void Loaded() {}
  virtual void Notification(TComponent* component, TOperation operation);
  void BeforeDestruction() override;
  // Destroys every owned component, the last one first.
  void DestroyComponents();

 private:
  void ClearLoading();
  void SendLoaded();

  TComponent* owner_ = nullptr;
  std::vector<TComponent*> components_;
  std::vector<TComponent*> freeNotifies_;
  std::string name_;
  int tag_ = 0;
  bool loading_ = false;
  bool destroying_ = false;
};

// A list of strings that tells its holder when it changes.
class TStrings {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  const std::string& Strings(int index) const { return items_.at(index); }
  const std::string& operator[](int index) const { return items_.at(index); }
  void SetStrings(int index, const std::string& text);
  int Add(const std::string& text);
  void Insert(int index, const std::string& text);
  void Delete(int index);
  void Clear();
  int IndexOf(const std::string& text) const;
  void Assign(const std::vector<std::string>& items);
  const std::vector<std::string>& Items() const { return items_; }

  std::function<void()> OnChange;

 private:
  void Changed();
  std::vector<std::string> items_;
};
