/*
 * Runs the status line against a string stream and compares the text written, control sequences
 * included, first disabled and then with a live ticker.
 */
#include "cli/status_line.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>

namespace cli {
namespace {

TEST(StatusLine, DisabledWritesOnlyMessages) {
  std::ostringstream out;
  {
    StatusLine line(out, false, [](double) { return std::string("never"); });
    line.Message("a message");
  }
  EXPECT_EQ(out.str(), "a message\n");
}

TEST(StatusLine, ClearsTheLineBeforeAMessageAndAtTheStop) {
  std::ostringstream out;
  // Atomic because the ticker thread counts while the test thread polls; the message waits until a
  // first draw has begun.
  std::atomic<int> drawn{0};
  StatusLine line(out, true, [&drawn](double seconds) {
    drawn.fetch_add(1);
    return seconds >= 0.0 ? std::string("ticking") : std::string();
  });
  while (drawn.load() == 0) std::this_thread::yield();
  line.Message("a message");
  line.Stop();
  line.Stop();  // a second stop writes nothing
  // Read only after Stop has joined the ticker, so no other thread writes to the stream.
  const std::string text = out.str();
  EXPECT_TRUE(text.starts_with("\rticking\033[K")) << text;
  EXPECT_NE(text.find("\r\033[Ka message\n"), std::string::npos) << text;
  // Whatever was drawn after the message is cleared at the stop.
  const bool redrawn = text.rfind("\rticking\033[K") > text.find("a message");
  EXPECT_EQ(text.ends_with("\r\033[K"), redrawn) << text;
}

}  // namespace
}  // namespace cli
