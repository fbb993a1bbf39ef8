#pragma once
// Stand-ins for rows of the main list that record what reaches them, in order.
#include "entity/app/feature.h"
#include "entity/app/generated/App.h"
#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "frame/core/app_systems_rows.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace frame_test {

struct Journal {
  std::vector<std::string> lines;
  std::vector<std::string> Phase(const std::string& phase) const {
    std::vector<std::string> out;
    const std::string suffix = "." + phase;
    for (const auto& l : lines)
      if (l.size() > suffix.size() && l.compare(l.size() - suffix.size(), suffix.size(), suffix) == 0)
        out.push_back(l.substr(0, l.size() - suffix.size()));
    return out;
  }
};

// A feature that writes "<row>.<phase>" for every phase that reaches it, and remembers
// whether AllScenesPreloaded was already set when it was built.
class RecordingRow : public Feature {
 public:
  RecordingRow(std::string row, Journal& journal, AppContext& app)
      : row_(std::move(row)), journal_(journal), app_(app), builtAfterScenesPreloaded(app.areAllScenesPreloaded()) {
    journal_.lines.push_back(row_ + ".Construct");
    // A list runs only its members: the first member writes the execute and cleanup lines.
    Add(std::make_shared<Probe>(*this));
  }
  void Initialize() override {
    journal_.lines.push_back(row_ + ".Initialize");
    Feature::Initialize();
  }
  void TearDown() override {
    journal_.lines.push_back(row_ + ".TearDown");
    Feature::TearDown();
  }

  const std::string& row() const { return row_; }

 private:
  struct Probe final : ecs::IExecuteSystem, ecs::ICleanupSystem {
    explicit Probe(RecordingRow& owner) : row(owner) {}
    void Execute() override {
      row.journal_.lines.push_back(row.row_ + ".Execute");
      row.pausedAtExecute.push_back(row.app_.isAppPaused());
    }
    void Cleanup() override { row.journal_.lines.push_back(row.row_ + ".Cleanup"); }
    RecordingRow& row;
  };

  std::string row_;
  Journal& journal_;
  AppContext& app_;

 public:
  const bool builtAfterScenesPreloaded;
  std::vector<bool> pausedAtExecute;
};

// Sets a recording stand-in on a row; the built instance is kept in *out when given.
inline void Record(AppSystemsRows& rows, const std::string& row, Journal& journal,
                   std::shared_ptr<RecordingRow>* out = nullptr) {
  rows.Set(row, [row, &journal, out](const AppSystemsEnvironment& env) -> std::shared_ptr<ecs::ISystem> {
    auto r = std::make_shared<RecordingRow>(row, journal, env.contexts.app());
    if (out) *out = r;
    return r;
  });
}

}  // namespace frame_test
