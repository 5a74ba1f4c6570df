#include "batch/pictures.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "io/file_identity.h"
#include "io/temporaries.h"
#include "plots/html_report.h"

namespace batch {
namespace {

// A path as it may stand in a link: unreserved characters kept, the others
// percent-encoded, so that no folder name can end the attribute.
std::string LinkText(std::string_view path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : path) {
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || c == '.' ||
        c == '_' || c == '-' || c == '~' || c == '/') {
      out += c;
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

}  // namespace

PictureFolder::~PictureFolder() { Discard(); }

bool PictureFolder::Fail(const std::string& what, int error) {
  error_ = what + ": " + std::strerror(error);
  return false;
}

bool PictureFolder::Open() {
  target_ = smr::io::FollowLinks(folder_);
  while (target_.size() > 1 && target_.back() == '/') target_.pop_back();
  struct stat info {};
  const bool exists = ::stat(target_.c_str(), &info) == 0;
  if (exists && !S_ISDIR(info.st_mode)) {
    error_ = "cannot create the folder " + folder_ + ": not a folder";
    return false;
  }
  if (exists) {
    // Its true place, so that the staging folder is its sibling ("." has none).
    char* real = ::realpath(target_.c_str(), nullptr);
    if (real != nullptr) {
      target_ = real;
      std::free(real);
    }
    ReserveTakenNames();
  }
  static std::atomic<unsigned> counter{0};
  const std::string tag = ".tmp" + std::to_string(::getpid()) + "." + std::to_string(counter++);
  int error = 0;
  if (MakeStaging(smr::io::FolderOf(target_) + "." + smr::io::BaseNameOf(target_) + tag, error))
    return true;
  // A folder whose parent cannot be written still takes pictures.
  const bool parentLocked = error == EACCES || error == EPERM || error == EROFS;
  if (exists && parentLocked && MakeStaging(target_ + "/.pictures" + tag, error)) return true;
  return Fail("cannot create the folder " + folder_, error);
}

void PictureFolder::ReserveTakenNames() {
  struct stat folder {};
  if (::stat(target_.c_str(), &folder) != 0) return;
  const auto inFolder = [&folder](const std::string& path) {
    const std::string parent = smr::io::FolderOf(path);
    struct stat info {};
    return ::stat(parent.empty() ? "." : parent.c_str(), &info) == 0 &&
           info.st_dev == folder.st_dev && info.st_ino == folder.st_ino;
  };
  for (const std::string& path : clearOf_) {
    if (path == "-") continue;
    for (const std::string& name : {path, smr::io::FollowLinks(path)}) {
      if (inFolder(name)) namer_.Reserve(smr::io::BaseNameOf(name));
    }
  }
}

bool PictureFolder::MakeStaging(const std::string& path, int& error) {
  slot_ = smr::io::RegisterTemporary(path, true);  // before it exists: a signal may come next
  if (::mkdir(path.c_str(), 0777) == 0) {
    staging_ = path;
    return true;
  }
  error = errno;
  smr::io::ForgetTemporary(slot_);
  slot_ = -1;
  return false;
}

bool PictureFolder::Write(const Picture& picture) {
  const int fd = ::open((staging_ + "/" + picture.fileName).c_str(),
                        O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  std::size_t done = 0;
  while (fd >= 0 && done < picture.svg.size()) {
    const ssize_t wrote = ::write(fd, picture.svg.data() + done, picture.svg.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) break;
    done += static_cast<std::size_t>(wrote);
  }
  const int error = errno;
  const bool closed = fd >= 0 && ::close(fd) == 0;
  if (fd < 0 || done < picture.svg.size() || !closed) {
    return Fail("cannot write " + folder_ + "/" + picture.fileName, closed ? error : errno);
  }
  return true;
}

bool PictureFolder::CheckCommittable() {
  struct stat info {};
  if (::stat(target_.c_str(), &info) == 0) {
    if (!S_ISDIR(info.st_mode)) {
      error_ = "cannot create the folder " + folder_ + ": not a folder";
      return false;
    }
    if (::access(target_.c_str(), W_OK | X_OK) != 0) {
      return Fail("cannot write to the folder " + folder_, errno);
    }
    // A picture's name taken by a folder would stop Commit midway, after
    // the tables and some pictures have taken their names.
    std::error_code error;
    for (std::filesystem::directory_iterator entry(staging_, error), end; !error && entry != end;
         entry.increment(error)) {
      const std::string name = entry->path().filename().string();
      struct stat taken {};
      if (::lstat((target_ + "/" + name).c_str(), &taken) != 0) continue;
      if (S_ISDIR(taken.st_mode)) {
        return Fail("cannot move a picture into " + folder_ + "/" + name, EISDIR);
      }
      // Nor may a rename make a FIFO or a device a regular file.
      if (!S_ISREG(taken.st_mode) && !S_ISLNK(taken.st_mode)) {
        error_ = "cannot move a picture into " + folder_ + "/" + name +
                 ": the name is taken by a FIFO, a device or a socket";
        return false;
      }
    }
    return !error || Fail("cannot read the pictures of " + folder_, error.value());
  }
  const std::string parent = smr::io::FolderOf(target_);
  return ::access(parent.empty() ? "." : parent.c_str(), W_OK | X_OK) == 0 ||
         Fail("cannot create the folder " + folder_, errno);
}

bool PictureFolder::Commit() {
  if (staging_.empty()) return Fail("cannot write to the folder " + folder_, EBADF);
  // A missing folder is the staging folder renamed: all its pictures at once.
  struct stat info {};
  const bool renamed =
      ::lstat(target_.c_str(), &info) != 0 && ::rename(staging_.c_str(), target_.c_str()) == 0;
  if (!renamed) {
    std::error_code error;
    for (std::filesystem::directory_iterator entry(staging_, error), end; !error && entry != end;
         entry.increment(error)) {
      const std::string name = entry->path().filename().string();
      if (::rename(entry->path().c_str(), (target_ + "/" + name).c_str()) != 0) {
        return Fail("cannot move a picture into " + folder_ + "/" + name, errno);
      }
    }
    if (error) return Fail("cannot read the pictures of " + folder_, error.value());
    ::rmdir(staging_.c_str());
  }
  smr::io::ForgetTemporary(slot_);
  slot_ = -1;
  staging_.clear();
  return true;
}

void PictureFolder::Discard() {
  if (staging_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(staging_, ignored);
  smr::io::ForgetTemporary(slot_);
  slot_ = -1;
  staging_.clear();
}

bool HtmlPage::Open() {
  if (pictures_ != nullptr) {
    namespace fs = std::filesystem;
    const fs::path page = fs::absolute(fs::path(file_.path())).parent_path();
    const fs::path folder = fs::absolute(fs::path(pictures_->folder()));
    linkPrefix_ = folder.lexically_relative(page).generic_string();
    if (linkPrefix_.empty()) linkPrefix_ = folder.generic_string();
    linkPrefix_ = LinkText(linkPrefix_ + '/');
  }
  return file_.Open() && file_.Write(plots::HtmlPageHead(constants_, kEmbeddedPictures, withWhc_));
}

std::string HtmlPage::LinkTo(std::string_view pictureFile) const {
  // File names hold only letters, digits, '.', '_' and '-': nothing to escape.
  return pictures_ == nullptr ? std::string() : linkPrefix_ + std::string(pictureFile);
}

bool HtmlPage::Write(std::string_view rows, const std::vector<plots::MapStation>& stations) {
  for (const plots::MapStation& station : stations) map_.Add(station);
  return file_.Write(rows);
}

bool HtmlPage::Finish() {
  const std::uint64_t embedded = std::min(stations_, kEmbeddedPictures);
  return file_.Write(plots::HtmlPageEnd(stations_, embedded, map_)) && file_.Finish();
}

std::string PageRows(const smr::StationResult& station, std::uint64_t sequence,
                     std::string_view svg, std::string_view link, const plots::StationFacts* facts,
                     std::optional<float> whc) {
  const bool embed = sequence < kEmbeddedPictures;
  if (!embed) svg = {};
  const std::size_t fileStart = link.rfind('/') + 1;  // 0 without a folder
  // StationRows escapes a link once more, and would break one that starts
  // with a one-character folder ("./", "p/"). A file name passes its
  // escaping unchanged, so the rows get the file name alone and the folder,
  // escaped already, goes in front of it in the link's attribute.
  std::string rows =
      plots::HtmlStationRows(station, sequence + 1, embed, svg, link.substr(fileStart), facts, whc);
  if (fileStart > 0) {
    constexpr std::string_view kAnchor = "<a href=\"";
    const std::size_t at = rows.find(kAnchor);
    if (at != std::string::npos) rows.insert(at + kAnchor.size(), link.substr(0, fileStart));
  }
  return rows;
}

}  // namespace batch
