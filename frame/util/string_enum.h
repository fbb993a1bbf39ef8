#pragma once
// Base of classes whose instances stand for fixed string constants (skin types, ...).
#include <string>
#include <utility>

class StringEnum {
 public:
  std::string Value;

  StringEnum() = default;
  explicit StringEnum(std::string value) : Value(std::move(value)) {}
  virtual ~StringEnum() = default;

  operator const std::string&() const { return Value; }  // NOLINT: converts like the text it stands for
  friend bool operator==(const StringEnum& a, const StringEnum& b) { return a.Value == b.Value; }
};
