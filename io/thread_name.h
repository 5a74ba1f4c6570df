// Names the calling thread as profilers and `top -H` show it, so that the
// time of each kind of thread in a run can be told apart.
#pragma once

#if defined(__linux__)
#include <pthread.h>
#endif

namespace smr::io {

// `name`: at most 15 characters; a longer one leaves the thread unnamed.
inline void NameThisThread(const char* name) {
#if defined(__linux__)
  pthread_setname_np(pthread_self(), name);
#else
  (void)name;
#endif
}

}  // namespace smr::io
