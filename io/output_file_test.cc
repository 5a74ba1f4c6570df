/*
 * Drives OutputFile against real files, pipes, FIFOs and /dev/full, and judges it by what is left
 * in a folder or what arrives at a reader. The calls follow one order: Open or OpenForName, the
 * writes, Finish, then Commit, with Discard or plain destruction as the way out. Where cleanup
 * matters, the OutputFile sits in an inner block, so that its destructor has run before the folder
 * is counted. Tests that redirect standard output or set TMPDIR keep their results in variables
 * and restore the process state before checking them.
 */
#include "io/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "tests/smr_process.h"

namespace smr::io {
namespace {

// Counts entries of every kind, without descending into subfolders, so a leftover temporary shows
// as one entry too many.
std::size_t FilesIn(const std::string& dir) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) ++count;
  return count;
}

TEST(OutputFile, ReplacesTheOldFileOnlyWhenCommitted) {
  testing_support::TempDir dir;
  dir.Write("years.csv", "old contents\n");
  {
    OutputFile file(dir.File("years.csv"));
    ASSERT_TRUE(file.Open()) << file.error();
    ASSERT_TRUE(file.Write("new "));
    ASSERT_TRUE(file.Write(std::string(3 << 20, 'x')));  // past the buffer: reaches the disk
    EXPECT_EQ(dir.Read("years.csv"), "old contents\n");
    EXPECT_EQ(FilesIn(dir.path()), 2u);  // the old file and the temporary one
    ASSERT_TRUE(file.Finish()) << file.error();
    // Finish alone must not touch the target: the old contents stay readable until Commit.
    EXPECT_EQ(dir.Read("years.csv"), "old contents\n");
    ASSERT_TRUE(file.Commit()) << file.error();
  }
  EXPECT_EQ(dir.Read("years.csv"), "new " + std::string(3 << 20, 'x'));
  EXPECT_EQ(FilesIn(dir.path()), 1u);
}

TEST(OutputFile, LeavesNoTraceWhenAbandoned) {
  testing_support::TempDir dir;
  dir.Write("kept.csv", "good\n");
  {
    OutputFile kept(dir.File("kept.csv"));
    OutputFile fresh(dir.File("fresh.jsonl"));
    ASSERT_TRUE(kept.Open());
    ASSERT_TRUE(fresh.Open());
    ASSERT_TRUE(kept.Write("half"));
    ASSERT_TRUE(fresh.Write("half"));
    // One output is abandoned by Discard, the other by its destructor alone; both must remove
    // their temporary, which leaves kept.csv as the single entry.
    kept.Discard();
  }  // `fresh` is dropped without Discard
  EXPECT_EQ(dir.Read("kept.csv"), "good\n");
  EXPECT_FALSE(dir.Exists("fresh.jsonl"));
  EXPECT_EQ(FilesIn(dir.path()), 1u);
}

TEST(OutputFile, NamesTheFileThatCannotBeCreated) {
  testing_support::TempDir dir;
  // The parent folders do not exist and Open does not make them, so the system's reason is ENOENT.
  // The message must carry the target's path as it was given.
  OutputFile file(dir.File("no/such/folder/out.csv"));
  EXPECT_FALSE(file.Open());
  EXPECT_EQ(file.error(),
            "cannot create " + dir.File("no/such/folder/out.csv") + ": No such file or directory");
  // A Write after a failed Open reports false as well.
  EXPECT_FALSE(file.Write("x"));
}

TEST(OutputFile, ChecksTheWritesToStandardOutput) {
  // Every write to /dev/full fails with ENOSPC, which supplies the reason text expected below.
  const int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0) << "the test writes to /dev/full";
  // Text already buffered by stdio must reach the real standard output before descriptor 1 is
  // redirected, or it would be lost in the full device.
  std::fflush(stdout);
  const int saved = ::dup(STDOUT_FILENO);
  ::dup2(full, STDOUT_FILENO);
  std::string error;
  {
    OutputFile file("-");
    // Five bytes may sit in a buffer after Write, so the failure may not show until Finish; the
    // chain accepts it from either call.
    const bool ok = file.Open() && file.Write("rows\n") && file.Finish();
    // The message is copied out because a failed expectation printed now would itself go to
    // /dev/full.
    error = ok ? "no error" : file.error();
  }
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  ::close(full);
  EXPECT_EQ(error, "cannot write standard output: No space left on device");
}

