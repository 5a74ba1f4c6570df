#include "io/temporaries.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>

namespace smr::io {
namespace {

constexpr int kSlots = 64;
constexpr std::size_t kMaxPath = 4096;
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

enum State : int { kFree = 0, kClaimed = 1, kFile = 2, kFolder = 3 };

struct Slot {
  std::atomic<int> state{kFree};
  char path[kMaxPath];
  char away[kMaxPath + 8];  // a folder: the name it is moved to before it is emptied
};
static_assert(std::atomic<int>::is_always_lock_free, "read from signal handlers");

// While a CleanupSignalsDeferred lives: set, and the signal that came
// meanwhile to another thread, which that thread's handler leaves for the
// deferring one.
std::atomic<bool> deferring{false};
std::atomic<int> deferred{0};

// A signal handler reaches only what the whole process shares: this table
// is the one piece of mutable state that must live there.
Slot* Slots() {
  static Slot slots[kSlots];
  return slots;
}

// Removes the files of a folder, then the folder, with system calls alone
// (async-signal-safe). The folder is first moved to another name, so that
// another thread still writing into it by name can add no more files; one
// it was adding just then is caught by a later pass.
void RemoveFolder(const char* path, const char* away) {
  // struct linux_dirent64: inode (8), offset (8), record length (2), type (1), name.
  constexpr std::size_t kLengthAt = 16;
  constexpr std::size_t kNameAt = 19;
  const char* folder = ::rename(path, away) == 0 ? away : path;
  for (int pass = 0; pass < 20; ++pass) {
    const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    alignas(8) char buffer[8192];
    while (true) {
      const long got = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
      if (got <= 0) break;
      for (long at = 0; at < got;) {
        unsigned short length = 0;
        std::memcpy(&length, buffer + at + kLengthAt, sizeof length);
        const char* name = buffer + at + kNameAt;
        const bool dots =
            name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
        if (!dots) ::unlinkat(fd, name, 0);
        if (length == 0) break;
        at += length;
      }
    }
    ::close(fd);
    if (::rmdir(folder) == 0 || errno != ENOTEMPTY) return;
    const timespec pause{0, 1000000};  // 1 ms: a file being created is done by then
    ::nanosleep(&pause, nullptr);
  }
}

void OnCleanupSignal(int signal) {
  if (deferring.load()) {
    int none = 0;
    deferred.compare_exchange_strong(none, signal);
    return;
  }
  const int saved = errno;
  RemoveTemporaries();
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
  // Blocked while this handler runs: delivered, with the default action, as
  // soon as it returns.
  ::raise(signal);
  errno = saved;
}

void RemoveTemporariesAndAbort() {
  RemoveTemporaries();
  std::abort();
}

}  // namespace

int RegisterTemporary(const std::string& path, bool folder) {
  if (path.size() >= kMaxPath) return -1;
  Slot* slots = Slots();
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (!slots[i].state.compare_exchange_strong(expected, kClaimed)) continue;
    std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
    std::memcpy(slots[i].away, path.c_str(), path.size());
    std::memcpy(slots[i].away + path.size(), ".gone", 6);
    slots[i].state.store(folder ? kFolder : kFile, std::memory_order_release);
    return i;
  }
  return -1;
}

void ForgetTemporary(int slot) {
  if (slot >= 0 && slot < kSlots) Slots()[slot].state.store(kFree, std::memory_order_release);
}

void RemoveTemporaries() {
  Slot* slots = Slots();
  for (int i = 0; i < kSlots; ++i) {
    switch (slots[i].state.load(std::memory_order_acquire)) {
      case kFile:
        ::unlink(slots[i].path);
        break;
      case kFolder:
        RemoveFolder(slots[i].path, slots[i].away);
        break;
      default:
        break;
    }
  }
}

void RemoveTemporariesOnSignals() {
  struct sigaction action {};
  action.sa_handler = OnCleanupSignal;
  sigemptyset(&action.sa_mask);
  for (const int signal : kCleanupSignals) sigaddset(&action.sa_mask, signal);
  for (const int signal : kCleanupSignals) {
    struct sigaction before {};
    // A signal ignored on entry (nohup, a background job) stays ignored.
    if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
  std::signal(SIGPIPE, SIG_IGN);
  std::set_terminate(RemoveTemporariesAndAbort);
}

void EndByBrokenPipe() {
  RemoveTemporaries();
  std::signal(SIGPIPE, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(SIGPIPE);
  ::_exit(128 + SIGPIPE);  // not reached: the default action ends the process
}

CleanupSignalsHeld::CleanupSignalsHeld() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kCleanupSignals) sigaddset(&set, signal);
  ::pthread_sigmask(SIG_BLOCK, &set, &saved_);
}

CleanupSignalsHeld::~CleanupSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

CleanupSignalsDeferred::CleanupSignalsDeferred() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kCleanupSignals) sigaddset(&set, signal);
  // This thread's own signals wait in its mask; the others' handlers see
  // the flag.
  ::pthread_sigmask(SIG_BLOCK, &set, &saved_);
  deferring.store(true);
}

CleanupSignalsDeferred::~CleanupSignalsDeferred() {
  deferring.store(false);
  // A signal pending here is delivered, and ends the process, right away.
  ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
  if (const int signal = deferred.exchange(0); signal != 0) ::raise(signal);
}

}  // namespace smr::io
