// Runs one command as a process of its own and prints what that process cost, as
// `figure NAME VALUE` lines on standard output:
//
//   figure wall_s 0.118          wall time from the fork to the end of the process
//   figure user_s 0.110          CPU time in user mode
//   figure sys_s 0.004           CPU time in the kernel
//   figure peak_rss_mb 13.2      the process's peak resident memory (ru_maxrss from wait4)
//
// usage: glimmerfen_measure_process [--stdout FILE] -- COMMAND [ARGS...]
//
// The command's standard output goes to FILE (default /dev/null); its standard error is
// kept. The exit status is the command's. This program stays small on purpose: the kernel
// carries the pre-exec memory of a forked child into its peak, so the peak reported is the
// larger of this launcher's (about 1 MB) and the command's own.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

double seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
}

double now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

int usage() {
  std::fputs("usage: glimmerfen_measure_process [--stdout FILE] -- COMMAND [ARGS...]\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const char* out_path = "/dev/null";
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (std::strcmp(argv[i], "--stdout") == 0 && i + 1 < argc) {
      out_path = argv[++i];
    } else {
      return usage();
    }
  }
  if (i + 1 >= argc) return usage();
  char** command = argv + i + 1;

  const int out = open(out_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) {
    std::fprintf(stderr, "glimmerfen_measure_process: cannot write '%s': %s\n", out_path,
                 std::strerror(errno));
    return 2;
  }
  std::fflush(stdout);

  const double start = now();
  const pid_t child = fork();
  if (child < 0) {
    std::perror("glimmerfen_measure_process: fork");
    return 2;
  }
  if (child == 0) {
    dup2(out, STDOUT_FILENO);
    execvp(command[0], command);
    std::fprintf(stderr, "glimmerfen_measure_process: cannot run '%s': %s\n", command[0],
                 std::strerror(errno));
    _exit(127);
  }
  close(out);

  int status = 0;
  rusage usage{};
  while (wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::perror("glimmerfen_measure_process: wait4");
      return 2;
    }
  }
  const double wall = now() - start;

  std::printf("figure wall_s %.6f\n", wall);
  std::printf("figure user_s %.6f\n", seconds(usage.ru_utime));
  std::printf("figure sys_s %.6f\n", seconds(usage.ru_stime));
  std::printf("figure peak_rss_mb %.3f\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  std::fprintf(stderr, "glimmerfen_measure_process: '%s' ended by signal %d\n", command[0],
               WTERMSIG(status));
  return 128 + WTERMSIG(status);
}
