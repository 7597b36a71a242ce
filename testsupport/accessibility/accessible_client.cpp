/*
 * Finds another program's accessible objects over AT-SPI, reads them and acts on them.
 * WaitForApplication joins the bus through ConnectClient and picks the program's root by process
 * id; Children then leads down from there, and Find, FindAll and Tree recurse through it. An
 * AccessibleObject owns one GObject reference, while interfaces, strings and errors from the
 * library are released in the method that asked for them. Error details are dropped, so a failed
 * call looks like an empty, zero or false answer.
 */
#include "testsupport/accessibility/accessible_client.h"

#include <atspi/atspi.h>
#include <stdlib.h>

#include "testsupport/accessibility/accessibility_bus.h"
#include "testsupport/wait.h"

namespace testsupport {

namespace {

constexpr char kBusAddress[] = "AT_SPI_BUS_ADDRESS";

// A string the bus hands over, freed here; empty on an error.
std::string Take(gchar* text, GError* error) {
  // An error does not end the function: the text is still examined, so whichever of the two the
  // call left gets released.
  if (error) g_error_free(error);
  if (!text) return {};
  std::string taken(text);
  g_free(text);
  return taken;
}

}  // namespace

void ConnectClient() {
  static const bool connected = [] {
    // The library reads the bus's address from the environment when it starts; the programs
    // this process starts later must not inherit it (AccessibilityBus::Env).
    const char* before = getenv(kBusAddress);
    // Copied because the setenv below may invalidate the pointer that getenv returned.
    const std::string kept = before ? before : "";
    setenv(kBusAddress, AccessibilityBus::Shared().Address().c_str(), 1);
    atspi_init();
    // Tests the pointer, not the copy: kept is empty both for an unset variable and for an empty
    // one, and each has to come back as it was.
    if (before)
      setenv(kBusAddress, kept.c_str(), 1);
    else
      unsetenv(kBusAddress);
    return true;
  }();
  (void)connected;
}

// Adds no reference, so the caller hands over one it owns. The object must not be null, as copying
// and destroying pass it on unchecked.
AccessibleObject::AccessibleObject(AtspiAccessible* object) : object_(object) {}

// Declaring the copy leaves the class without a move constructor: std::move and vector growth come
// here too, so object_ is never left null.
AccessibleObject::AccessibleObject(const AccessibleObject& other)
    : object_(static_cast<AtspiAccessible*>(g_object_ref(other.object_))) {}

AccessibleObject& AccessibleObject::operator=(const AccessibleObject& other) {
  // On self-assignment the unref could drop the last reference before it is taken again.
  if (this != &other) {
    g_object_unref(object_);
    object_ = static_cast<AtspiAccessible*>(g_object_ref(other.object_));
  }
  return *this;
}

AccessibleObject::~AccessibleObject() { g_object_unref(object_); }

std::string AccessibleObject::Role() const {
  GError* error = nullptr;
  return Take(atspi_accessible_get_role_name(object_, &error), error);
}

std::string AccessibleObject::Name() const {
  GError* error = nullptr;
  return Take(atspi_accessible_get_name(object_, &error), error);
}

std::string AccessibleObject::Description() const {
  GError* error = nullptr;
  return Take(atspi_accessible_get_description(object_, &error), error);
}

// Compares with the enum value's GLib nick, exactly and in lower case: ATSPI_STATE_CHECKED matches
// "checked".
bool AccessibleObject::Has(const std::string& state) const {
  AtspiStateSet* states = atspi_accessible_get_state_set(object_);
  if (!states) return false;
  GArray* list = atspi_state_set_get_states(states);
  bool found = false;
  for (guint i = 0; list && i < list->len && !found; ++i) {
    const auto type = g_array_index(list, AtspiStateType, i);
    GEnumClass* names = static_cast<GEnumClass*>(g_type_class_ref(atspi_state_type_get_type()));
    const GEnumValue* value = g_enum_get_value(names, type);
    found = value && state == value->value_nick;
    // Released only after the comparison, since value points into the enum class.
    g_type_class_unref(names);
  }
  if (list) g_array_free(list, TRUE);
  g_object_unref(states);
  return found;
}

std::vector<AccessibleObject> AccessibleObject::Children() const {
  std::vector<AccessibleObject> children;
  GError* error = nullptr;
  const gint count = atspi_accessible_get_child_count(object_, &error);
  if (error) g_error_free(error);
  for (gint i = 0; i < count; ++i) {
    // GLib wants a null error before each call, and the pointer may still hold one freed for the
    // previous child.
    error = nullptr;
    AtspiAccessible* child = atspi_accessible_get_child_at_index(object_, i, &error);
    if (error) g_error_free(error);
    // A child that has gone since the count is left out, so positions in the result can differ
    // from the bus's indexes.
    if (child) children.emplace_back(child);
  }
  return children;
}

std::vector<int> AccessibleObject::Extents() const {
  AtspiComponent* component = atspi_accessible_get_component_iface(object_);
  if (!component) return {};
  GError* error = nullptr;
  AtspiRect* r = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, &error);
  g_object_unref(component);
  if (error) g_error_free(error);
  if (!r) return {};
  // The rectangle is an allocation of its own, so it outlives the component and is copied before
  // being freed.
  std::vector<int> extents{r->x, r->y, r->width, r->height};
  g_free(r);
  return extents;
}

