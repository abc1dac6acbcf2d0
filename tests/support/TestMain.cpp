// The tests' main: GoogleTest's, and on Linux a crash report. A test that crashes once in a
// parallel run and never again leaves only "SEGFAULT" behind; this prints the faulting thread's
// stack and a line for every other thread first (gdb attached to the dying process; without
// gdb, the bare return addresses), then dies of the same signal, so CTest still reports the
// crash as it was.
#include <gtest/gtest.h>

// Under AddressSanitizer its own report, which knows more, is left in charge.
#if defined(__linux__) && !defined(__EMSCRIPTEN__) && !defined(__SANITIZE_ADDRESS__)
#include <execinfo.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

namespace {

void Say(const char* text) {
  ssize_t ignored = write(STDERR_FILENO, text, strlen(text));
  (void)ignored;
}

/// `n` in decimal into `out` (room for 24), without the allocating formatters.
char* Decimal(long n, char* out) {
  char digits[24];
  int k = 0;
  do {
    digits[k++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0 && k < 23);
  int i = 0;
  while (k > 0) out[i++] = digits[--k];
  out[i] = '\0';
  return out;
}

void OnFatalSignal(int sig) {
  // Once: a second fault while reporting goes straight to the default action.
  signal(sig, SIG_DFL);
  char number[24], pid[24];
  Say("\n*** fatal signal ");
  Say(Decimal(sig, number));
  Say(" (");
  Say(strsignal(sig));
  Say("); the stacks:\n");
  Decimal(static_cast<long>(getpid()), pid);
  const pid_t child = fork();
  if (child == 0) {
    dup2(STDERR_FILENO, STDOUT_FILENO);
    execlp("gdb", "gdb", "-batch", "-nx", "-p", pid, "-ex", "bt 60", "-ex", "info threads", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    Say("(no gdb: return addresses of the faulting thread, for addr2line -e BINARY)\n");
    void* frames[64];
    backtrace_symbols_fd(frames, backtrace(frames, 64), STDERR_FILENO);
  }
  raise(sig);
}

void ReportCrashes() {
  // gdb is a child of the process it attaches to; Yama's default lets only ancestors trace.
  prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
  // Its own stack, so an overflowing test's report still has room to run.
  static char stack[64 * 1024];
  stack_t alt{};
  alt.ss_sp = stack;
  alt.ss_size = sizeof stack;
  sigaltstack(&alt, nullptr);
  struct sigaction action {};
  action.sa_handler = OnFatalSignal;
  action.sa_flags = SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(sig, &action, nullptr);
}

}  // namespace
#else
namespace {
void ReportCrashes() {}
}  // namespace
#endif

int main(int argc, char** argv) {
  ReportCrashes();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
