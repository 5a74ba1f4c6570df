#include "batch/pictures.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "plots/file_names.h"
#include "plots/html_report.h"
#include "plots/svg_calendar.h"

namespace batch {
namespace {}  // namespace

bool NextFrame(std::string_view& chunk, std::string_view& piece) {
  const auto end = chunk.find('\n');
  if (end == std::string_view::npos) return false;
  std::size_t size = 0;
  for (const char c : chunk.substr(0, end)) {
    if (c < '0' || c > '9') return false;
    size = size * 10 + static_cast<std::size_t>(c - '0');
  }
  if (chunk.size() - end - 1 < size) return false;
  piece = chunk.substr(end + 1, size);
  chunk.remove_prefix(end + 1 + size);
  return true;
}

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

void AppendFrame(std::string& chunk, std::string_view piece) {
  chunk += std::to_string(piece.size());
  chunk += '\n';
  chunk += piece;
}

void AppendPictureFrame(const smr::StationResult& station, std::string_view svg,
                        std::string& chunk) {
  const std::string name =
      station.years.empty() ? std::string() : station.years.front().record.stationName;
  AppendFrame(chunk, std::string(name).append("\n").append(svg));
}

void AppendPageFrame(const smr::StationResult& station, std::uint64_t sequence, bool linked,
                     std::string_view svg, std::string& chunk) {
  const bool embed = sequence < kEmbeddedPictures;
  AppendFrame(chunk,
              plots::HtmlStationRows(station, sequence + 1, embed, embed ? svg : std::string_view(),
                                     linked ? kPictureLink : std::string_view()));
}

struct PictureFolder::Namer {
  plots::FileNamer namer;
};

bool PictureFolder::Open() {
  namer_ = std::make_shared<Namer>();
  std::error_code error;
  std::filesystem::create_directory(folder_, error);
  if (error || !std::filesystem::is_directory(folder_)) {
    error_ = "cannot create the folder " + folder_ + ": " +
             (error ? error.message() : std::string("not a folder"));
    return false;
  }
  return true;
}

bool PictureFolder::Write(std::string_view chunk) {
  std::string_view piece;
  while (NextFrame(chunk, piece)) {
    const auto end = piece.find('\n');
    const std::string name = namer_->namer.NameFor(piece.substr(0, end));
    const std::string path = folder_ + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << piece.substr(end + 1);
    out.close();
    if (!out) {
      error_ = "cannot write " + path + ": " + std::strerror(errno);
      return false;
    }
    names_.push_back(name);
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

bool HtmlPage::Write(std::string_view chunk) {
  std::string_view piece;
  const std::string marker = "href=\"" + std::string(kPictureLink) + "\"";
  while (NextFrame(chunk, piece)) {
    ++stations_;
    std::string rows(piece);
    const auto at = rows.find(marker);
    if (at != std::string::npos && pictures_ != nullptr && !pictures_->names().empty()) {
      // File names hold only letters, digits, '.', '_' and '-': nothing to escape.
      rows.replace(at, marker.size(), "href=\"" + linkPrefix_ + pictures_->names().front() + "\"");
      pictures_->names().pop_front();
    }
    if (!file_.Write(rows)) return false;
  }
  return true;
}

bool HtmlPage::Finish() {
  const std::uint64_t embedded = std::min(stations_, kEmbeddedPictures);
  return file_.Write(plots::HtmlPageEnd(stations_, embedded)) && file_.Finish();
}

}  // namespace batch
