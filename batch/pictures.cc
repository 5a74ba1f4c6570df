#include "batch/pictures.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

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

bool PictureFolder::Open() {
  std::error_code error;
  std::filesystem::create_directory(folder_, error);
  if (error || !std::filesystem::is_directory(folder_)) {
    error_ = "cannot create the folder " + folder_ + ": " +
             (error ? error.message() : std::string("not a folder"));
    return false;
  }
  return true;
}

bool PictureFolder::Write(const Picture& picture) {
  const std::string path = folder_ + "/" + picture.fileName;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << picture.svg;
  out.close();
  if (!out) {
    error_ = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool HtmlPage::Open(const smr::ModelConstants& constants) {
  if (pictures_ != nullptr) {
    namespace fs = std::filesystem;
    const fs::path page = fs::absolute(fs::path(file_.path())).parent_path();
    const fs::path folder = fs::absolute(fs::path(pictures_->folder()));
    linkPrefix_ = folder.lexically_relative(page).generic_string();
    if (linkPrefix_.empty()) linkPrefix_ = folder.generic_string();
    linkPrefix_ = LinkText(linkPrefix_ + '/');
  }
  return file_.Open() && file_.Write(plots::HtmlPageHead(constants, kEmbeddedPictures));
}

std::string HtmlPage::LinkTo(std::string_view pictureFile) const {
  // File names hold only letters, digits, '.', '_' and '-': nothing to escape.
  return pictures_ == nullptr ? std::string() : linkPrefix_ + std::string(pictureFile);
}

bool HtmlPage::Finish(std::uint64_t stations) {
  const std::uint64_t embedded = std::min(stations, kEmbeddedPictures);
  return file_.Write(plots::HtmlPageEnd(stations, embedded)) && file_.Finish();
}

std::string PageRows(const smr::StationResult& station, std::uint64_t sequence,
                     std::string_view svg, std::string_view link,
                     const plots::StationFacts* facts) {
  const bool embed = sequence < kEmbeddedPictures;
  if (!embed) svg = {};
  const std::size_t fileStart = link.rfind('/') + 1;  // 0 without a folder
  // StationRows escapes a link once more, and would break one that starts
  // with a one-character folder ("./", "p/"). A file name passes its
  // escaping unchanged, so the rows get the file name alone and the folder,
  // escaped already, goes in front of it in the link's attribute.
  std::string rows =
      plots::HtmlStationRows(station, sequence + 1, embed, svg, link.substr(fileStart), facts);
  if (fileStart > 0) {
    constexpr std::string_view kAnchor = "<a href=\"";
    const std::size_t at = rows.find(kAnchor);
    if (at != std::string::npos) rows.insert(at + kAnchor.size(), link.substr(0, fileStart));
  }
  return rows;
}

}  // namespace batch
