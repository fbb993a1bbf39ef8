#pragma once
// The level builder of a hosted game, held by the Game component `LevelProvider`.
#include <memory>

class ILevelProvider {
 public:
  virtual ~ILevelProvider() = default;

  // Prepares the builder once (the puzzle's builder sets `LevelCount`).
  virtual void Initialize() = 0;
  // Builds a fresh board for the configured level index `level`.
  virtual void CreateLevel(int level) = 0;
  // Adds the blocks of level `level` onto the board that remains.
  virtual void CreateNextLevel(int level) = 0;
  // Clears the level state and flags the level's own entities destroyed.
  virtual void CleanUp() = 0;
  virtual void OnLevelStart(int level) = 0;
  virtual void OnLevelComplete(int level) = 0;
  virtual void OnLevelFailed(int level) = 0;
};

// A hosted game with levels: it supplies the level builder that the level flow drives.
class ILevelBasedGame {
 public:
  virtual ~ILevelBasedGame() = default;
  virtual std::shared_ptr<ILevelProvider> LevelProvider() = 0;
};
