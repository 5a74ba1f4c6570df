/*
 * Runs a program where its output name is already taken, and checks what became of the old file.
 * Each row of a table pairs a setup step with a check, and goes through a fresh folder in a fixed
 * order: inputs, setup, a listing of names, the run, the check, a second listing. The first
 * listing together with `besides` is what may exist afterwards, so a leftover shows as a name
 * outside that set. The change of owner is tried after the table, since it depends on the user.
 */
#include "tests/replaced_outputs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace testing_support {

// The iterator gives entries in no fixed order; sorting lets a caller compare the whole list with
// an expected one.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// S_IFMT strips the permission bits, so the rest can be compared with one type constant. A path
// that does not exist gives false for every type.
bool IsType(const std::string& path, mode_t type) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && (info.st_mode & S_IFMT) == type;
}

namespace {

// A failed lstat is recorded as a test failure and a zeroed struct comes back, so the caller's
// comparisons still run.
struct stat StatOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info;
}

// `out` and `other` are names within the folder, not paths. `before` must leave `out` in place in
// the state under test, and `name` only labels failures.
struct Case {
  const char* name;
  std::function<void(const TempDir&, const std::string& out, const std::string& other)> before;
  // `written`: what the run put where the output's name leads.
  std::function<void(const TempDir&, const std::string& out, const std::string& other,
                     const std::string& written)>
      check;
};

}  // namespace

void ExpectReplacedOutputsKept(const std::string& output,
                               const std::function<void(const TempDir&)>& prepare,
                               const std::function<ProcessResult(const TempDir&)>& run,
                               const std::string& expected,
                               const std::vector<std::string>& besides) {
  // `output` must contain a dot: without one, rfind gives npos and substr throws. "out.dat" gives
  // ".dat", and so "other.dat" for the second name.
  const std::string extension = output.substr(output.rfind('.'));
  // Binary outputs are compared without printing them.
  const auto same = [](const std::string& a, const std::string& b) { return a == b; };
  const Case kCases[] = {
      {"a symlink is followed",
       [](const TempDir& d, const std::string& out, const std::string& other) {
         d.Write(other, "old\n");
         // The target is a bare name, which resolves from the link's own folder whatever the
         // current directory is.
         ASSERT_EQ(::symlink(other.c_str(), d.File(out).c_str()), 0);
       },
       [&](const TempDir& d, const std::string& out, const std::string& other,
           const std::string& written) {
         EXPECT_TRUE(IsType(d.File(out), S_IFLNK));
         EXPECT_TRUE(same(d.Read(other), written));
       }},
      {"a dangling symlink makes its target",
       [](const TempDir& d, const std::string& out, const std::string& other) {
         std::filesystem::create_directory(d.File("sub"));
         // Only the folder "sub" exists at this point; the file the link names has to come from
         // the run.
         ASSERT_EQ(::symlink(("sub/" + other).c_str(), d.File(out).c_str()), 0);
       },
       [&](const TempDir& d, const std::string& out, const std::string& other,
           const std::string& written) {
         EXPECT_TRUE(IsType(d.File(out), S_IFLNK));
         EXPECT_TRUE(same(d.Read("sub/" + other), written));
         // The scan after each case lists the top folder only, so leftovers beside the link's
         // target have to be looked for here.
         EXPECT_EQ(Names(d.File("sub")), std::vector<std::string>{other});
       }},
      {"the mode is kept",
       [](const TempDir& d, const std::string& out, const std::string&) {
         d.Write(out, "old\n");
         ASSERT_EQ(::chmod(d.File(out).c_str(), 0600), 0);
       },
       [&](const TempDir& d, const std::string& out, const std::string&,
           const std::string& written) {
         EXPECT_TRUE(same(d.Read(out), written));
         EXPECT_EQ(StatOf(d.File(out)).st_mode & 07777, 0600u);
       }},
      {"hard links stay",
       [](const TempDir& d, const std::string& out, const std::string& other) {
         d.Write(out, "old\n");
         ASSERT_EQ(::link(d.File(out).c_str(), d.File(other).c_str()), 0);
       },
       [&](const TempDir& d, const std::string& out, const std::string& other,
           const std::string& written) {
         EXPECT_TRUE(same(d.Read(out), written));
         EXPECT_TRUE(same(d.Read(other), written));
         // Equal contents could also belong to two separate files; one inode number shows that
         // both names still lead to the same file.
         EXPECT_EQ(StatOf(d.File(out)).st_ino, StatOf(d.File(other)).st_ino);
         EXPECT_EQ(StatOf(d.File(out)).st_nlink, 2u);
       }},
  };
  const std::string other = "other" + extension;
  for (const Case& c : kCases) {
    const TempDir dir;
    prepare(dir);
    c.before(dir, output, other);
    // Taken after the setup, so the inputs, the old output and the second name or "sub" count as
    // allowed.
    std::vector<std::string> allowed = Names(dir.path());
    allowed.insert(allowed.end(), besides.begin(), besides.end());
    const ProcessResult result = run(dir);
    ASSERT_EQ(result.exitStatus, 0) << c.name << ": " << result.errors;
    c.check(dir, output, other, expected);
    for (const std::string& name : Names(dir.path())) {
      EXPECT_NE(std::find(allowed.begin(), allowed.end(), name), allowed.end())
          << c.name << ": " << name << " left behind";
    }
  }
  if (::getuid() == 0) {  // only root may give a file to another owner
    const TempDir dir;
    prepare(dir);
    dir.Write(output, "old\n");
    // A file newly created by a root process would normally belong to user 0, so these ids survive
    // only if the run keeps or restores them.
    ASSERT_EQ(::chown(dir.File(output).c_str(), 4321, 8765), 0);
    ASSERT_EQ(run(dir).exitStatus, 0);
    EXPECT_EQ(StatOf(dir.File(output)).st_uid, 4321u);
    EXPECT_EQ(StatOf(dir.File(output)).st_gid, 8765u);
  }
}

}  // namespace testing_support
