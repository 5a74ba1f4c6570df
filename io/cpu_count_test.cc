/*
 * Follows the core count from the parsing of a single quota text up to the real affinity of the
 * process, then the sums that fit workers into an address space. The cgroup cases read no system
 * file: Files wraps a map of paths and texts as a FileReader, and a path absent from the map
 * stands for a file that cannot be read. The later tests ask the running kernel and glibc, so they
 * compare with values read at run time. A test that changes process state restores it or does so
 * in a forked child.
 */
#include "io/cpu_count.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>

namespace smr::io {
namespace {

TEST(QuotaCores, RoundsTheQuotaUpToWholeCores) {
  struct Case {
    const char* text;
    std::optional<int> expected;
  };
  // A text is taken whole or not at all: a sign, an exponent or a third field gives none, not the
  // number read so far. The last two rows separate two kinds of excess: a quota that does not fit
  // 64 bits is none, while one that fits but yields more cores than an int holds is clamped to
  // 2147483647.
  const Case kCases[] = {
      {"max 100000\n", std::nullopt},  // no quota
      {"max", std::nullopt},
      {"200000 100000\n", 2},
      {"200000 100000", 2},
      {"150000 100000\n", 2},  // a core and a half keeps two threads busy
      {"50000 100000\n", 1},
      {"1000 100000\n", 1},
      {"1600000 100000\n", 16},
      {"0 100000\n", std::nullopt},  // not a quota
      {"200000 0\n", std::nullopt},
      {"200000\n", std::nullopt},
      {"-200000 100000\n", std::nullopt},
      {"200000 100000 7\n", std::nullopt},
      {"2e5 100000\n", std::nullopt},
      {"", std::nullopt},
      {"99999999999999999999 1\n", std::nullopt},  // beyond 64 bits
      {"9223372036854775807 1\n", 2147483647},
  };
  for (const Case& c : kCases) EXPECT_EQ(QuotaCores(c.text), c.expected) << c.text;
}

TEST(UnifiedCgroupPath, TakesThePathOfTheUnifiedHierarchy) {
  EXPECT_EQ(UnifiedCgroupPath("0::/\n"), "/");
  EXPECT_EQ(UnifiedCgroupPath("0::/user.slice/session-2.scope\n"), "/user.slice/session-2.scope");
  // The unified line may come after v1 lines and may lack its line end.
  EXPECT_EQ(UnifiedCgroupPath("12:cpu,cpuacct:/\n1:name=systemd:/\n0::/docker/abc"), "/docker/abc");
  EXPECT_EQ(UnifiedCgroupPath("4:memory:/a\n1:cpu:/\n"), std::nullopt);  // cgroup v1 only
  EXPECT_EQ(UnifiedCgroupPath(""), std::nullopt);
}

// Files held in memory, by path.
FileReader Files(std::map<std::string, std::string> files) {
  // The reader owns the map, so it stays valid after the argument of Files is gone.
  return [files = std::move(files)](const std::string& path) -> std::optional<std::string> {
    const auto found = files.find(path);
    if (found == files.end()) return std::nullopt;
    return found->second;
  };
}

// For "/a/b" the levels give no quota, 3 and 8, and the smallest one, 3, wins although it is not
// the cgroup's own. A "max" at one level does not lift the limit of another.
TEST(CgroupQuotaCores, TakesTheTightestQuotaOfTheCgroupAndItsAncestors) {
  const FileReader read = Files({{"/cg/a/b/cpu.max", "max 100000\n"},
                                 {"/cg/a/cpu.max", "300000 100000\n"},
                                 {"/cg/cpu.max", "800000 100000\n"}});
  EXPECT_EQ(CgroupQuotaCores("/cg", "/a/b", read), 3);
  EXPECT_EQ(CgroupQuotaCores("/cg", "/a/b/", read), 3);
  EXPECT_EQ(CgroupQuotaCores("/cg", "/", read), 8);
  EXPECT_EQ(CgroupQuotaCores("/cg", "/a/b", Files({{"/cg/a/b/cpu.max", "max 100000\n"}})),
            std::nullopt);
  // A path without a leading slash must still come to an end at the root.
  EXPECT_EQ(CgroupQuotaCores("/cg", "b", Files({})), std::nullopt);
}

// Neither /cg/docker/abc nor /cg/docker has a cpu.max in the map. Unreadable levels are passed
// over, and the walk must still reach the root to find the 2.
TEST(CgroupQuotaCores, ReadsTheRootOfAContainerThatSeesOnlyItsOwnCgroup) {
  EXPECT_EQ(CgroupQuotaCores("/cg", "/docker/abc", Files({{"/cg/cpu.max", "200000 100000\n"}})), 2);
}

TEST(AvailableCoresWithin, BoundsTheAffinityByTheQuota) {
  struct Case {
    int affinity;
    const char* procCgroup;  // nullptr: not readable
    const char* cpuMax;      // of /sys/fs/cgroup/cpu.max; nullptr: not there
    int expected;
  };
  // The rows with an unreadable or v1-only cgroup text do have a cpu.max that would allow 2, and
  // still expect 15: without a unified path no quota is looked up.
  const Case kCases[] = {
      {15, "0::/\n", "max 100000\n", 15},
      {15, "0::/\n", "200000 100000\n", 2},
      {1, "0::/\n", "200000 100000\n", 1},  // taskset -c 0
      {15, "0::/\n", nullptr, 15},
      {15, nullptr, "200000 100000\n", 15},
      {15, "1:cpu:/\n", "200000 100000\n", 15},  // cgroup v1: no cpu.max read
      {0, "0::/\n", nullptr, 1},
  };
  for (const Case& c : kCases) {
    std::map<std::string, std::string> files;
    if (c.procCgroup != nullptr) files["/proc/self/cgroup"] = c.procCgroup;
    if (c.cpuMax != nullptr) files["/sys/fs/cgroup/cpu.max"] = c.cpuMax;
    EXPECT_EQ(AvailableCoresWithin(c.affinity, Files(files)), c.expected)
        << c.affinity << " " << (c.cpuMax != nullptr ? c.cpuMax : "(none)");
  }
}

TEST(AvailableCores, IsAtLeastOneAndAtMostTheAffinity) {
  const int cores = AvailableCores();
  EXPECT_GE(cores, 1);
  cpu_set_t set;
  CPU_ZERO(&set);
  ASSERT_EQ(::sched_getaffinity(0, sizeof set, &set), 0);
  // Only an upper bound can be tested, since a quota on the machine running the test may lower the
  // count further.
  EXPECT_LE(cores, CPU_COUNT(&set));
}

TEST(AvailableCores, FollowsTheAffinityOfTheCaller) {
  cpu_set_t saved;
  CPU_ZERO(&saved);
  ASSERT_EQ(::sched_getaffinity(0, sizeof saved, &saved), 0);
  // CPU 0 may be outside the mask, so the first allowed one is searched for; a running thread has
  // at least one, which ends the loop.
  int first = 0;
  while (!CPU_ISSET(first, &saved)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);  // as under taskset -c
  const int cores = AvailableCores();
  // The old mask is put back before the count is checked, so that a wrong count does not leave
  // later tests pinned to one CPU.
  ASSERT_EQ(::sched_setaffinity(0, sizeof saved, &saved), 0);
  EXPECT_EQ(cores, 1);
}

TEST(WorkersWithin, TakesTheMostWorkersWhoseNeedFits) {
  // 100 bytes for the run, 30 a worker, as a pipeline of threads needs.
  const auto need = [](int workers) { return 100 + 30 * static_cast<std::uint64_t>(workers); };
  struct Case {
    int wanted;
    std::uint64_t left;
    int workers;
  };
  // An exact fit counts: 5 workers need 100 + 5 * 30 = 250, so 250 allows 5 and 249 only 4. Two
  // need 160, so 159 falls back to 1, and so does 0, although even one worker needs 130. A wanted
  // count of 0 is raised to 1.
  const Case kCases[] = {
      {15, 1000, 15},  // room for all
      {15, 250, 5},   {15, 249, 4},
      {15, 190, 3},   {15, 159, 1},  // not even two: one, on the calling thread
      {15, 0, 1},     {1, 0, 1},
      {0, 1000, 1},   {4, 220, 4},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(WorkersWithin(c.wanted, c.left, need), c.workers) << c.wanted << " in " << c.left;
  }
}

// The limit is lowered in a child process, so it ends with that child and cannot starve the other
// tests. The child reports by exit code, because a failed expectation recorded there would not
// reach the parent.
TEST(AddressSpaceLeft, IsTheLimitLessWhatIsMapped) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const long page = ::sysconf(_SC_PAGESIZE);
    // The first field of statm is the total mapped size in pages, hence the multiplication by the
    // page size.
    unsigned long pages = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr || std::fscanf(statm, "%lu", &pages) != 1) ::_exit(10);
    std::fclose(statm);
    const std::uint64_t mapped = pages * static_cast<std::uint64_t>(page);
    const std::uint64_t room = std::uint64_t{100} << 20;
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0) ::_exit(11);
    // With the limit 100 MiB above what is mapped, the room left should come out just under 100
    // MiB; up to 4 MiB less is accepted.
    limit.rlim_cur = mapped + room;
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(12);
    const std::optional<std::uint64_t> left = AddressSpaceLeft();
    if (!left) ::_exit(13);
    // What the reading itself mapped is all the difference.
    if (*left > room || *left < room - (std::uint64_t{4} << 20)) ::_exit(14);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Tells a child killed by a signal from one that returned a code.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10-12: the test's own calls; 13: no limit seen; "
                                       "14: not the room left";
}

TEST(ThreadAddressSpace, CoversTheStackOfAThread) {
  pthread_attr_t attributes;
  // These are the attributes a thread gets when it is created without any of its own.
  ASSERT_EQ(::pthread_getattr_default_np(&attributes), 0);
  std::size_t stack = 0;
  ASSERT_EQ(::pthread_attr_getstacksize(&attributes, &stack), 0);
  ::pthread_attr_destroy(&attributes);
  EXPECT_GE(ThreadAddressSpace(), stack);
  // A thread of glibc can be given a malloc arena of its own besides.
  EXPECT_GE(ThreadAddressSpace(), stack + (std::uint64_t{64} << 20));
}

}  // namespace
}  // namespace smr::io
