#pragma once
// Matchers: a set of entities described by the components they hold — all of some indices,
// at least one of others, none of a third set. Matchers are values; equal matchers (same
// three index sets, whatever the names table) share one group in a context.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

namespace ecs {

class Entity;
class GroupBase;
class Matcher;

// What a collector gathers from a group.
enum class GroupEvent { Added, Removed, AddedOrRemoved };

// A matcher with the group event a collector listens for.
struct TriggerOnEvent;

class Matcher {
 public:
  using MatcherRef = std::reference_wrapper<const Matcher>;
  using Names = std::vector<std::string>;

  // All-of over component indices (each kept once, ascending). No names table.
  static Matcher AllOf(std::initializer_list<int> indices);
  static Matcher AllOf(std::span<const int> indices);
  // All-of over single-index matchers; the names table comes from the given matchers.
  // Throws MatcherError when a given matcher stands for more than one index.
  static Matcher AllOf(std::initializer_list<MatcherRef> matchers);
  static Matcher AllOf(std::span<const Matcher* const> matchers);
  static Matcher AnyOf(std::initializer_list<int> indices);
  static Matcher AnyOf(std::span<const int> indices);
  static Matcher AnyOf(std::initializer_list<MatcherRef> matchers);
  static Matcher AnyOf(std::span<const Matcher* const> matchers);

  // Adds a none-of set. On a named matcher (an lvalue) it changes that matcher; on a
  // temporary it gives the changed value. Same single-index rule as AllOf(matchers).
  Matcher& NoneOf(std::initializer_list<int> indices) &;
  Matcher& NoneOf(std::initializer_list<MatcherRef> matchers) &;
  Matcher NoneOf(std::initializer_list<int> indices) &&;
  Matcher NoneOf(std::initializer_list<MatcherRef> matchers) &&;

  // The names table used by the printed form. The matcher keeps the pointer, not a copy.
  void componentNames(const Names* names);
  const Names* componentNames() const noexcept { return names_; }

  const std::vector<int>& allOfIndices() const noexcept { return allOf_; }
  const std::vector<int>& anyOfIndices() const noexcept { return anyOf_; }
  const std::vector<int>& noneOfIndices() const noexcept { return noneOf_; }
  // Union of the three sets, each index once, ascending.
  const std::vector<int>& indices() const noexcept { return indices_; }

  bool Matches(const Entity& entity) const noexcept;  // defined in entity.h

  // Equality and hash over the three index sets; the names table plays no part.
  bool operator==(const Matcher& other) const noexcept;
  std::size_t hash() const noexcept;

  // "AllOf(AdId, Game).NoneOf(Destroyed)"; indices in decimal without a names table.
  // Built at first use and kept until the matcher changes.
  const std::string& ToString() const;

  TriggerOnEvent Added() const;
  TriggerOnEvent Removed() const;
  TriggerOnEvent AddedOrRemoved() const;

 private:
  friend class ContextBase;
  Matcher() = default;
  static std::vector<int> Normalize(std::span<const int> indices);
  static std::vector<int> IndicesOf(std::span<const Matcher* const> matchers, const Names** names);
  void AddNoneOf(std::vector<int> indices, const Names* names);
  void Update();  // recompute the union and forget caches

  std::vector<int> allOf_;
  std::vector<int> anyOf_;
  std::vector<int> noneOf_;
  std::vector<int> indices_;
  const Names* names_ = nullptr;
  mutable std::string text_;
  mutable std::size_t hash_ = 0;
  mutable bool hashValid_ = false;
  // The group this matcher found last, in the context with this id (ids are never reused):
  // a unique-component lookup with a cached matcher skips the hash look-up.
  mutable std::uint64_t cachedContextId_ = 0;
  mutable GroupBase* cachedGroup_ = nullptr;
};

struct TriggerOnEvent {
  Matcher matcher;
  GroupEvent groupEvent;
};

struct MatcherHash {
  std::size_t operator()(const Matcher& m) const noexcept { return m.hash(); }
};

}  // namespace ecs

template <>
struct std::hash<ecs::Matcher> {
  std::size_t operator()(const ecs::Matcher& m) const noexcept { return m.hash(); }
};