namespace {
// Gives 0 for an object without the value interface, which looks like a real 0; HasValue tells
// them apart.
double ValueOf(AtspiAccessible* object, gdouble (*get)(AtspiValue*, GError**)) {
  AtspiValue* value = atspi_accessible_get_value_iface(object);
  if (!value) return 0;
  GError* error = nullptr;
  const double got = get(value, &error);
  if (error) g_error_free(error);
  g_object_unref(value);
  return got;
}
}  // namespace

bool AccessibleObject::HasValue() const {
  AtspiValue* value = atspi_accessible_get_value_iface(object_);
  if (value) g_object_unref(value);
  return value != nullptr;
}

double AccessibleObject::Value() const { return ValueOf(object_, atspi_value_get_current_value); }
double AccessibleObject::Minimum() const { return ValueOf(object_, atspi_value_get_minimum_value); }
double AccessibleObject::Maximum() const { return ValueOf(object_, atspi_value_get_maximum_value); }

std::string AccessibleObject::ValueText() const {
  AtspiValue* value = atspi_accessible_get_value_iface(object_);
  if (!value) return {};
  GError* error = nullptr;
  std::string text = Take(atspi_value_get_text(value, &error), error);
  g_object_unref(value);
  return text;
}

// The target is passed on without a check against Minimum and Maximum.
bool AccessibleObject::SetValue(double to) const {
  AtspiValue* value = atspi_accessible_get_value_iface(object_);
  if (!value) return false;
  GError* error = nullptr;
  const bool set = atspi_value_set_current_value(value, to, &error);
  if (error) g_error_free(error);
  g_object_unref(value);
  return set;
}

std::vector<std::string> AccessibleObject::Actions() const {
  std::vector<std::string> names;
  AtspiAction* action = atspi_accessible_get_action_iface(object_);
  if (!action) return names;
  GError* error = nullptr;
  const gint count = atspi_action_get_n_actions(action, &error);
  if (error) g_error_free(error);
  for (gint i = 0; i < count; ++i) {
    error = nullptr;
    // An unreadable name is kept as an empty string, because DoAction uses the position in this
    // list as the action's index.
    names.push_back(Take(atspi_action_get_action_name(action, i, &error), error));
  }
  g_object_unref(action);
  return names;
}

