/*
 * Gives each name an identity that other spellings of the same file share, and looks for two names
 * with equal ones. IdentityOf resolves links first, so that even a dangling link is judged by the
 * place it points at. An existing file has an empty name in its identity and a missing one does
 * not, so the two kinds never compare equal.
 */
#include "io/file_identity.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>

namespace smr::io {

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string BaseNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FollowLinks(const std::string& path) {
  std::string current = path;
  // The bound ends a cycle of links; the path reached by then is returned.
  for (int hop = 0; hop < 40; ++hop) {
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    std::string target(PATH_MAX, '\0');
    const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
    if (length <= 0) return current;
    // readlink adds no terminator, so the length it returns sets the end.
    target.resize(static_cast<std::size_t>(length));
    // A relative target counts from the link's own folder: "/a/l" pointing to "b/c" gives
    // "/a/b/c".
    current = target.front() == '/' ? target : FolderOf(current) + target;
  }
  return current;
}

std::optional<FileIdentity> IdentityOf(const std::string& path, bool folders) {
  const std::string target = FollowLinks(path);
  struct stat info {};
  if (::stat(target.c_str(), &info) == 0) {
    if (S_ISREG(info.st_mode) || (folders && S_ISDIR(info.st_mode))) {
      return FileIdentity{info.st_dev, info.st_ino, {}};
    }
    return std::nullopt;
  }
  const std::string folder = FolderOf(target);
  const std::string name = BaseNameOf(target);
  // A path ending in a slash, or in a dot entry, names no file that could be created.
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  if (::stat(folder.empty() ? "." : folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    return std::nullopt;
  }
  return FileIdentity{info.st_dev, info.st_ino, name};
}

std::optional<FileIdentity> IdentityOfStream(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return FileIdentity{info.st_dev, info.st_ino, {}};
}

std::string FindSameFile(const std::vector<NamedFile>& inputs,
                         const std::vector<NamedFile>& outputs) {
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    // Two empty optionals compare equal, so without this skip two devices would be reported as one
    // file.
    if (!outputs[i].identity) continue;
    const auto same = [&](const NamedFile& other) { return other.identity == outputs[i].identity; };
    for (std::size_t j = 0; j < i; ++j) {
      if (same(outputs[j])) {
        return outputs[i].label + " and " + outputs[j].label + " are the same file";
      }
    }
    for (const NamedFile& input : inputs) {
      if (same(input)) return outputs[i].label + " and " + input.label + " are the same file";
    }
  }
  return {};
}

}  // namespace smr::io
