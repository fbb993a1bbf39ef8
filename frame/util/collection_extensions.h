#pragma once
// List, array, sequence and map helpers shared by the frame, the game and the meta features.
#include "frame/util/int_extensions.h"
#include "frame/util/random_service.h"

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <unordered_set>
#include <utility>
#include <vector>

namespace IListExtensions {

// Fisher-Yates from the end, in place: one draw of Int(i) per step, so equal seeds give
// equal orders. Uses RandomService::Game when no stream is given.
template <class T>
void Shuffle(std::vector<T>& list, RandomService* randomService = nullptr) {
  if (list.size() < 2) return;
  RandomService* random = randomService ? randomService : RandomService::Game.get();
  if (!random) throw std::logic_error("Shuffle: no random stream given and RandomService::Game is not set");
  int32_t i = static_cast<int32_t>(list.size());
  while (i > 1) {
    const int32_t j = random->Int(i);
    --i;
    std::swap(list[static_cast<size_t>(j)], list[static_cast<size_t>(i)]);
  }
}

// The element at Mod(index, count); the default value for an empty list.
template <class T>
T GetAtIndexWrapped(const std::vector<T>& list, int32_t index) {
  if (list.empty()) return T{};
  return list[static_cast<size_t>(IntExtensions::Mod(index, static_cast<int32_t>(list.size())))];
}

// The element at index clamped to 0 .. count - 1; the default value for an empty list.
template <class T>
T GetAtIndexClamped(const std::vector<T>& list, int32_t index) {
  if (list.empty()) return T{};
  const int32_t last = static_cast<int32_t>(list.size()) - 1;
  return list[static_cast<size_t>(std::clamp(index, 0, last))];
}

}  // namespace IListExtensions

// Copy-on-change arrays. An array is shared (std::shared_ptr) so that "unchanged" can hand
// back the very same instance; changes always build a new one.
namespace ArrayExtension {

template <class T>
using Array = std::shared_ptr<const std::vector<T>>;

// A new array: the source's elements, then the element. A null source counts as empty.
template <class T>
Array<T> Add(const Array<T>& source, const T& element) {
  auto out = std::make_shared<std::vector<T>>();
  if (source) {
    out->reserve(source->size() + 1);
    out->insert(out->end(), source->begin(), source->end());
  }
  out->push_back(element);
  return out;
}

// A new array without the element at index; the index must lie inside the array.
template <class T>
Array<T> RemoveAt(const Array<T>& source, int32_t index) {
  const size_t count = source ? source->size() : 0;
  if (index < 0 || static_cast<size_t>(index) >= count)
    throw std::out_of_range(fmt::format("RemoveAt: index {} is outside an array of {}", index, count));
  auto out = std::make_shared<std::vector<T>>();
  out->reserve(count - 1);
  out->insert(out->end(), source->begin(), source->begin() + index);
  out->insert(out->end(), source->begin() + index + 1, source->end());
  return out;
}

// Without the first element equal to the given one; the same instance when there is none.
template <class T>
Array<T> Remove(const Array<T>& source, const T& element) {
  if (!source) return source;
  const auto it = std::find(source->begin(), source->end(), element);
  if (it == source->end()) return source;
  return RemoveAt(source, static_cast<int32_t>(it - source->begin()));
}

}  // namespace ArrayExtension

namespace IEnumerableExtensions {

// A lazy view of the elements whose key has not been produced before, in source order.
// Each iteration starts with no key seen. The source must outlive the view.
template <class Range, class KeySelector>
class DistinctView {
  using SourceIt = decltype(std::begin(std::declval<const Range&>()));
  using Element = std::remove_cvref_t<decltype(*std::declval<SourceIt>())>;
  using Key = std::remove_cvref_t<std::invoke_result_t<KeySelector&, const Element&>>;

 public:
  class iterator {
   public:
    using value_type = Element;
    using difference_type = std::ptrdiff_t;
    using reference = const Element&;
    using pointer = const Element*;
    using iterator_category = std::input_iterator_tag;

    iterator() = default;
    iterator(SourceIt it, SourceIt end, const KeySelector* key)
        : it_(it), end_(end), key_(key), seen_(std::make_shared<std::unordered_set<Key>>()) {
      SkipSeen();
    }
    reference operator*() const { return *it_; }
    pointer operator->() const { return &*it_; }
    iterator& operator++() {
      ++it_;
      SkipSeen();
      return *this;
    }
    void operator++(int) { ++*this; }
    friend bool operator==(const iterator& a, const iterator& b) { return a.it_ == b.it_; }

   private:
    // Moves to the next element whose key is new and records that key.
    void SkipSeen() {
      for (; it_ != end_; ++it_)
        if (seen_->insert((*key_)(*it_)).second) return;
    }
    SourceIt it_{}, end_{};
    const KeySelector* key_ = nullptr;
    std::shared_ptr<std::unordered_set<Key>> seen_;
  };

  DistinctView(const Range& source, KeySelector key) : source_(&source), key_(std::move(key)) {}
  iterator begin() const { return iterator(std::begin(*source_), std::end(*source_), &key_); }
  iterator end() const { return iterator(std::end(*source_), std::end(*source_), &key_); }

 private:
  const Range* source_;
  KeySelector key_;
};

template <class Range, class KeySelector>
DistinctView<Range, KeySelector> Distinct(const Range& source, KeySelector keySelector) {
  return DistinctView<Range, KeySelector>(source, std::move(keySelector));
}

}  // namespace IEnumerableExtensions

namespace DictionaryExtensions {

// A new map with every pair of the first map and then of the second. A key present in both
// is refused with std::invalid_argument.
template <class Map>
Map Combine(const Map& dictionary, const Map& other) {
  Map out = dictionary;
  for (const auto& [key, value] : other) {
    if (!out.emplace(key, value).second)
      throw std::invalid_argument("Combine: an item with the same key has already been added");
  }
  return out;
}

}  // namespace DictionaryExtensions
