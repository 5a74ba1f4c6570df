// How many cores this process may keep busy: the CPUs its affinity mask
// allows, fewer when its cgroup (v2) has a CPU quota, as a container often
// has. Every front end takes its default thread count from here, so that a
// run pinned with taskset or confined by a quota starts no more threads than
// it can run at once.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace smr::io {

// The number of cores this process may run on: AvailableCoresWithin for its
// affinity mask (sched_getaffinity; std::thread::hardware_concurrency where
// that fails) and the system's own files. At least 1.
int AvailableCores();

// The cores that one cpu.max text ("QUOTA PERIOD", both in microseconds, a
// line end allowed) allows: QUOTA / PERIOD rounded up ("200000 100000" is 2,
// "150000 100000" 2, "50000 100000" 1). None for "max" (no quota) and for a
// text that is not a quota (no period, a period or quota of 0, other
// characters).
std::optional<int> QuotaCores(std::string_view cpuMax);

// The cgroup v2 path of a process from its /proc/PID/cgroup text: the path
// of the "0::" line ("/" in a container with a cgroup namespace of its own).
// None on a system without the unified hierarchy.
std::optional<std::string> UnifiedCgroupPath(std::string_view procCgroup);

// Reads a whole file by path; none when it cannot be read.
using FileReader = std::function<std::optional<std::string>(const std::string& path)>;

// The fewest cores that the quotas of cgroup `cgroupPath` ("/a/b") and of
// its ancestors allow, each of which limits the ones below it: the cpu.max
// of every level under `root` (the cgroup v2 mount) that can be read. A
// container that mounts only its own cgroup at `root` has its quota in the
// root's cpu.max. None when no level has a quota.
std::optional<int> CgroupQuotaCores(const std::string& root, std::string_view cgroupPath,
                                    const FileReader& read);

// `affinityCores` (0 or less: unknown, taken as 1) bounded by the quota of
// this process's cgroup, read through `read` from /proc/self/cgroup and the
// cpu.max files under /sys/fs/cgroup.
int AvailableCoresWithin(int affinityCores, const FileReader& read);

// The address space one more thread may take: its stack and, with glibc,
// the malloc arena it may be given (64 MiB reserved on a 64-bit system),
// which a limit on the address space (ulimit -v) counts whole however little
// of it is used.
std::uint64_t ThreadAddressSpace();

// What RLIMIT_AS leaves this process beyond what it maps now
// (/proc/self/statm); none without a limit.
std::optional<std::uint64_t> AddressSpaceLeft();

// The most workers, up to `wanted`, whose run needs (`need` of that many
// workers, in bytes) no more than `left`; at least 1, which needs no thread
// of its own.
int WorkersWithin(int wanted, std::uint64_t left,
                  const std::function<std::uint64_t(int workers)>& need);

}  // namespace smr::io
