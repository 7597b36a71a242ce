// A client of the accessibility bus, as a screen reader or a scripted client is: it finds a
// program's objects by its process id, walks their tree, and reads and drives them.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

typedef struct _AtspiAccessible AtspiAccessible;

namespace testsupport {

class AccessibleObject {
 public:
  explicit AccessibleObject(AtspiAccessible* object);  // takes the reference
  AccessibleObject(const AccessibleObject& other);
  AccessibleObject& operator=(const AccessibleObject& other);
  ~AccessibleObject();

  // "slider", "toggle button", "check box", ... as the bus names them.
  std::string Role() const;
  std::string Name() const;
  std::string Description() const;
  // "checked", "pressed", "focused", "enabled", ... as the bus names them.
  bool Has(const std::string& state) const;
  std::vector<AccessibleObject> Children() const;
  // Screen rectangle: x, y, width, height.
  std::vector<int> Extents() const;

  bool HasValue() const;
  double Value() const;
  double Minimum() const;
  double Maximum() const;
  // The value as the program words it; empty when the bus does not carry it.
  std::string ValueText() const;
  bool SetValue(double value) const;

  std::vector<std::string> Actions() const;
  bool DoAction(const std::string& name) const;

  // The first object of the tree under this one (itself included) that matches, depth first.
  std::optional<AccessibleObject> Find(const std::function<bool(const AccessibleObject&)>& match) const;
  std::optional<AccessibleObject> Find(const std::string& role, const std::string& name) const;
  // The tree under this one, an object a line ("role 'name' [description] = value"), for
  // failure messages.
  std::string Tree(int depth = 0) const;
  // Every object of the tree under this one that matches, in tree order.
  std::vector<AccessibleObject> FindAll(const std::function<bool(const AccessibleObject&)>& match) const;

 private:
  friend std::optional<AccessibleObject> WaitForApplication(pid_t pid, std::chrono::milliseconds timeout);
  AtspiAccessible* object_;
};

// Joins the accessibility bus (AccessibilityBus tells where it is), once per process; before a
// program starts, so that it finds a listener there.
void ConnectClient();
// The application object of the program with this process id, once it has joined the bus.
std::optional<AccessibleObject> WaitForApplication(pid_t pid, std::chrono::milliseconds timeout);
// A window (frame or dialog) of an application by its name, once it is there and shown.
std::optional<AccessibleObject> WaitForWindow(const AccessibleObject& application, const std::string& name,
                                              std::chrono::milliseconds timeout);

}  // namespace testsupport
