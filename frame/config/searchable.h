#pragma once
// The bases of all configuration holders: a shipped data asset, or a component on a view
// template. Neither has members; they mark what a configuration object is.

class SearchableAsset {
 public:
  virtual ~SearchableAsset() = default;
};

class SearchableBehaviour {
 public:
  virtual ~SearchableBehaviour() = default;
};
