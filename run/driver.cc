/*
 * Runs the interactive program in three steps: the dialogue fills the settings and opens the
 * units, the station loop reads records and prints reports, and the end of run closes the units
 * after one last question. The steps share the settings and the unit objects held by the driver,
 * so they work only in that order. A failed status or an exhausted console is thrown as Fatal from
 * wherever it occurs and turned into one message and exit status 1 in a single place.
 */
#include "run/driver.h"

#include <sys/stat.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "input/station_year.h"
#include "records/edit_list.h"
#include "records/unit.h"
#include "reports/explanations_report.h"
#include "reports/station_report.h"
#include "run/year_sequence.h"
#include "smr/model.h"

namespace run {
namespace {

using smr::records::EditList;
using smr::records::OutItem;
using smr::records::Status;

// The input and output numbers also appear in the "UNIT n? " prompt, whose I1 field has room for
// one digit.
constexpr int kInputUnit = 3;
constexpr int kOutputUnit = 8;
constexpr int kPrinterUnit = 6;
constexpr int kSummaryUnit = 7;
constexpr int kCalendarUnit = 9;

// Raised by a step that cannot go on; the run ends with its message.
struct Fatal {
  // Holds the text without the "FATAL ERROR - " prefix, which Run adds.
  std::string message;
};

// Strips blanks but not tabs or other white space. "  a.dat " has its first non-blank at 2 and its
// last at 6, so 5 characters are kept; an all-blank text gives an empty string, which ReadFileName
// takes as a missing name.
std::string Trim(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

// Identity of an existing file, to tell when two names are the same file.
std::optional<std::pair<dev_t, ino_t>> FileIdentity(const std::string& name) {
  // stat follows symbolic links, and device plus inode number identify a file however its name is
  // spelled, so "a.dat" and "./a.dat" compare equal. A name that cannot be examined has no
  // identity.
  struct stat info {};
  if (::stat(name.c_str(), &info) != 0) return std::nullopt;
  return std::make_pair(info.st_dev, info.st_ino);
}

bool SameFile(const std::string& a, const std::string& b) {
  const auto ia = FileIdentity(a);
  // Two empty optionals compare equal, so without the test of ia two names that do not exist would
  // count as the same file.
  return ia && ia == FileIdentity(b);
}

class Driver {
 public:
  Driver(std::istream& in, std::ostream& out) : sink_(out), console_(in, sink_) {}

  // The return value is the exit status of the program. After a Fatal just the console is closed
  // explicitly; the other units are left to the destructors of their owners.
  int Run() {
    try {
      Dialogue();
      StationLoop();
      EndOfRun();
    } catch (const Fatal& fatal) {
      // On a line of its own, also when progress marks left one open.
      static const EditList kFatal("(1X,A)");
      static const EditList kFatalAfterOpenLine("(/,1X,A)");
      (void)console_.Write(console_.lineOpen() ? kFatalAfterOpenLine : kFatal,
                           {OutItem("FATAL ERROR - " + fatal.message)});
      (void)console_.Close();
      return 1;
    }
    return 0;
  }

 private:
  // Turns a failed status into a Fatal, so the steps can be written as straight sequences without
  // passing errors upwards.
  static void Check(const Status& status) {
    if (!status.ok()) throw Fatal{status.Describe()};
  }

  void Say(const EditList& list, std::initializer_list<OutItem> items) {
    Check(console_.Write(list, items));
  }

  // A console read with no end branch of its own: the end of standard input
  // ends the run rather than leaving a question to loop.
  void CheckConsoleRead(const smr::records::ReadResult& result) {
    Check(result.status);
    if (result.outcome == smr::ReadOutcome::EndOfInput) {
      throw Fatal{"end of input on the console (unit 0) while an answer was expected"};
    }
  }

  // Gives the first character as typed, with no change of case. Callers compare it with a capital
  // 'Y', so 'y', a blank or another letter all count as a refusal.
  char ReadAnswer(const EditList& list) {
    std::string answer;
    const smr::records::ReadResult result =
        console_.Read(list, {smr::records::InItem::Chars(answer, 1)});
    CheckConsoleRead(result);
    return answer[0];
  }

  void Banner() {
    // Each record's first character is carriage control, so a line printed
    // with n leading blanks holds n + 1 of them.
    static const EditList kBanner("(/,A,/,A,/,A,/,A,/,A,//)");
    const auto indent = [](std::size_t blanks, std::string_view text) {
      return std::string(blanks + 1, ' ').append(text);
    };
    Say(kBanner, {"         SOIL MOISTURE REGIME SIMULATION MODEL (QAR)",
                  indent(18, "smr - soil moisture regime simulator"),
                  indent(13, "daily water balance of a 64-slot soil profile"),
                  indent(13, "with soil moisture and temperature regimes"),
                  indent(22, "classic interactive edition")});
  }

  void Dialogue() {
    static const EditList kPrompt("(1X,A\\,//)");
    static const EditList kDate("(BN,A8)");
    static const EditList kAnswerBN("(BN,A1)");
    static const EditList kAnswer("(A1)");

    Banner();
    Say(kPrompt, {"  Enter the date as MM/DD/YY : "});
    {
      std::string date;
      CheckConsoleRead(console_.Read(kDate, {smr::records::InItem::Chars(date, 8)}));
      settings_.runDate = date;
    }

    static const EditList kConstants("(/,A,/,A,/,A,/,A,/,A,/,A,//,A,/,A)");
    Say(kConstants,
        {"  The waterholding capacity (WTC) of the", "  profile is set at 200. mm; the soil",
         "  temperature in the model is 2.5 degrees (FC)",
         "  centigrades higher than the air temperature", "  and the seasonal amplitude reduced",
         "  by a factor 0.66 (FCD).", "  DO YOU WANT TO KEEP THESE CONSTANTS ?",
         "  TYPE Y OR N AND PRESS ENTER (use only capitals) :"});
    // An answer other than 'Y' leads to the questions for new constants; with 'Y' the defaults in
    // RunSettings stay in force.
    if (ReadAnswer(kAnswerBN) != 'Y') AskConstants();

    Say(kPrompt, {"  Enter the input data file name: "});
    settings_.inputFileName = ReadFileName(kInputUnit);
    // The input is opened before the output name is asked for, so a wrong input name ends the run
    // before an output file is created.
    OpenInput();

    while (true) {
      Say(kPrompt, {"  Enter the output data file name: "});
      settings_.outputFileName = ReadFileName(kOutputUnit);
      // This test has to come before the open in Create mode below. A name that does not exist yet
      // has no identity and is accepted at once.
      if (!SameFile(settings_.outputFileName, settings_.inputFileName)) break;
      static const EditList kSame("(1X,A)");
      Say(kSame, {"Output file is the input file - try again!"});
    }
    output_ = std::make_unique<smr::records::DiskFile>(kOutputUnit, settings_.outputFileName);
    Check(output_->Open(smr::records::DiskFile::Mode::Create));

    printerSink_ = std::make_unique<smr::records::FileSink>("LPT1");
    // The sink is opened here and not through the Device, so a failure has no ready-made Status
    // and one is put together from the unit, the name and the sink's reason.
    if (!printerSink_->Open()) {
      throw Fatal{Status{smr::records::Failure::Open, kPrinterUnit, "LPT1", printerSink_->Reason()}
                      .Describe()};
    }
    printer_ = std::make_unique<smr::records::Device>(kPrinterUnit, "LPT1", *printerSink_);
    summary_ = std::make_unique<smr::records::DiskFile>(kSummaryUnit, "STORE.SCR");
    Check(summary_->Open(smr::records::DiskFile::Mode::Create));
    calendar_ = std::make_unique<smr::records::DiskFile>(kCalendarUnit, "DIRAM.SCR");
    Check(calendar_->Open(smr::records::DiskFile::Mode::Create));

    static const EditList kCalendarQuestion("(/,/,A,/,A,//,A)");
    static const EditList kRepeat("(1X,A\\,//)");
    while (true) {
      Say(kCalendarQuestion,
          {"   Do you want a printout of the moisture  ", "     calenders of each individual year?",
           "     ANSWER by entering Y or N: "});
      std::string answer;
      const smr::records::ReadResult result =
          console_.Read(kAnswer, {smr::records::InItem::Chars(answer, 1)});
      CheckConsoleRead(result);
      // A readable record ends the loop whatever letter it holds; the question is repeated just
      // for a record that could not be read. An 'X' is therefore accepted and means no calendars.
      if (result.outcome == smr::ReadOutcome::Record) {
        settings_.calendarAnswer = answer[0];
        break;
      }
      Say(kRepeat, {"  ERROR IN INPUT, REPEAT YOUR CHOICE"});
    }
  }

  void AskConstants() {
    static const EditList kChoices("(/,A,/,A,/,A,/,A)");
    static const EditList kError("(A,/,A,/,A,/,A)");
    while (true) {
      Say(kChoices, {"   ENTER YOUR CHOICES IN THE", "  SEQUENCE WTC, FC, FCD AS",
                     "  IN THE EXAMPLE SHOWN BELOW:", "  200.,2.5,0.66 :"});
      // The values are taken in the order WTC, FC, FCD. Typing the example line gives 200, 2.5 and
      // 0.66, the same as the defaults.
      std::array<float, 3> values{};
      const smr::records::ReadResult result = console_.ReadFreeForm(values);
      CheckConsoleRead(result);
      const smr::ModelConstants typed{values[0], values[1], values[2]};
      // CheckConstants gives a true value when it objects to the constants. The settings are
      // changed after both tests pass, so a refused line leaves all three as they were.
      if (result.outcome == smr::ReadOutcome::Record && !smr::CheckConstants(typed)) {
        settings_.WTC = typed.wtc;
        settings_.FC = typed.fc;
        settings_.FCD = typed.fcd;
        return;
      }
      Say(kError, {" ERROR IN INPUT; REPEAT BELOW, NO BLANKS",
                   " ALLOWED; USE ONLY COMMAS TO SEPARATE INPUTS; ",
                   " DO NOT FORGET DECIMAL POINTS;", " TRY AGAIN ON THIS LINE :"});
    }
  }

  // A file name as typed, leading and trailing blanks removed. A blank name
  // is asked for again the way the file layer does it.
  std::string ReadFileName(int unit) {
    static const EditList kUnitPrompt("(1X,A,I1,A\\)");
    static const EditList kMissing("(1X,A)");
    std::string line;
    CheckConsoleRead(console_.ReadLine(line));
    std::string name = Trim(line);
    // A first blank answer brings up just the unit prompt, such as "UNIT 3? ". The "missing or
    // blank" message appears from the second blank answer on.
    while (name.empty()) {
      Say(kUnitPrompt, {"UNIT ", std::int32_t{unit}, "? "});
      CheckConsoleRead(console_.ReadLine(line));
      name = Trim(line);
      if (name.empty()) Say(kMissing, {"File name missing or blank - try again!"});
    }
    return name;
  }

  void OpenInput() {
    // The run replaces these files; reading one of them would destroy the input.
    for (const char* fixed : {"LPT1", "STORE.SCR", "DIRAM.SCR"}) {
      // Must run before the dialogue creates these files. A fixed name that does not exist yet
      // cannot match.
      if (SameFile(settings_.inputFileName, fixed)) {
        throw Fatal{"the input file '" + settings_.inputFileName + "' is " + fixed +
                    ", which this run replaces; rename it and run again"};
      }
    }
    input_ = std::make_unique<smr::records::DiskFile>(kInputUnit, settings_.inputFileName);
    Check(input_->Open(smr::records::DiskFile::Mode::ReadOnly));
    input_->SetDosEndOfFile(true);
  }

  // Leaves the console line open so that successive marks share it. Run asks lineOpen() for this
  // reason before it prints a fatal message.
  void Mark(const char* mark) {
    static const EditList kMark("(1X,A1\\)");
    Say(kMark, {mark});
  }

  // Each pass handles one station-year, or the end of a station. A station's end is noticed when
  // RunStationYear reports that the record belongs to another station, or when the input runs out.
  // In the first case the record is kept, the finished station is reported, and the next pass
  // starts with the kept record instead of reading a new one.
  void StationLoop() {
    const bool calendars = settings_.calendarAnswer == 'Y';
    YearSequence sequence(smr::ModelConstants{settings_.WTC, settings_.FC, settings_.FCD},
                          calendars);
    SequenceUnits units{console_, *summary_, *calendar_};
    sequence.StartRun(settings_.WTC);
    bool endOfInput = false;
    bool recordInHand = false;
    // Declared outside the loop because a record of the next station has to survive until the
    // following pass.
    smr::input::ClassicRecord record;

    while (true) {
      sequence.StartYear();
      Mark("1");
      bool stationEnds = false;
      if (!recordInHand) {
        while (true) {
          const smr::input::ClassicRecordRead read = smr::input::ReadClassicRecord(*input_, record);
          Check(read.status);
          // A bad record is announced and the next one read inside this inner loop, so StartYear
          // is not called again for it.
          if (read.kind == smr::ReadOutcome::BadRecord) {
            static const EditList kBad("(1X,A14\\)");
            Say(kBad, {"ERROR IN INPUT"});
            continue;
          }
          if (read.kind == smr::ReadOutcome::EndOfInput) {
            endOfInput = true;
            stationEnds = true;
          } else {
            Mark(">");
            // Done at reading time, so a record kept over from the previous pass, which skips this
            // branch, is not normalised twice.
            smr::input::NormaliseClassicRecord(record);
            Mark("2");
          }
          break;
        }
      }
      // Cleared at once so that a kept record is used for one pass and the next pass reads again.
      recordInHand = false;
      if (!stationEnds) {
        smr::records::Status status;
        const YearOutcome outcome = sequence.RunStationYear(record, units, status);
        Check(status);
        // Unless the station changed, the year belongs to the current station and the loop goes on
        // with the next record.
        if (outcome != YearOutcome::StationChanged) continue;
      }

      // End of a station.
      Mark("E");
      // The scratch files are rewound so the reports read them from the start, and once more after
      // the reports so that the next station begins at the start too.
      Check(summary_->Rewind());
      Check(calendar_->Rewind());
      recordInHand = true;
      // On a station change this pass has already offered RunStationYear a record of the next
      // station, so one is taken off the count. At the end of input it was not called in this pass
      // and the count stands.
      if (!endOfInput) sequence.SetYearCount(sequence.yearCount() - 1);
      const reports::StationReportInput report{
          sequence.yearCount(), sequence.conditionHistory(),   settings_.runDate, settings_.FC,
          settings_.FCD,        sequence.previousStationName()};
      // A null calendar pointer tells the reports that no calendars were asked for.
      Check(reports::PrintStationReports(*summary_, calendars ? calendar_.get() : nullptr,
                                         *printer_, &console_, report));
      Check(summary_->Rewind());
      Check(calendar_->Rewind());
      sequence.StartStation(record.stationName);
      // The return comes after the reports, otherwise the last station would go unprinted.
      if (endOfInput) return;
    }
  }

  // The printer stays open past the other outputs because the explanations may still go to it. If
  // the console ends before the question is answered, the run finishes with status 1 although the
  // station reports are done.
  void EndOfRun() {
    Check(output_->Close());
    Check(summary_->Close());
    Check(calendar_->Close());

    static const EditList kQuestion("(/,/,/,A,/,A,//,A)");
    static const EditList kAnswerBN("(BN,A1)");
    Say(kQuestion, {"         DO YOU WANT A PRINTOUT OF THE EXPLANATIONS",
                    "          OF THE COLUMNS IN THE FREQUENCY TABLE?",
                    " ANSWER BY TYPING Y OR N AND PRESSING ENTER :"});
    settings_.explanationAnswer = ReadAnswer(kAnswerBN);
    if (settings_.explanationAnswer == 'Y') Check(reports::PrintConditionExplanations(*printer_));

    static const EditList kStop("(A)");
    Say(kStop, {" Stop - Program terminated."});
    Check(printer_->Close());
    Check(input_->Close());
    (void)console_.Close();
  }

  // Declared before console_, which is constructed with a reference to it; members are initialised
  // in declaration order and destroyed in reverse.
  smr::records::StreamSink sink_;
  smr::records::Console console_;
  RunSettings settings_;
  std::unique_ptr<smr::records::DiskFile> input_;
  std::unique_ptr<smr::records::DiskFile> output_;
  // Declared before printer_ so that it outlives the Device built on it.
  std::unique_ptr<smr::records::FileSink> printerSink_;
  std::unique_ptr<smr::records::Device> printer_;
  std::unique_ptr<smr::records::DiskFile> summary_;
  std::unique_ptr<smr::records::DiskFile> calendar_;
};

}  // namespace

int RunClassicProgram(std::istream& in, std::ostream& out) {
  Driver driver(in, out);
  return driver.Run();
}

}  // namespace run