// Held until Commit, standard output (a pipe here) and a FIFO get nothing
// while the bytes are written and finished, then all of them; discarded,
// nothing at all, and no file is left in TMPDIR.
TEST(OutputFile, HeldStreamsGetTheirBytesOnlyAtCommit) {
  // The held bytes go to a folder of their own, apart from the one with the FIFO, so that its
  // expected count is simply zero.
  testing_support::TempDir held;
  const char* tmpdir = std::getenv("TMPDIR");
  // Copied because a later setenv may invalidate the text getenv returned; the pointer itself is
  // afterwards only compared with null.
  const std::string savedTmpdir = tmpdir != nullptr ? tmpdir : "";
  const std::string rows = "rows\n" + std::string(3 << 20, 'x');  // past the buffer
  for (const bool standardOutput : {true, false}) {
    for (const bool committed : {true, false}) {
      testing_support::TempDir dir;
      int pipe[2] = {-1, -1};
      std::string path = "-";
      int reader = -1;
      int saved = -1;
      if (standardOutput) {
        ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
        // Each end of a pipe has its own status flags, so this makes only the reads return at once
        // when the pipe is empty.
        ASSERT_EQ(::fcntl(pipe[0], F_SETFL, O_NONBLOCK), 0);  // the writer's end blocks
        std::fflush(stdout);
        saved = ::dup(STDOUT_FILENO);
        ::dup2(pipe[1], STDOUT_FILENO);
        reader = pipe[0];
      } else {
        path = dir.File("out.fifo");
        ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
        // A non-blocking open for reading succeeds with no writer present. It must come first,
        // since a blocking open for writing would wait for a reader.
        reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
      }
      std::string got;
      // Reads until the pipe is empty (-1) or has no writer left (0), so it can be called at any
      // moment without hanging.
      const auto drain = [&] {
        char buffer[1 << 16];
        for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;) {
          got.append(buffer, static_cast<std::size_t>(n));
        }
      };
      std::string error;
      bool streamed = false;
      ::setenv("TMPDIR", held.path().c_str(), 1);
      {
        OutputFile file(path);
        file.HoldUntilCommit();
        bool ok = file.Open() && file.Write(rows) && file.Finish();
        drain();
        const std::size_t early = got.size();
        streamed = file.commitsToStream();
        if (ok && committed) {
          // Commit writes blocking: a thread takes what the pipe cannot hold.
          std::atomic<bool> done{false};
          // The rows are 3,145,733 bytes, far more than a pipe holds by default, so Commit could
          // not return without a concurrent reader. While this thread runs it alone touches `got`;
          // the main thread drains only before it starts and after the join.
          std::thread taker([&] {
            while (!done) {
              drain();
              std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
          });
          ok = file.Commit();
          done = true;
          taker.join();
        }
        if (!ok) {
          error = "failed: " + file.error();
        } else if (early > 0) {
          error = std::to_string(early) + " bytes before Commit";
        }
      }
      if (tmpdir != nullptr) {
        ::setenv("TMPDIR", savedTmpdir.c_str(), 1);
      } else {
        ::unsetenv("TMPDIR");
      }
      // Takes what arrived after the last drain, and would also reveal bytes sent by the
      // destructor of a discarded output.
      drain();
      if (standardOutput) {
        ::dup2(saved, STDOUT_FILENO);
        ::close(saved);
        ::close(pipe[1]);
      }
      ::close(reader);
      const std::string what = std::string(standardOutput ? "standard output" : "a FIFO") +
                               (committed ? ", committed" : ", discarded");
      EXPECT_EQ(error, "") << what;
      EXPECT_TRUE(streamed) << what;
      EXPECT_EQ(got.size(), committed ? rows.size() : 0u) << what;
      EXPECT_TRUE(!committed || got == rows) << what;
      EXPECT_EQ(FilesIn(held.path()), 0u) << what;
    }
  }
}

