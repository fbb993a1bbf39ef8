#pragma once
// The worker processes of the level tools: each level runs in a process of its own, which
// writes a small text report back through a pipe when it is done.
#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace level_workers {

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

}  // namespace level_workers
