#include "io/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/smr_process.h"

namespace smr::io {
namespace {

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
  EXPECT_FALSE(file.Write("x"));
}

TEST(OutputFile, ChecksTheWritesToStandardOutput) {
  const int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0) << "the test writes to /dev/full";
  std::fflush(stdout);
  const int saved = ::dup(STDOUT_FILENO);
  ::dup2(full, STDOUT_FILENO);
  std::string error;
  {
    OutputFile file("-");
    const bool ok = file.Open() && file.Write("rows\n") && file.Finish();
    error = ok ? "no error" : file.error();
  }
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  ::close(full);
  EXPECT_EQ(error, "cannot write standard output: No space left on device");
}

// A file a library writes by its name takes its name as any other does: a
// new or lone file is replaced, keeping its mode; a file with several links
// and a FIFO take the finished bytes, so that the links and the FIFO stay.
TEST(OutputFile, AFileWrittenByNameTakesItsNameAsAnyOther) {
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
         EXPECT_EQ(statOf(d.File("out.gpkg")).st_mode & 07777, 0600u);
       }},
      {"hard links stay",
       [](const testing_support::TempDir& d) {
         d.Write("out.gpkg", "old contents\n");
         ASSERT_EQ(::link(d.File("out.gpkg").c_str(), d.File("link.gpkg").c_str()), 0);
       },
       true, false,
       [&](const testing_support::TempDir& d) {
         EXPECT_EQ(d.Read("out.gpkg"), "new\n");  // cut to the new length
         EXPECT_EQ(d.Read("link.gpkg"), "new\n");
         EXPECT_EQ(statOf(d.File("out.gpkg")).st_nlink, 2u);
       }},
      {"a FIFO stays",
       [&](const testing_support::TempDir& d) {
         ASSERT_EQ(::mkfifo(d.File("out.gpkg").c_str(), 0644), 0);
         reader = ::open(d.File("out.gpkg").c_str(), O_RDONLY | O_NONBLOCK);
         ASSERT_GE(reader, 0);
       },
       true, true,
       [&](const testing_support::TempDir& d) {
         EXPECT_TRUE(S_ISFIFO(statOf(d.File("out.gpkg")).st_mode));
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
      FILE* library = std::fopen(temporary.c_str(), "w");
      ASSERT_NE(library, nullptr);
      EXPECT_GE(std::fputs("new\n", library), 0);
      EXPECT_EQ(std::fclose(library), 0);
      ASSERT_TRUE(file.Finish()) << c.what << ": " << file.error();
      ASSERT_TRUE(file.CheckCommittable()) << c.what << ": " << file.error();
      ASSERT_TRUE(file.Commit()) << c.what << ": " << file.error();
    }
    c.check(dir);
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
    FILE* library = std::fopen(file.temporaryPath().c_str(), "w");
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(std::fclose(library), 0);
  }
  EXPECT_EQ(dir.Read("out.gpkg"), "old contents\n");
  EXPECT_EQ(FilesIn(dir.path()), 1u);
}

}  // namespace
}  // namespace smr::io
