// The pictures of a run: one SVG file per station in a folder, and one HTML
// page with the table of all stations. Workers draw the pictures and the
// page's rows; the outputs here, written in input order, give the files
// their names (collisions are resolved in that order) and link the rows.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "batch/output_file.h"
#include "smr/model.h"

namespace batch {

// Several stations travel in one chunk: each station's piece is framed by
// its length.
void AppendFrame(std::string& chunk, std::string_view piece);
// Splits the next frame off `chunk`; false when none is left or it is malformed.
[[nodiscard]] bool NextFrame(std::string_view& chunk, std::string_view& piece);

// The text in a page row that stands for the link to the station's picture
// file, replaced by the page once the file has its name.
inline constexpr std::string_view kPictureLink = "smr-picture-link";

// The worker's part: the station's picture as a frame for the folder (name,
// then the SVG) and its page row as a frame for the page.
void AppendPictureFrame(const smr::StationResult& station, std::string_view svg,
                        std::string& chunk);
void AppendPageFrame(const smr::StationResult& station, std::uint64_t sequence, bool linked,
                     std::string_view svg, std::string& chunk);

// Writes one SVG file per frame into a folder (created when missing).
class PictureFolder : public OutputStream {
 public:
  explicit PictureFolder(std::string folder) : folder_(std::move(folder)) {}
  [[nodiscard]] bool Open();
  [[nodiscard]] bool Write(std::string_view chunk) override;
  const std::string& error() const override { return error_; }
  // File names given, oldest first, until the page takes them.
  std::deque<std::string>& names() { return names_; }
  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
  std::string error_;
  std::deque<std::string> names_;
  struct Namer;
  std::shared_ptr<Namer> namer_;
};

// The HTML page: its head at Open, one row group per frame, its end at Finish.
class HtmlPage : public OutputStream {
 public:
  // `pictures`: the folder whose file names the rows link to, or null.
  HtmlPage(std::string path, PictureFolder* pictures)
      : file_(std::move(path)), pictures_(pictures) {}
  [[nodiscard]] bool Open(const smr::ModelConstants& constants);
  [[nodiscard]] bool Write(std::string_view chunk) override;
  [[nodiscard]] bool Finish();
  OutputFile& file() { return file_; }
  const std::string& error() const override { return error_.empty() ? file_.error() : error_; }

 private:
  OutputFile file_;
  PictureFolder* pictures_;
  std::string linkPrefix_;  // from the page's folder to the pictures' folder
  std::uint64_t stations_ = 0;
  std::string error_;
};

// The number of pictures embedded in a page; later stations are linked only.
inline constexpr std::uint64_t kEmbeddedPictures = 200;

}  // namespace batch
