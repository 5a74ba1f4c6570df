// Which names of a run designate the same file: by device and inode for a
// file that exists, by its folder's device and inode and its name for one
// that does not exist yet. Only regular files (and the picture folder) take
// part: a device, a FIFO or a terminal may well be named twice.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace smr::io {

// The path a name finally designates, its symbolic links followed (at most
// 40); a dangling link gives the path it points at.
std::string FollowLinks(const std::string& path);

// The folder of a path with its final slash ("" for a bare name), and the
// name in it.
std::string FolderOf(const std::string& path);
std::string BaseNameOf(const std::string& path);

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  std::string name;  // a file not yet there: its name in the folder (device, inode)
  bool operator==(const FileIdentity&) const = default;
};

// The identity of a named file: a regular file that exists, a name in an
// existing folder, and with `folders` a folder that exists. Nullopt for
// anything else.
std::optional<FileIdentity> IdentityOf(const std::string& path, bool folders);
// The identity of an open stream (0, 1), when it is a regular file.
std::optional<FileIdentity> IdentityOfStream(int fd);

struct NamedFile {
  std::string label;  // as a message names it: "--years y.csv", "the input in.dat"
  std::optional<FileIdentity> identity;
};

// The first output that is the same file as an input or an earlier output,
// as a message ("--years in.dat and the input in.dat are the same file");
// empty when every output is a file of its own.
std::string FindSameFile(const std::vector<NamedFile>& inputs,
                         const std::vector<NamedFile>& outputs);

}  // namespace smr::io
