/*
 * Redraws a status line from a ticker thread and lets other threads write messages between the
 * redraws. One mutex guards the stream and both state flags; stopping wakes the ticker, joins it
 * and then erases what is still drawn.
 */
#include "cli/status_line.h"

#include <utility>

namespace cli {

StatusLine::StatusLine(std::ostream& out, bool enabled,
                       std::function<std::string(double seconds)> text)
    : out_(out), text_(std::move(text)), start_(std::chrono::steady_clock::now()) {
  if (!enabled) return;
  ticker_ = std::thread([this] {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
      wake_.wait_for(lock, std::chrono::milliseconds(250));
      // Tested again, since the wait may have ended because of Stop.
      if (!stopping_) Draw();
    }
  });
}

StatusLine::~StatusLine() { Stop(); }

void StatusLine::Draw() {
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  // The erase after the text removes the rest of a longer line drawn before.
  out_ << '\r' << text_(seconds) << "\033[K" << std::flush;
  drawn_ = true;
}

void StatusLine::Clear() {
  if (!drawn_) return;
  out_ << "\r\033[K";
  drawn_ = false;
}

void StatusLine::Message(std::string_view line) {
  const std::lock_guard<std::mutex> lock(mutex_);
  Clear();
  out_ << line << '\n' << std::flush;
}

void StatusLine::Stop() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
  }
  wake_.notify_all();
  // The mutex is free here: the ticker must take it again to leave its wait, so joining under the
  // lock would deadlock.
  if (ticker_.joinable()) ticker_.join();
  const std::lock_guard<std::mutex> lock(mutex_);
  Clear();
  out_ << std::flush;
}

}  // namespace cli
