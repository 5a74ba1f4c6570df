// The pictures of a run: one SVG file per station in a folder, and one HTML
// page with the table of all stations. Workers draw the pictures and the
// page's rows; the outputs here write them in input order. The pictures'
// file names are given in input order too (collisions are resolved in that
// order), before the station reaches a worker, so that its page row can
// link to its file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "io/output_file.h"
#include "io/run_output.h"
#include "plots/file_names.h"
#include "plots/station_map.h"
#include "plots/station_text.h"
#include "smr/model.h"

namespace batch {

// The number of pictures embedded in a page; later stations are linked only.
inline constexpr std::uint64_t kEmbeddedPictures = 200;

struct Picture {
  std::string fileName;  // in the folder, as PictureFolder::NameFor gave it
  std::string svg;
};

// Writes one SVG file per station into a folder (created when missing). The
// pictures are staged in a temporary folder beside it (inside it when its
// parent cannot be written) and moved into it only when the run succeeds;
// files of other names already in the folder stay.
class PictureFolder : public smr::io::RunOutput {
 public:
  explicit PictureFolder(std::string folder) : folder_(std::move(folder)) {}
  ~PictureFolder() override;  // removes the staged pictures unless committed
  PictureFolder(const PictureFolder&) = delete;
  PictureFolder& operator=(const PictureFolder&) = delete;

  // Names no picture may take, call before Open: the run's inputs and other
  // outputs, where one lies in the folder (its links followed or not). A
  // station whose picture would take one of them takes another name, as
  // alike names do (plots::FileNamer).
  void KeepClearOf(std::vector<std::string> paths) { clearOf_ = std::move(paths); }
  // Creates the staging folder; fails when the name is taken by a file.
  [[nodiscard]] bool Open() override;
  // The file name of the next station's picture; call in input order.
  std::string NameFor(std::string_view stationName) { return namer_.NameFor(stationName); }
  [[nodiscard]] bool Write(const Picture& picture);
  // Each picture is whole once written.
  [[nodiscard]] bool Finish() override { return error_.empty(); }
  // Whether the pictures can still be moved in: the folder is a writable
  // folder whose files of the pictures' names are regular files or links
  // (no folder, FIFO, device or socket), or missing in a writable one.
  [[nodiscard]] bool CheckCommittable() override;
  // Moves the staged pictures into the folder, creating it when missing.
  [[nodiscard]] bool Commit() override;
  // Removes the staged pictures; the folder is left as it was.
  void Discard();
  const std::string& error() const override { return error_; }
  const std::string& path() const override { return folder_; }
  const std::string& folder() const { return folder_; }

 private:
  bool Fail(const std::string& what, int error);
  bool MakeStaging(const std::string& path, int& error);
  // Reserves the names of clearOf_ that lie in the folder.
  void ReserveTakenNames();

  std::string folder_;
  std::string target_;   // folder_ with its links followed
  std::string staging_;  // empty once committed or discarded
  int slot_ = -1;        // of the staging folder among the process's temporaries
  std::string error_;
  plots::FileNamer namer_;
  std::vector<std::string> clearOf_;
};

// The HTML page: its head at Open, the stations' rows as they are written,
// its end at Finish; its file is an OutputFile.
class HtmlPage : public smr::io::RunOutput {
 public:
  // `pictures`: the folder whose files the rows link to, or null; the
  // page's head shows `constants`.
  // `withWhc`: the page has a WHC column (the tables have one).
  HtmlPage(std::string path, const PictureFolder* pictures, const smr::ModelConstants& constants,
           bool withWhc = false)
      : file_(std::move(path)), pictures_(pictures), constants_(constants), withWhc_(withWhc) {}
  [[nodiscard]] bool Open() override;
  // The link from the page to a file in the picture folder, as the page
  // holds it; empty without a picture folder. Valid once the page is open.
  std::string LinkTo(std::string_view pictureFile) const;
  // The rows of some stations, and the same stations for the map.
  [[nodiscard]] bool Write(std::string_view rows, const std::vector<plots::MapStation>& stations);
  // The run's count of stations, which the page's end shows.
  void SetStations(std::uint64_t stations) { stations_ = stations; }
  // The end of the page, with the counts of the run's stations and the map.
  [[nodiscard]] bool Finish() override;
  [[nodiscard]] bool CheckCommittable() override { return file_.CheckCommittable(); }
  [[nodiscard]] bool Commit() override { return file_.Commit(); }
  const std::string& error() const override { return file_.error(); }
  const std::string& path() const override { return file_.path(); }
  bool writesInPlace() const override { return file_.writesInPlace(); }
  bool commitsToStream() const override { return file_.commitsToStream(); }
  void HoldUntilCommit() override { file_.HoldUntilCommit(); }
  std::uint64_t bytesDelivered() const override { return file_.bytesDelivered(); }

 private:
  smr::io::OutputFile file_;
  const PictureFolder* pictures_;
  smr::ModelConstants constants_;
  bool withWhc_ = false;
  std::uint64_t stations_ = 0;
  std::string linkPrefix_;  // from the page's folder to the pictures' folder
  plots::StationMap map_;
};

// The page rows of station `sequence` (from 0 in the run): its picture
// embedded while under kEmbeddedPictures (`svg`: as drawn), its name linked
// to `link` unless that is empty; `facts` as HtmlStationRows takes them.
std::string PageRows(const smr::StationResult& station, std::uint64_t sequence,
                     std::string_view svg, std::string_view link,
                     const plots::StationFacts* facts = nullptr,
                     std::optional<float> whc = std::nullopt);

}  // namespace batch
