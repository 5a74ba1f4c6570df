/*
 * Runs OutputFile against real files in a temporary folder and checks both what the target holds
 * and how many entries the folder has, which reveals a temporary file left behind. The last test
 * puts a full device in place of standard output to see that a failed write is reported.
 */
#include "batch/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/smr_process.h"

namespace batch {
namespace {

// Hidden names count too, so the temporary file with its leading dot is seen.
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
    EXPECT_EQ(dir.Read("years.csv"), "old contents\n");
    ASSERT_TRUE(file.Commit()) << file.error();
  }
  // Read after the destructor has run, which must leave a committed file alone.
  EXPECT_EQ(dir.Read("years.csv"), "new " + std::string(3 << 20, 'x'));
  EXPECT_EQ(FilesIn(dir.path()), 1u);
}

TEST(OutputFile, LeavesNoTraceWhenAbandoned) {
  testing_support::TempDir dir;
  dir.Write("kept.csv", "good\n");
  {
    OutputFile kept(dir.File("kept.csv"));
    // Has no older file, so dropping it must leave nothing under its name.
    OutputFile fresh(dir.File("fresh.jsonl"));
    ASSERT_TRUE(kept.Open());
    ASSERT_TRUE(fresh.Open());
    ASSERT_TRUE(kept.Write("half"));
    ASSERT_TRUE(fresh.Write("half"));
    kept.Discard();
  }  // `fresh` is dropped without Discard
  EXPECT_EQ(dir.Read("kept.csv"), "good\n");
  EXPECT_FALSE(dir.Exists("fresh.jsonl"));
  EXPECT_EQ(FilesIn(dir.path()), 1u);
}

TEST(OutputFile, NamesTheFileThatCannotBeCreated) {
  testing_support::TempDir dir;
  OutputFile file(dir.File("no/such/folder/out.csv"));
  EXPECT_FALSE(file.Open());
  EXPECT_EQ(file.error(),
            "cannot create " + dir.File("no/such/folder/out.csv") + ": No such file or directory");
  // No descriptor was opened, so even a write that would fit in the buffer is refused.
  EXPECT_FALSE(file.Write("x"));
}

TEST(OutputFile, ChecksTheWritesToStandardOutput) {
  const int full = ::open("/dev/full", O_WRONLY);
  if (full < 0) GTEST_SKIP() << "no /dev/full";
  // Text still held by stdio would otherwise be flushed into the full device later.
  std::fflush(stdout);
  const int saved = ::dup(STDOUT_FILENO);
  ::dup2(full, STDOUT_FILENO);
  // The outcome is carried out as text and checked after standard output is restored; a failure
  // message printed earlier would be lost in the device.
  std::string error;
  {
    OutputFile file("-");
    // The five bytes only reach the buffer in Write, so the device's refusal shows up in Finish.
    const bool ok = file.Open() && file.Write("rows\n") && file.Finish();
    error = ok ? "no error" : file.error();
  }
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  ::close(full);
  EXPECT_EQ(error, "cannot write standard output: No space left on device");
}

}  // namespace
}  // namespace batch
