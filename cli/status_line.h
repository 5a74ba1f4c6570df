// A status line on a terminal's standard error: redrawn a few times a second
// while enabled and cleared before every message, so that the two never mix.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>

namespace cli {

class StatusLine {
 public:
  // `text` makes the line, without the carriage return and the erase, from
  // the seconds since the start; it is called on the ticker thread.
  StatusLine(std::ostream& out, bool enabled, std::function<std::string(double seconds)> text);
  ~StatusLine();
  StatusLine(const StatusLine&) = delete;
  StatusLine& operator=(const StatusLine&) = delete;

  void Message(std::string_view line);  // thread-safe; adds the line end
  void Stop();                          // stops the line and clears it

 private:
  void Draw();  // under mutex_
  void Clear();
  std::ostream& out_;
  const std::function<std::string(double)> text_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point start_;
  std::thread ticker_;  // last: it starts once the rest is made
};

}  // namespace cli
