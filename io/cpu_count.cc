/*
 * Works out how many threads the process can usefully run and how many fit its address space. The
 * core count starts from the CPU affinity mask and is lowered to the tightest cgroup v2 CPU quota
 * on the path from the process's own group up to the root. AvailableCoresWithin and
 * CgroupQuotaCores take the affinity count and a file reader as arguments, and AvailableCores
 * supplies the real ones. The memory side offers an estimate per thread, the room left under the
 * limit, and a search for a worker count that fits.
 */
#include "io/cpu_count.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <thread>

namespace smr::io {
namespace {

constexpr const char* kProcCgroup = "/proc/self/cgroup";
constexpr const char* kCgroupRoot = "/sys/fs/cgroup";

// A whole number of decimal digits only.
std::optional<std::int64_t> Digits(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars would take a minus sign for a signed type, so it is refused here. The emptiness
  // test comes first because text[0] needs a character.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || text[0] == '-')
    return std::nullopt;
  return value;
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return text;
}

}  // namespace

// Reads "quota period" and rounds up: "150000 100000" is one and a half cores and gives 2. No
// value means no limit, as for "max", or a text that cannot be read as two numbers above 0; a
// result is therefore at least 1.
std::optional<int> QuotaCores(std::string_view cpuMax) {
  while (!cpuMax.empty() && (cpuMax.back() == '\n' || cpuMax.back() == ' '))
    cpuMax.remove_suffix(1);
  const std::size_t blank = cpuMax.find(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  const std::string_view quotaText = cpuMax.substr(0, blank);
  if (quotaText == "max") return std::nullopt;
  const std::optional<std::int64_t> quota = Digits(quotaText);
  const std::optional<std::int64_t> period = Digits(cpuMax.substr(blank + 1));
  if (!quota || !period || *quota == 0 || *period == 0) return std::nullopt;
  // Adding one for a remainder avoids the overflow that quota + period - 1 could run into.
  const std::int64_t cores = *quota / *period + (*quota % *period != 0 ? 1 : 0);
  return static_cast<int>(std::min<std::int64_t>(cores, std::numeric_limits<int>::max()));
}

std::optional<std::string> UnifiedCgroupPath(std::string_view procCgroup) {
  while (!procCgroup.empty()) {
    const std::size_t end = procCgroup.find('\n');
    const std::string_view line = procCgroup.substr(0, end);
    // The version 2 hierarchy has the number 0 and an empty controller list, so "0::/a/b" gives
    // "/a/b"; version 1 lines are passed over.
    if (line.starts_with("0::")) return std::string(line.substr(3));
    if (end == std::string_view::npos) break;
    procCgroup.remove_prefix(end + 1);
  }
  return std::nullopt;
}

std::optional<int> CgroupQuotaCores(const std::string& root, std::string_view cgroupPath,
                                    const FileReader& read) {
  // A quota on any ancestor also binds the groups below it, so each level is read and the smallest
  // kept. "/a/b" reads cpu.max in /a/b, then /a, then the root; a level without a readable quota
  // changes nothing.
  std::optional<int> fewest;
  std::string level(cgroupPath);
  while (!level.empty() && level.back() == '/') level.pop_back();
  for (;;) {
    if (const std::optional<std::string> text = read(root + level + "/cpu.max")) {
      if (const std::optional<int> cores = QuotaCores(*text)) {
        fewest = fewest ? std::min(*fewest, *cores) : *cores;
      }
    }
    // The empty level is the root itself, so it is tested after its file was read. A path of "/"
    // has been trimmed to this already.
    if (level.empty()) return fewest;
    const std::size_t slash = level.rfind('/');
    level.erase(slash == std::string::npos ? 0 : slash);
  }
}

int AvailableCoresWithin(int affinityCores, const FileReader& read) {
  // At least one core is reported even when the affinity is unknown; a quota cannot lower that, as
  // QuotaCores never gives 0.
  int cores = std::max(affinityCores, 1);
  if (const std::optional<std::string> cgroups = read(kProcCgroup)) {
    if (const std::optional<std::string> path = UnifiedCgroupPath(*cgroups)) {
      if (const std::optional<int> quota = CgroupQuotaCores(kCgroupRoot, *path, read)) {
        cores = std::min(cores, *quota);
      }
    }
  }
  return cores;
}

int AvailableCores() {
  int affinity = 0;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) affinity = CPU_COUNT(&set);
  // Reached when the call fails, as it does when the kernel's mask is larger than cpu_set_t.
  // hardware_concurrency may itself return 0, which AvailableCoresWithin raises to 1.
  if (affinity <= 0) affinity = static_cast<int>(std::thread::hardware_concurrency());
  return AvailableCoresWithin(affinity, ReadWholeFile);
}

std::uint64_t ThreadAddressSpace() {
  // 8 MiB stands unless glibc reports its default stack size. On 64-bit glibc the arena adds 64
  // MiB, so such a thread counts as 72 MiB.
  std::uint64_t stack = std::uint64_t{8} << 20;
#ifdef __GLIBC__
  pthread_attr_t attributes;
  if (::pthread_getattr_default_np(&attributes) == 0) {
    std::size_t size = 0;
    if (::pthread_attr_getstacksize(&attributes, &size) == 0 && size > 0) stack = size;
    ::pthread_attr_destroy(&attributes);
  }
  // The arena: twice the largest mmap threshold, 4 MiB a word.
  const std::uint64_t arena = std::uint64_t{8} * 1024 * 1024 * sizeof(long);
#else
  const std::uint64_t arena = 0;
#endif
  return stack + arena;
}

// No value means no limit is set, whereas 0 means the limit is used up. The first field of statm
// is the mapped size in pages: 1000 pages of 4096 bytes are 4096000 bytes.
std::optional<std::uint64_t> AddressSpaceLeft() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  std::uint64_t mapped = 0;
  if (const std::optional<std::string> statm = ReadWholeFile("/proc/self/statm")) {
    const std::optional<std::int64_t> pages = Digits(statm->substr(0, statm->find(' ')));
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages && pageSize > 0) {
      mapped = static_cast<std::uint64_t>(*pages) * static_cast<std::uint64_t>(pageSize);
    }
  }
  const auto cap = static_cast<std::uint64_t>(limit.rlim_cur);
  // The values are unsigned, so a mapped size above the cap would wrap to a huge remainder without
  // this test.
  return cap > mapped ? cap - mapped : 0;
}

// Counts down from `wanted` to the first number whose need fits. With 200 left and 72 needed per
// worker, 4 needs 288, 3 needs 216 and 2 needs 144, so 2 is returned. One worker is the floor,
// given without asking whether it fits.
int WorkersWithin(int wanted, std::uint64_t left,
                  const std::function<std::uint64_t(int workers)>& need) {
  int workers = std::max(wanted, 1);
  while (workers > 1 && need(workers) > left) --workers;
  return workers;
}

}  // namespace smr::io