bool AccessibleObject::DoAction(const std::string& name) const {
  const std::vector<std::string> names = Actions();
  AtspiAction* action = atspi_accessible_get_action_iface(object_);
  if (!action) return false;
  bool done = false;
  // With the names "press" and "toggle", asking for "toggle" runs index 1. If an action fails, a
  // later one of the same name is tried.
  for (size_t i = 0; i < names.size() && !done; ++i) {
    if (names[i] != name) continue;
    GError* error = nullptr;
    done = atspi_action_do_action(action, static_cast<gint>(i), &error);
    if (error) g_error_free(error);
  }
  g_object_unref(action);
  return done;
}

std::optional<AccessibleObject> AccessibleObject::Find(
    const std::function<bool(const AccessibleObject&)>& match) const {
  if (match(*this)) return *this;
  for (const AccessibleObject& child : Children()) {
    // Returning at the first hit spares the bus the queries for the remaining siblings.
    if (auto found = child.Find(match)) return found;
  }
  return std::nullopt;
}

std::optional<AccessibleObject> AccessibleObject::Find(const std::string& role, const std::string& name) const {
  // The name is asked for only when the role fits, which saves a call for most non-matching
  // objects.
  return Find([&](const AccessibleObject& o) { return o.Role() == role && o.Name() == name; });
}

std::string AccessibleObject::Tree(int depth) const {
  // Two spaces a level: a slider at depth 2 holding 0.5 prints as "    slider 'Gain' = 0.500000".
  std::string line = std::string(2 * depth, ' ') + Role() + " '" + Name() + "'";
  if (const std::string d = Description(); !d.empty()) line += " [" + d + "]";
  if (HasValue()) line += " = " + std::to_string(Value());
  if (Has("checked")) line += " (checked)";
  line += "\n";
  for (const AccessibleObject& child : Children()) line += child.Tree(depth + 1);
  return line;
}

std::vector<AccessibleObject> AccessibleObject::FindAll(
    const std::function<bool(const AccessibleObject&)>& match) const {
  std::vector<AccessibleObject> found;
  if (match(*this)) found.push_back(*this);
  // A match does not end the descent, so matching objects nested in one another are all returned.
  for (const AccessibleObject& child : Children()) {
    for (AccessibleObject& deeper : child.FindAll(match)) found.push_back(std::move(deeper));
  }
  return found;
}

std::optional<AccessibleObject> WaitForApplication(pid_t pid, std::chrono::milliseconds timeout) {
  // Starting the bus on a first call happens here, outside the timeout, which covers only the
  // search.
  ConnectClient();
  std::optional<AccessibleObject> found;
  WaitFor([&] {
    AtspiAccessible* desktop = atspi_get_desktop(0);
    if (!desktop) return false;
    // Without an event loop the client hears of no new application: it asks again each time.
    atspi_accessible_set_cache_mask(desktop, ATSPI_CACHE_NONE);
    atspi_accessible_clear_cache(desktop);
    // Takes over the desktop's reference and drops it at the end of each attempt.
    const AccessibleObject root(desktop);
    for (const AccessibleObject& application : root.Children()) {
      GError* error = nullptr;
      const guint owner = atspi_accessible_get_process_id(application.object_, &error);
      if (error) g_error_free(error);
      if (static_cast<pid_t>(owner) != pid) continue;
      // The program's tree changes under the test, which reads it without an event loop.
      atspi_accessible_set_cache_mask(application.object_, ATSPI_CACHE_NONE);
      // The copy holds its own reference, so it outlives root and the list of children.
      found = application;
      return true;
    }
    return false;
  }, timeout);
  return found;
}

std::optional<AccessibleObject> WaitForWindow(const AccessibleObject& application, const std::string& name,
                                              std::chrono::milliseconds timeout) {
  std::optional<AccessibleObject> found;
  WaitFor([&] {
    // Looks at direct children only, and afresh on each attempt; a window with the right name that
    // is not yet showing keeps the wait going.
    for (const AccessibleObject& window : application.Children()) {
      if (window.Name() == name && window.Has("showing")) {
        found = window;
        return true;
      }
    }
    return false;
  }, timeout);
  return found;
}

}  // namespace testsupport
