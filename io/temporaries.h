// The temporary files and folders of a run, known process-wide so that a run
// ended by a signal (Ctrl-C, SIGTERM, SIGHUP), by a closed standard output or
// by std::terminate removes them before it goes: an interrupted run leaves
// neither half-written files nor its older outputs changed.
#pragma once

#include <csignal>
#include <string>

namespace smr::io {

// Records a temporary path before it is created: a file, or a folder removed
// with the files in it (not with subfolders). Returns its slot, or -1 when
// every slot is taken (the path is then not removed on a signal).
int RegisterTemporary(const std::string& path, bool folder);
// The path was renamed or removed: no longer the handlers' to remove.
void ForgetTemporary(int slot);

// Removes every registered temporary. Async-signal-safe.
void RemoveTemporaries();

// On SIGINT, SIGTERM and SIGHUP: removes the temporaries, restores the
// default action and raises the signal again, so that the caller sees the
// run ended by that signal. Ignores SIGPIPE (a closed pipe shows as EPIPE).
// std::terminate removes them too before it aborts.
void RemoveTemporariesOnSignals();

// Standard output was closed by its reader (EPIPE): removes the temporaries
// and ends the process by SIGPIPE, silently, as a pipeline expects.
[[noreturn]] void EndByBrokenPipe();

// Holds SIGINT, SIGTERM and SIGHUP back in the threads started while it
// lives, so that the handlers run on the thread that registers and forgets
// the temporaries, never concurrently with it.
class CleanupSignalsHeld {
 public:
  CleanupSignalsHeld();
  ~CleanupSignalsHeld();
  CleanupSignalsHeld(const CleanupSignalsHeld&) = delete;
  CleanupSignalsHeld& operator=(const CleanupSignalsHeld&) = delete;

 private:
  sigset_t saved_;  // the caller's mask
};

// Defers SIGINT, SIGTERM and SIGHUP, on every thread, while it lives: a
// sequence of renames that one of them would cut short runs to its end, and
// the signal is acted on (the temporaries removed, the process ended by it)
// when this goes. One at a time, on the thread that registers the
// temporaries.
class CleanupSignalsDeferred {
 public:
  CleanupSignalsDeferred();
  ~CleanupSignalsDeferred();
  CleanupSignalsDeferred(const CleanupSignalsDeferred&) = delete;
  CleanupSignalsDeferred& operator=(const CleanupSignalsDeferred&) = delete;

 private:
  sigset_t saved_;  // the caller's mask
};

}  // namespace smr::io
