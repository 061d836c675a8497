// Time from process start to the first painted record of the demonstration program,
// offscreen, against the same program with an empty form, both measured in this run. Each
// run replays the script "clock": the program prints the monotonic clock the first time it
// waits for input, when its main form is shown and painted.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

long long NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Milliseconds from the spawn to the clock the program printed; negative when it failed.
double StartUp(const std::string& Program, const std::string& Script) {
  int out[2];
  if (pipe(out) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::string script = Script, flag = "--script", program = Program;
  char* argv[] = {program.data(), flag.data(), script.data(), nullptr};
  pid_t pid = 0;
  const long long t0 = NowNs();
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  char buf[256];
  for (ssize_t n; spawned == 0 && (n = read(out[0], buf, sizeof buf)) > 0;)
    text.append(buf, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  if (spawned == 0) waitpid(pid, &status, 0);
  if (spawned != 0 || text.empty()) return -1;
  return static_cast<double>(std::atoll(text.c_str()) - t0) / 1e6;
}

double Median(std::vector<double> V) {
  std::sort(V.begin(), V.end());
  return V[V.size() / 2];
}

}  // namespace

int main() {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const auto dir = std::filesystem::temp_directory_path() / ("ri-startup-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "aliases.conf") << "DBDEMOS=" << RI_DBDEMOS_DIR << "\n";
  std::ofstream(dir / "clock.txt") << "clock\n";
  setenv("DB_ALIASES", (dir / "aliases.conf").c_str(), 1);
  const std::string script = (dir / "clock.txt").string();

  constexpr int Rounds = 21;
  std::vector<double> empty, demo;
  StartUp(RI_ROWSCDEMO, script);  // warms the file cache for both
  StartUp(RI_ROWSCDEMO_EMPTY, script);
  for (int i = 0; i < Rounds; ++i) {
    empty.push_back(StartUp(RI_ROWSCDEMO_EMPTY, script));
    demo.push_back(StartUp(RI_ROWSCDEMO, script));
  }
  std::filesystem::remove_all(dir);
  if (*std::min_element(empty.begin(), empty.end()) < 0 || *std::min_element(demo.begin(), demo.end()) < 0) {
    std::fprintf(stderr, "a program run failed\n");
    return 1;
  }
  const double e = Median(empty), d = Median(demo);
  std::printf("start-up to the first painted record, offscreen, median of %d runs\n", Rounds);
  std::printf("  empty form (the framework's own start-up)  %8.2f ms\n", e);
  std::printf("  rowscdemo on the sample database           %8.2f ms\n", d);
  std::printf("  ratio %.2f: the database and the inspector add %.2f ms, %.0f%% of the framework's start-up\n",
              d / e, d - e, 100.0 * (d - e) / e);
  return 0;
}
