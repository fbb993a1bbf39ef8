/*
 * Builds matchers from component indices or from other matchers and keeps their three sets sorted
 * and free of duplicates. Equality and hashing rely on that form, since they compare and mix the
 * sets element by element. Each change to a set ends in Update, which rebuilds the union and drops
 * the cached hash, text and group. Hash and text are then computed again on demand.
 */
#include "platform/ecs/matcher.h"

#include "platform/ecs/entity.h"
#include "platform/ecs/errors.h"

#include <algorithm>

namespace ecs {
namespace {

// An empty set adds nothing, and the dot appears only after earlier text, so a lone NoneOf starts
// without one. An index outside the names table is printed in decimal.
void AppendSet(std::string& out, const char* label, const std::vector<int>& set, const Matcher::Names* names) {
  if (set.empty()) return;
  if (!out.empty()) out += '.';
  out += label;
  out += '(';
  for (std::size_t i = 0; i < set.size(); ++i) {
    if (i) out += ", ";
    const int index = set[i];
    if (names && index >= 0 && static_cast<std::size_t>(index) < names->size())
      out += (*names)[static_cast<std::size_t>(index)];
    else
      out += std::to_string(index);
  }
  out += ')';
}

std::vector<const Matcher*> Pointers(std::initializer_list<Matcher::MatcherRef> matchers) {
  std::vector<const Matcher*> out;
  out.reserve(matchers.size());
  for (const Matcher& m : matchers) out.push_back(&m);
  return out;
}

}  // namespace

// Sorting comes first because unique drops only adjacent repeats: {5, 2, 5} becomes {2, 5, 5},
// then {2, 5}.
std::vector<int> Matcher::Normalize(std::span<const int> indices) {
  std::vector<int> out(indices.begin(), indices.end());
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// Tests the size of the union, so AllOf(3, 3) passes as one index, while an empty matcher throws
// just as one with two indices does. The first names table found wins; later ones are ignored.
std::vector<int> Matcher::IndicesOf(std::span<const Matcher* const> matchers, const Names** names) {
  std::vector<int> out;
  out.reserve(matchers.size());
  for (const Matcher* m : matchers) {
    if (m->indices_.size() != 1) {
      throw MatcherError(
          "matcher.indices.Length must be 1 but was " + std::to_string(m->indices_.size()) + " (" + m->ToString() + ")",
          "Only matchers of a single component can be combined.");
    }
    out.push_back(m->indices_[0]);
    if (*names == nullptr && m->names_ != nullptr) *names = m->names_;
  }
  return out;
}

Matcher Matcher::AllOf(std::initializer_list<int> indices) {
  return AllOf(std::span<const int>(indices.begin(), indices.size()));
}

Matcher Matcher::AllOf(std::span<const int> indices) {
  Matcher m;
  m.allOf_ = Normalize(indices);
  m.Update();
  return m;
}

Matcher Matcher::AllOf(std::initializer_list<MatcherRef> matchers) {
  auto ptrs = Pointers(matchers);
  return AllOf(std::span<const Matcher* const>(ptrs));
}

Matcher Matcher::AllOf(std::span<const Matcher* const> matchers) {
  const Names* names = nullptr;
  std::vector<int> indices = IndicesOf(matchers, &names);
  Matcher m = AllOf(std::span<const int>(indices));
  m.names_ = names;
  return m;
}

Matcher Matcher::AnyOf(std::initializer_list<int> indices) {
  return AnyOf(std::span<const int>(indices.begin(), indices.size()));
}

Matcher Matcher::AnyOf(std::span<const int> indices) {
  Matcher m;
  m.anyOf_ = Normalize(indices);
  m.Update();
  return m;
}

Matcher Matcher::AnyOf(std::initializer_list<MatcherRef> matchers) {
  auto ptrs = Pointers(matchers);
  return AnyOf(std::span<const Matcher* const>(ptrs));
}

Matcher Matcher::AnyOf(std::span<const Matcher* const> matchers) {
  const Names* names = nullptr;
  std::vector<int> indices = IndicesOf(matchers, &names);
  Matcher m = AnyOf(std::span<const int>(indices));
  m.names_ = names;
  return m;
}

// Repeated calls accumulate: {4} followed by {2, 4} gives {2, 4}. A names table already present is
// kept.
void Matcher::AddNoneOf(std::vector<int> indices, const Names* names) {
  indices.insert(indices.end(), noneOf_.begin(), noneOf_.end());
  noneOf_ = Normalize(indices);
  if (names_ == nullptr) names_ = names;
  Update();
}

Matcher& Matcher::NoneOf(std::initializer_list<int> indices) & {
  AddNoneOf(std::vector<int>(indices), nullptr);
  return *this;
}

Matcher& Matcher::NoneOf(std::initializer_list<MatcherRef> matchers) & {
  const Names* names = nullptr;
  auto ptrs = Pointers(matchers);
  // May throw, and runs before anything is changed, so a rejected argument leaves this matcher as
  // it was.
  std::vector<int> indices = IndicesOf(ptrs, &names);
  AddNoneOf(std::move(indices), names);
  return *this;
}

Matcher Matcher::NoneOf(std::initializer_list<int> indices) && {
  // Inside the body *this is an lvalue, so this picks the & overload and doesn't recurse.
  NoneOf(indices);
  return std::move(*this);
}

Matcher Matcher::NoneOf(std::initializer_list<MatcherRef> matchers) && {
  NoneOf(matchers);
  return std::move(*this);
}

void Matcher::componentNames(const Names* names) {
  names_ = names;
  // Only the text depends on names; the hash and the remembered group stay valid.
  text_.clear();
}

// Must follow each change to the three sets, or lookups would go on using the hash and group of
// the old ones.
void Matcher::Update() {
  std::vector<int> all;
  all.reserve(allOf_.size() + anyOf_.size() + noneOf_.size());
  all.insert(all.end(), allOf_.begin(), allOf_.end());
  all.insert(all.end(), anyOf_.begin(), anyOf_.end());
  all.insert(all.end(), noneOf_.begin(), noneOf_.end());
  indices_ = Normalize(all);
  hashValid_ = false;
  cachedContextId_ = 0;
  cachedGroup_ = nullptr;
  text_.clear();
}

bool Matcher::operator==(const Matcher& other) const noexcept {
  return allOf_ == other.allOf_ && anyOf_ == other.anyOf_ && noneOf_ == other.noneOf_;
}

std::size_t Matcher::hash() const noexcept {
  if (!hashValid_) {
    std::size_t h = 1469598103934665603ull;
    auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    // Tripling the index and adding 0, 1 or 2 keeps the sets apart: index 4 enters as 12, 13 or 14
    // depending on its set.
    for (int i : allOf_) mix(static_cast<std::size_t>(i) * 3 + 0);
    mix(0xa11);
    for (int i : anyOf_) mix(static_cast<std::size_t>(i) * 3 + 1);
    mix(0xa4f);
    for (int i : noneOf_) mix(static_cast<std::size_t>(i) * 3 + 2);
    hash_ = h;
    hashValid_ = true;
  }
  return hash_;
}

// Empty text means not built yet. The returned reference is to the cache itself, so its content
// changes when the matcher does.
const std::string& Matcher::ToString() const {
  if (text_.empty()) {
    AppendSet(text_, "AllOf", allOf_, names_);
    AppendSet(text_, "AnyOf", anyOf_, names_);
    AppendSet(text_, "NoneOf", noneOf_, names_);
  }
  return text_;
}

// The trigger holds its own copy of the matcher, so a later NoneOf on this one doesn't alter it.
TriggerOnEvent Matcher::Added() const { return {*this, GroupEvent::Added}; }
TriggerOnEvent Matcher::Removed() const { return {*this, GroupEvent::Removed}; }
TriggerOnEvent Matcher::AddedOrRemoved() const { return {*this, GroupEvent::AddedOrRemoved}; }

}  // namespace ecs
