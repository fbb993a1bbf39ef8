#pragma once
// The bridge to native plug-ins: static methods of named classes, called with a list of
// values. Plug-ins (or their stand-ins) register their methods in code. A call to an unknown
// class or method, or one whose method throws, gives an error result (and a logged error),
// never a crash.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

using PluginValue = std::variant<std::monostate, bool, std::int32_t, std::int64_t, float, double, std::string>;

struct PluginResult {
  bool ok = false;
  PluginValue value;  // monostate for void methods and errors
  std::string error;  // empty when ok

  explicit operator bool() const { return ok; }
  // The value when the call succeeded and returned a T.
  template <class T>
  std::optional<T> as() const {
    if (!ok) return std::nullopt;
    if (const T* v = std::get_if<T>(&value)) return *v;
    return std::nullopt;
  }
};

class Plugins;

// A named class of the bridge, kept by code that calls it often. Calls to a class that is
// not registered are error results, as with Plugins::callStatic.
class PluginClass {
 public:
  PluginClass(Plugins& plugins, std::string className) : plugins_(&plugins), name_(std::move(className)) {}
  const std::string& name() const { return name_; }
  PluginResult callStatic(std::string_view methodName, const std::vector<PluginValue>& args = {}) const;

 private:
  Plugins* plugins_;
  std::string name_;
};

class Plugins {
 public:
  using Method = std::function<PluginValue(const std::vector<PluginValue>& args)>;

  void registerMethod(const std::string& className, const std::string& methodName, Method method);
  void unregisterClass(std::string_view className);
  bool hasClass(std::string_view className) const;
  bool hasMethod(std::string_view className, std::string_view methodName) const;

  PluginResult callStatic(std::string_view className, std::string_view methodName,
                          const std::vector<PluginValue>& args = {});
  PluginClass getClass(std::string className) { return PluginClass(*this, std::move(className)); }

 private:
  std::map<std::string, std::map<std::string, Method, std::less<>>, std::less<>> classes_;
};

}  // namespace engine
