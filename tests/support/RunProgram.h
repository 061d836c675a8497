// Runs a program as a person would start it and collects what it printed and how it ended:
// for checks of a whole program's life, its exit among them.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct TProgramResult {
  int Status = -1;  // as waitpid reports it
  std::string Out;
  std::string Err;
  bool Exited(int Code) const { return WIFEXITED(Status) && WEXITSTATUS(Status) == Code; }
  // "exit 0", "signal 11" ...: for failure messages.
  std::string How() const {
    if (WIFEXITED(Status)) return "exit " + std::to_string(WEXITSTATUS(Status));
    if (WIFSIGNALED(Status)) return "signal " + std::to_string(WTERMSIG(Status));
    return "status " + std::to_string(Status);
  }
};

// Env: a value sets the variable, nullopt removes it. A program still running after
// TimeoutMs is killed (the status then says so).
inline TProgramResult RunProgram(const std::vector<std::string>& Args,
                                 const std::map<std::string, std::optional<std::string>>& Env = {},
                                 int TimeoutMs = 120000) {
  TProgramResult r;
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0) return r;
  if (pipe2(err, O_CLOEXEC) != 0) {
    close(out[0]);
    close(out[1]);
    return r;
  }
  std::vector<char*> argv;
  for (const std::string& a : Args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // The environment is made before the fork: the child of a threaded process only execs.
  std::vector<std::string> vars;
  for (char** e = environ; *e; ++e) {
    const std::string v(*e);
    if (!Env.count(v.substr(0, v.find('=')))) vars.push_back(v);
  }
  for (const auto& [k, v] : Env)
    if (v) vars.push_back(k + "=" + *v);
  // A sanitizer build's leak check reports the suppressions it used on standard error:
  // statistics of the build, not output of the program.
  if (!Env.count("LSAN_OPTIONS")) {
    const char* lsan = std::getenv("LSAN_OPTIONS");
    std::erase_if(vars, [](const std::string& v) { return v.starts_with("LSAN_OPTIONS="); });
    vars.push_back(std::string("LSAN_OPTIONS=") + (lsan && *lsan ? std::string(lsan) + ":" : "") +
                   "print_suppressions=0");
  }
  std::vector<char*> envp;
  for (std::string& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&r.Out, &r.Err};
  int open = 2, waited = 0;
  while (open > 0 && waited < TimeoutMs) {
    const int n = poll(fds, 2, 100);
    if (n == 0) waited += 100;
    if (n < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buf[4096];
      const ssize_t got = read(fds[i].fd, buf, sizeof buf);
      if (got > 0) {
        sinks[i]->append(buf, static_cast<std::size_t>(got));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  if (open > 0) kill(pid, SIGKILL);
  for (pollfd& f : fds)
    if (f.fd >= 0) close(f.fd);
  waitpid(pid, &r.Status, 0);
  return r;
}