// A file a library writes by its name takes its name as any other does: a
// new or lone file is replaced, keeping its mode; a file with several links
// and a FIFO take the finished bytes, so that the links and the FIFO stay.
TEST(OutputFile, AFileWrittenByNameTakesItsNameAsAnyOther) {
  // lstat describes the name itself, so a symbolic link put in place of the file would not pass
  // for its target.
  const auto statOf = [](const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info;
  };
  struct Case {
    const char* what;
    std::function<void(const testing_support::TempDir&)> before;  // makes out.gpkg
    bool inPlace;
    bool stream;  // Commit copies the bytes into a target that is no file
    std::function<void(const testing_support::TempDir&)> check;
  };
  // Set by the FIFO case's `before` and used by its `check`, so it must outlive both lambdas.
  int reader = -1;  // of the FIFO, not blocking its open
  const Case kCases[] = {
      {"a new file", [](const testing_support::TempDir&) {}, false, false,
       [](const testing_support::TempDir& d) { EXPECT_EQ(d.Read("out.gpkg"), "new\n"); }},
      {"the mode is kept",
       [](const testing_support::TempDir& d) {
         d.Write("out.gpkg", "old contents\n");
         ASSERT_EQ(::chmod(d.File("out.gpkg").c_str(), 0600), 0);
       },
       false, false,
       [&](const testing_support::TempDir& d) {
         EXPECT_EQ(d.Read("out.gpkg"), "new\n");
         // The mask drops the file type bits and leaves the permissions, including setuid, setgid
         // and sticky.
         EXPECT_EQ(statOf(d.File("out.gpkg")).st_mode & 07777, 0600u);
       }},
      {"hard links stay",
       [](const testing_support::TempDir& d) {
         d.Write("out.gpkg", "old contents\n");
         ASSERT_EQ(::link(d.File("out.gpkg").c_str(), d.File("link.gpkg").c_str()), 0);
       },
       true, false,
       [&](const testing_support::TempDir& d) {
         // Without the cut, writing 4 bytes over the old 13 would leave "new\ncontents\n".
         EXPECT_EQ(d.Read("out.gpkg"), "new\n");  // cut to the new length
         EXPECT_EQ(d.Read("link.gpkg"), "new\n");
         // A rename over out.gpkg would have left it a new file with a single link.
         EXPECT_EQ(statOf(d.File("out.gpkg")).st_nlink, 2u);
       }},
      {"a FIFO stays",
       [&](const testing_support::TempDir& d) {
         ASSERT_EQ(::mkfifo(d.File("out.gpkg").c_str(), 0644), 0);
         // Kept open through Commit: the four bytes fit in the FIFO's buffer, so no thread has to
         // read meanwhile.
         reader = ::open(d.File("out.gpkg").c_str(), O_RDONLY | O_NONBLOCK);
         ASSERT_GE(reader, 0);
       },
       true, true,
       [&](const testing_support::TempDir& d) {
         EXPECT_TRUE(S_ISFIFO(statOf(d.File("out.gpkg")).st_mode));
         // Zero-filled and longer than the four bytes, so the text is terminated for the string
         // comparison.
         char got[16] = {};
         EXPECT_EQ(::read(reader, got, sizeof got), 4);
         EXPECT_STREQ(got, "new\n");
         ::close(reader);
       }},
  };
  for (const Case& c : kCases) {
    testing_support::TempDir dir;
    c.before(dir);
    {
      OutputFile file(dir.File("out.gpkg"));
      ASSERT_TRUE(file.OpenForName(".gpkg")) << c.what << ": " << file.error();
      EXPECT_EQ(file.writesInPlace(), c.inPlace) << c.what;
      EXPECT_EQ(file.commitsToStream(), c.stream) << c.what;
      const std::string temporary = file.temporaryPath();
      EXPECT_TRUE(temporary.ends_with(".gpkg")) << temporary;
      EXPECT_FALSE(std::filesystem::exists(temporary)) << c.what;  // the library creates it
      // Plays the library's part: it creates the file by name and closes it before Finish, so no
      // bytes remain in its stdio buffer.
      FILE* library = std::fopen(temporary.c_str(), "w");
      ASSERT_NE(library, nullptr);
      EXPECT_GE(std::fputs("new\n", library), 0);
      EXPECT_EQ(std::fclose(library), 0);
      ASSERT_TRUE(file.Finish()) << c.what << ": " << file.error();
      ASSERT_TRUE(file.CheckCommittable()) << c.what << ": " << file.error();
      ASSERT_TRUE(file.Commit()) << c.what << ": " << file.error();
    }
    c.check(dir);
    // Names are searched instead of counted, because the hard link case rightly ends with two
    // entries.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << c.what;
    }
  }
  // Never committed: the temporary file goes, the older file stays.
  testing_support::TempDir dir;
  dir.Write("out.gpkg", "old contents\n");
  {
    OutputFile file(dir.File("out.gpkg"));
    ASSERT_TRUE(file.OpenForName(".gpkg"));
    // The temporary must really exist here, or its removal by the destructor would prove nothing.
    FILE* library = std::fopen(file.temporaryPath().c_str(), "w");
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(std::fclose(library), 0);
  }
  EXPECT_EQ(dir.Read("out.gpkg"), "old contents\n");
  EXPECT_EQ(FilesIn(dir.path()), 1u);
}

}  // namespace
}  // namespace smr::io
