/*
 * Routes calls by class and method name to registered functions, through a map of classes that
 * each hold a map of methods. Every failed call, whether the lookup misses or the method throws,
 * ends as a result with ok false and an error text, logged at one place before it is returned.
 */
#include "platform/engine/plugins.h"

#include "platform/engine/log.h"

#include <utility>

namespace engine {

void Plugins::registerMethod(const std::string& className, const std::string& methodName, Method method) {
  // Creates the class entry on first use; registering the same name again replaces the earlier
  // method.
  classes_[className][methodName] = std::move(method);
}

void Plugins::unregisterClass(std::string_view className) {
  if (auto it = classes_.find(className); it != classes_.end()) classes_.erase(it);
}

bool Plugins::hasClass(std::string_view className) const { return classes_.find(className) != classes_.end(); }

bool Plugins::hasMethod(std::string_view className, std::string_view methodName) const {
  auto c = classes_.find(className);
  return c != classes_.end() && c->second.find(methodName) != c->second.end();
}

PluginResult Plugins::callStatic(std::string_view className, std::string_view methodName,
                                 const std::vector<PluginValue>& args) {
  PluginResult result;
  auto c = classes_.find(className);
  if (c == classes_.end()) {
    result.error = fmt::format("plug-in class not found: {}", className);
  } else if (auto m = c->second.find(methodName); m == c->second.end() || !m->second) {
    // A method registered as an empty function also lands here, so it is never invoked.
    result.error = fmt::format("plug-in method not found: {}.{}", className, methodName);
  } else {
    // Copy the method: it may unregister its own class while it runs.
    const Method method = m->second;
    try {
      result.value = method(args);
      // Set only after the method has returned, so a throw leaves ok false.
      result.ok = true;
    } catch (...) {
      result.error = fmt::format("plug-in call {}.{} failed: {}", className, methodName,
                                 describeException(std::current_exception()));
    }
  }
  if (!result.ok) logError("{}", result.error);
  return result;
}

PluginResult PluginClass::callStatic(std::string_view methodName, const std::vector<PluginValue>& args) const {
  // The name is looked up on each call, so later registrations and removals take effect; the
  // Plugins object must outlive this one.
  return plugins_->callStatic(name_, methodName, args);
}

}  // namespace engine
