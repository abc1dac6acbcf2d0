// The tests' own main reports a crash before the process dies of it: a child of this test dies
// of a segmentation fault, and its error output must name the signal and the function it died
// in, and its status the signal itself, so CTest still says SEGFAULT.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

[[gnu::noinline]] void DieInsideTheCrashReportTest() {
  raise(SIGSEGV);
  _exit(0);  // not reached: the report raises the signal again with its default action
}

TEST(CrashReport, ADyingTestSaysWhereAndStillDiesOfTheSignal) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(out[1], STDERR_FILENO);
    close(out[0]);
    DieInsideTheCrashReportTest();
  }
  close(out[1]);
  std::string report;
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) report.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << report;
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  EXPECT_THAT(report, testing::HasSubstr("fatal signal 11 (Segmentation fault)"));
  // gdb names the function; the fallback has return addresses only.
  if (report.find("no gdb") == std::string::npos)
    EXPECT_THAT(report, testing::HasSubstr("DieInsideTheCrashReportTest")) << report;
  else
    EXPECT_THAT(report, testing::ContainsRegex("\\(\\+0x[0-9a-f]+\\)")) << report;
}

}  // namespace
