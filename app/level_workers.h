#pragma once
// The worker processes of the level tools: each level runs in a process of its own, which
// writes a small text report back through a pipe when it is done.
#include "app/wiring.h"
#include "platform/engine/clock.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace level_workers {

// A worker's fresh temporary directory, named from `prefix` ("twinspot-levels"); it is removed,
// with what is in it, when this goes. Throws when none can be made.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary directory");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The app's options for a worker's run: its data in `dir`, the shipped assets, `seed`, frames
// of 1/60 s from the clock's default start, and no network.
inline AppOptions WorkerRunOptions(const std::filesystem::path& dir, int seed) {
  AppOptions options;
  options.dataDir = dir;
  options.assetsRoot = TWINSPOT_ASSETS_DIR;
  options.seed = seed;
  options.fixedDt = 1.0 / 60.0;
  options.startTime = engine::ManualClock::defaultStart();
  options.offline = true;
  return options;
}

struct Worker {
  pid_t pid = -1;
  int fd = -1;
  int level = 0;
  std::string text;
};

// Starts a worker process for `level` that runs `work`; what it writes comes back through a
// pipe. A throwing `work` adds "error <what>" to the report and ends the process with 1.
inline Worker Spawn(int level, const std::function<void(std::ostream&)>& work) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error(fmt::format("pipe: {}", std::strerror(errno)));
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error(fmt::format("fork: {}", std::strerror(errno)));
  if (pid == 0) {
    close(fds[0]);
    std::ostringstream out;
    int status = 0;
    try {
      work(out);
    } catch (const std::exception& e) {
      out << "error " << e.what() << "\n";
      status = 1;
    }
    const std::string text = out.str();
    for (std::size_t done = 0; done < text.size();) {
      const ssize_t n = write(fds[1], text.data() + done, text.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    close(fds[1]);
    std::fflush(nullptr);
    _exit(status);
  }
  close(fds[1]);
  return Worker{pid, fds[0], level, {}};
}

// Reads the report of a worker that has ended into its text. The report is written at the
// end and is small, so the pipe holds it whole.
inline void ReadReport(Worker& w) {
  char buffer[4096];
  for (ssize_t n; (n = read(w.fd, buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    w.text.append(buffer, static_cast<std::size_t>(n));
  }
  close(w.fd);
}

// What went wrong with a worker that ended with `status` (waitpid's); empty for a clean exit.
inline std::string AbnormalEnd(int status) {
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
  return WIFSIGNALED(status) ? fmt::format("killed by signal {}", WTERMSIG(status))
                             : fmt::format("exit status {}", WEXITSTATUS(status));
}

// Waits for the worker `pid`, or any worker for -1; the pid that ended and its status.
inline std::pair<pid_t, int> WaitFor(pid_t pid) {
  int status = 0;
  pid_t ended;
  while ((ended = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  if (ended < 0) throw std::runtime_error(fmt::format("waitpid: {}", std::strerror(errno)));
  return {ended, status};
}

// The outcome of a worker that has ended with `status` (waitpid's): its report as `parse`
// reads it, with the abnormal end as the error where the report names none.
template <class Outcome>
Outcome Collect(Worker& w, int status, Outcome (*parse)(const std::string&)) {
  ReadReport(w);
  Outcome outcome = parse(w.text);
  if (outcome.error.empty()) outcome.error = AbnormalEnd(status);
  return outcome;
}

// The last level to run, from the probe's outcome (its level count): `count` levels from
// `first`, or to the last level for a negative `count`. Throws when the probe failed.
template <class Outcome>
int LastLevel(const Outcome& probe, int first, int count) {
  if (!probe.error.empty() || probe.levelCount < 0)
    throw std::runtime_error("the level set could not be loaded: " + probe.error);
  return count < 0 ? probe.levelCount : std::min(probe.levelCount, first - 1 + count);
}

// Runs a worker for each of `levels`, in their order, at most `jobs` at once: `spawn` starts
// one, and `ended` hears each as it ends, with its waitpid status.
inline void RunAll(const std::vector<int>& levels, int jobs, const std::function<Worker(int)>& spawn,
                   const std::function<void(Worker&, int)>& ended) {
  std::vector<Worker> running;
  std::size_t next = 0;
  while (next < levels.size() || !running.empty()) {
    while (next < levels.size() && static_cast<int>(running.size()) < jobs) running.push_back(spawn(levels[next++]));
    // Whichever worker ends first makes room for the next level.
    const auto [pid, status] = WaitFor(-1);
    auto it = std::find_if(running.begin(), running.end(), [pid = pid](const Worker& w) { return w.pid == pid; });
    if (it == running.end()) continue;
    Worker w = *it;
    running.erase(it);
    ended(w, status);
  }
}

}  // namespace level_workers
