/*
 * Checks devices, the console, disk and memory record files and byte sinks by comparing exact
 * bytes and record values. Device tests take their bytes out of a StringSink, console tests look
 * at a string stream, and file tests read the files back through a separate stream. Much of the
 * state under test carries over from one call to the next (an open line, an owed line end, the
 * position in a file), so the order of statements inside a test is part of what it checks.
 */
#include "records/unit.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace smr::records {
namespace {

// Collects a device's bytes; can be told to fail like a full disk.
class StringSink : public ByteSink {
 public:
  bool Put(std::string_view bytes) override {
    // Counted before the failure check, so a refused Put counts as well.
    ++puts;
    if (failPut) return false;
    bytes_.append(bytes);
    return true;
  }
  bool Close() override {
    closed = true;
    return !failClose;
  }
  std::string Reason() const override { return "device full"; }
  // The bytes received since the last call.
  std::string Take() { return std::exchange(bytes_, {}); }

  int puts = 0;
  bool failPut = false;
  bool failClose = false;
  bool closed = false;

 private:
  std::string bytes_;
};

// The first character of a record selects the line end sent before it and is not shown itself: "
// next" becomes CR LF and "next", while "0skip" becomes CR LF LF and "skip".
TEST(Device, SendsCarriageControlBeforeEachRecord) {
  struct Case {
    const char* list;
    std::vector<OutItem> items;
    std::string expected;
  };
  // In the last case the blank of 1X is the control, so the item's own two leading blanks stay
  // visible. The backslash ends the output there, and the slashes after it add no line ends.
  const Case kCases[] = {
      {"(' ',120('*'))", {}, "\r\n" + std::string(120, '*')},
      {"(A)", {" next"}, "\r\nnext"},
      {"(A)", {"0skip"}, "\r\n\nskip"},
      {"(A)", {"1page"}, "\r\n\f\b \rpage"},
      {"(A)", {"+over"}, "\rover"},
      {"(A)", {"Zother"}, "\r\nother"},  // any other control: next line
      {"(A,/,A)", {" a", "0b"}, "\r\na\r\n\nb"},
      {"(/,A,//)", {" a"}, "\r\n\r\na\r\n\r\n"},  // empty records are empty lines
      {"()", {}, "\r\n"},
      {"(1X,A\\,//)", {"  Enter the date as MM/DD/YY : "}, "\r\n  Enter the date as MM/DD/YY : "},
  };
  for (const Case& c : kCases) {
    // A fresh sink and device for each case, because a line left open by one case would change the
    // prefix of the next.
    StringSink sink;
    Device printer(6, "LPT1", sink);
    ASSERT_TRUE(printer.Write(EditList(c.list), c.items).ok()) << c.list;
    EXPECT_EQ(sink.Take(), c.expected) << c.list;
    EXPECT_EQ(sink.puts, 1) << "one Put per statement: " << c.list;
  }
}

// One device runs through the whole sequence, since each expected prefix depends on how the write
// before it ended.
TEST(Device, ContinuesALineLeftOpen) {
  StringSink sink;
  Device console(0, "console", sink);
  const EditList mark("(1X,A1\\)");
  ASSERT_TRUE(console.Write(mark, {"1"}).ok());
  EXPECT_EQ(sink.Take(), "\r\n1");
  ASSERT_TRUE(console.Write(mark, {">"}).ok());
  EXPECT_EQ(sink.Take(), " >");  // no prefix, the blank of 1X is shown
  ASSERT_TRUE(console.Write(EditList("(1X,A14\\)"), {"ERROR IN INPUT"}).ok());
  EXPECT_EQ(sink.Take(), " ERROR IN INPUT");
  // The list gives two records: the slash ends an empty one on the line still open, and " next"
  // then starts a line of its own with the usual blank control.
  ASSERT_TRUE(console.Write(EditList("(/,A)"), {" next"}).ok());
  EXPECT_EQ(sink.Take(), " \r\nnext");  // an empty record on the open line shows one blank
  ASSERT_TRUE(console.Write(mark, {"2"}).ok());
  EXPECT_EQ(sink.Take(), "\r\n2");  // the line had been ended: full prefix again
  ASSERT_TRUE(console.Write(EditList("(A)"), {"0x"}).ok());
  EXPECT_EQ(sink.Take(), "0x");  // continuing: even a "0" is text
  // Close sends the last line end itself; a write after it fails and must not reach the sink.
  ASSERT_TRUE(console.Close().ok());
  EXPECT_EQ(sink.Take(), "\r\n");
  EXPECT_TRUE(sink.closed);
  EXPECT_FALSE(console.Write(EditList("(A)"), {" late"}).ok());
  EXPECT_EQ(sink.Take(), "");
}

// The reason in the message comes from the sink's Reason(), while the unit and the name are the
// device's own.
TEST(Device, ReportsAFailedPutAtTheWrite) {
  StringSink sink;
  Device printer(6, "LPT1", sink);
  sink.failPut = true;
  const Status write = printer.Write(EditList("(A)"), {" x"});
  EXPECT_EQ(write.failure, Failure::Write);
  EXPECT_EQ(write.Describe(), "cannot write to unit 6, file 'LPT1': device full");
  // Puts work again from here, so the line end that Close sends gets through and the failure
  // reported can only be that of closing the sink.
  sink.failPut = false;
  sink.failClose = true;
  EXPECT_EQ(printer.Close().failure, Failure::Close);
}

class ConsoleTest : public testing::Test {
 protected:
  // Replaces the input text but does not clear the stream's end-of-file flag, so call it before a
  // read has reached the end.
  void Feed(const std::string& text) { in_.str(text); }
  // The bytes shown since the last call.
  std::string New() {
    // The stream is never emptied; seen_ remembers how much of it earlier calls returned. Output
    // is only appended, so seen_ cannot pass the end.
    const std::string all = out_.str();
    std::string fresh = all.substr(seen_);
    seen_ = all.size();
    return fresh;
  }

  std::istringstream in_;
  std::ostringstream out_;
  // Order matters: the sink refers to out_ and the console to in_ and sink_, so each is declared
  // after what it refers to and destroyed before it.
  StreamSink sink_{out_};
  Console console_{in_, sink_};
  std::size_t seen_ = 0;
};

// Follows the line state through prompt, read, write and read again. The prompt ends with a
// backslash and owes nothing when the answer is read, whereas " second" is a finished record and
// owes a line end.
TEST_F(ConsoleTest, AnswersAPromptOnItsOwnLine) {
  Feed("12/31/99\nnext\n");
  ASSERT_TRUE(console_.Write(EditList("(1X,A\\,//)"), {"  Enter the date : "}).ok());
  std::string date;
  const ReadResult read = console_.Read(EditList("(BN,A8)"), {InItem::Chars(date, 8)});
  EXPECT_EQ(read.outcome, smr::ReadOutcome::Record);
  EXPECT_EQ(date, "12/31/99");
  EXPECT_EQ(New(), "\r\n  Enter the date : ");  // nothing sent before the read

  // Blank control right after a read: the Enter has ended the line.
  ASSERT_TRUE(console_.Write(EditList("(A)"), {" first"}).ok());
  // This write follows a write and not a read, so its blank control sends CR LF again.
  ASSERT_TRUE(console_.Write(EditList("(A)"), {" second"}).ok());
  EXPECT_EQ(New(), "first\r\nsecond");

  // A finished record owes its line end; the read sends it first.
  std::string line;
  EXPECT_EQ(console_.ReadLine(line).outcome, smr::ReadOutcome::Record);
  EXPECT_EQ(line, "next");
  EXPECT_EQ(New(), "\r\n");

  // Other controls after a read send their whole prefix.
  ASSERT_TRUE(console_.Write(EditList("(A)"), {"0gap"}).ok());
  EXPECT_EQ(New(), "\r\n\ngap");
}

// Each read takes one line of the fed text, in order. A bad record uses up its line too: after
// "a,b,c" and " abc" have both failed, the next line read is "last".
TEST_F(ConsoleTest, ReadsLinesUntilTheEndOfInput) {
  Feed("name.dat \r\n12/3\n200.,2.5,0.66\na,b,c\n abc\nlast");
  std::string line;
  EXPECT_EQ(console_.ReadLine(line).outcome, smr::ReadOutcome::Record);
  EXPECT_EQ(line, "name.dat ");  // the CR of the line end is no data
  std::string date;
  // The line has four characters and the item eight, so the value is padded with four blanks.
  EXPECT_EQ(console_.Read(EditList("(BN,A8)"), {InItem::Chars(date, 8)}).outcome,
            smr::ReadOutcome::Record);
  EXPECT_EQ(date, "12/3    ");
  std::array<float, 3> constants{};
  EXPECT_EQ(console_.ReadFreeForm(constants).outcome, smr::ReadOutcome::Record);
  EXPECT_EQ(constants, (std::array<float, 3>{200.0f, 2.5f, 0.66f}));
  EXPECT_EQ(console_.ReadFreeForm(constants).outcome, smr::ReadOutcome::BadRecord);
  std::int32_t number = 0;
  EXPECT_EQ(console_.Read(EditList("(I4)"), {InItem(number)}).outcome, smr::ReadOutcome::BadRecord);
  EXPECT_EQ(console_.ReadLine(line).outcome, smr::ReadOutcome::Record);
  EXPECT_EQ(line, "last");  // no line end: still a line
  EXPECT_EQ(console_.ReadLine(line).outcome, smr::ReadOutcome::EndOfInput);
  EXPECT_EQ(console_.Read(EditList("(A1)"), {InItem::Chars(date, 1)}).outcome,
            smr::ReadOutcome::EndOfInput);
  EXPECT_EQ(console_.ReadFreeForm(constants).outcome, smr::ReadOutcome::EndOfInput);
  EXPECT_EQ(New(), "");  // reading after reading owes no line end
}

TEST(Console, ReportsAFailedScreen) {
  std::istringstream in("");
  // A stream without a buffer starts out in the bad state, which the sink has to pass on as a
  // failed Put.
  std::ostream broken(nullptr);  // every write fails
  StreamSink sink(broken);
  Console console(in, sink);
  const Status status = console.Write(EditList("(A)"), {" hello"});
  EXPECT_EQ(status.failure, Failure::Write);
  EXPECT_EQ(status.unit, 0);
}

// A fresh folder for each test, removed afterwards.
class FileTest : public testing::Test {
 protected:
  // mkdtemp replaces the six X characters in place, so it needs the string's writable buffer.
  // folder_ is set only once the folder exists.
  void SetUp() override {
    std::string pattern = testing::TempDir() + "records_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    // The quotes keep a temporary path that contains blanks together as one argument.
    const std::string command = "rm -rf '" + folder_ + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  std::string Path(const std::string& name) const { return folder_ + "/" + name; }
  void Put(const std::string& name, const std::string& bytes) const {
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before a test opens it.
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  // Opens the file anew, so it sees only what has left the writer's own buffer. Calling it while a
  // DiskFile or FileSink is still open is how the tests check that each write is flushed.
  std::string Get(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The next record read as one character item of `length` columns.
  static std::string ReadChars(InputUnit& unit, std::size_t length, smr::ReadOutcome expected) {
    std::string value;
    const ReadResult result = unit.Read(EditList("(A)"), {InItem::Chars(value, length)});
    EXPECT_TRUE(result.status.ok()) << result.status.Describe();
    EXPECT_EQ(result.outcome, expected);
    return value;
  }

  std::string folder_;
};

// On disk the first column is data, not carriage control: "(1X,A\)" with "x" stores " x". The
// first record is "ab", one blank from 1X and 5 in three columns, which makes "ab   5".
TEST_F(FileTest, WritesOneLinePerRecordEndingWithCrLf) {
  Put("out.dat", "an older and longer file\r\n");
  DiskFile file(8, Path("out.dat"));
  ASSERT_TRUE(file.Open(DiskFile::Mode::Create).ok());
  EXPECT_EQ(Get("out.dat"), "");  // created empty
  ASSERT_TRUE(file.Write(EditList("(A,1X,I3)"), {"ab", std::int32_t{5}}).ok());
  EXPECT_EQ(Get("out.dat"), "ab   5\r\n");                    // flushed at once
  ASSERT_TRUE(file.Write(EditList("(1X,A\\)"), {"x"}).ok());  // a backslash ends it too
  ASSERT_TRUE(file.Write(EditList("(A,/,A)"), {"p", "q"}).ok());
  ASSERT_TRUE(file.Write(EditList("()")).ok());
  ASSERT_TRUE(file.Close().ok());
  EXPECT_FALSE(file.isOpen());
  EXPECT_EQ(Get("out.dat"), "ab   5\r\n x\r\np\r\nq\r\n\r\n");
}

TEST_F(FileTest, ReadsLinesOfEveryShape) {
  // 1,048,577 characters, far beyond kMaxLineBytes, with a different last character that must not
  // turn up in the record.
  const std::string longLine = std::string(1 << 20, 'x') + "y";
  // The explicit length of 3 is needed because the text starts with a NUL, which would otherwise
  // end it at once.
  Put("in.dat", "a\r\nb\nc\r\r\n" + longLine + "\r\n" + std::string("\0z\n", 3) + "last");
  DiskFile file(3, Path("in.dat"));
  ASSERT_TRUE(file.Open(DiskFile::Mode::ReadOnly).ok());
  EXPECT_EQ(ReadChars(file, 3, smr::ReadOutcome::Record), "a  ");
  EXPECT_EQ(ReadChars(file, 3, smr::ReadOutcome::Record), "b  ");
  EXPECT_EQ(ReadChars(file, 3, smr::ReadOutcome::Record), "c\r ");  // only one CR is the line end
  // Held up to kMaxLineBytes; the rest of the line is not data.
  EXPECT_EQ(ReadChars(file, longLine.size(), smr::ReadOutcome::Record),
            longLine.substr(0, kMaxLineBytes) + std::string(longLine.size() - kMaxLineBytes, ' '));
  EXPECT_EQ(ReadChars(file, 2, smr::ReadOutcome::Record), std::string("\0z", 2));
  EXPECT_EQ(ReadChars(file, 4, smr::ReadOutcome::Record), "last");  // no line end: still a line
  ReadChars(file, 4, smr::ReadOutcome::EndOfInput);
  ReadChars(file, 4, smr::ReadOutcome::EndOfInput);
}

// A write makes its record the last one in the file, whatever stood behind it. The three parts
// write after a rewind, straight after a read, and after a read has met the end.
TEST_F(FileTest, WriteAfterRewindOrReadEndsTheFile) {
  DiskFile file(7, Path("STORE.SCR"));
  ASSERT_TRUE(file.Open(DiskFile::Mode::Create).ok());
  const EditList record("(A)");
  for (const char* text : {"one", "two", "three"}) ASSERT_TRUE(file.Write(record, {text}).ok());
  ASSERT_TRUE(file.Rewind().ok());
  // Written at the first position, so "two" and "three" must go as well as "one".
  ASSERT_TRUE(file.Write(record, {"uno"}).ok());
  EXPECT_EQ(Get("STORE.SCR"), "uno\r\n");  // no leftovers of the longer series

  ASSERT_TRUE(file.Write(record, {"dos"}).ok());
  ASSERT_TRUE(file.Rewind().ok());
  EXPECT_EQ(ReadChars(file, 3, smr::ReadOutcome::Record), "uno");
  // "uno" has been read, so the new record takes the place of "dos", and "tres" is then appended
  // behind it.
  ASSERT_TRUE(file.Write(record, {"DOS"}).ok());  // straight after a read
  ASSERT_TRUE(file.Write(record, {"tres"}).ok());
  EXPECT_EQ(Get("STORE.SCR"), "uno\r\nDOS\r\ntres\r\n");

  ASSERT_TRUE(file.Rewind().ok());
  EXPECT_EQ(ReadChars(file, 3, smr::ReadOutcome::Record), "uno");
  EXPECT_EQ(ReadChars(file, 3, smr::ReadOutcome::Record), "DOS");
  EXPECT_EQ(ReadChars(file, 4, smr::ReadOutcome::Record), "tres");
  ReadChars(file, 4, smr::ReadOutcome::EndOfInput);
  ASSERT_TRUE(file.Write(record, {"cuatro"}).ok());  // after the end: appended
  EXPECT_EQ(Get("STORE.SCR"), "uno\r\nDOS\r\ntres\r\ncuatro\r\n");
}

// The marker counts only when SetDosEndOfFile is on. With it off, the same line is an ordinary
// record and "b" behind it can be read.
TEST_F(FileTest, StopsAtTheDosEndOfFileByte) {
  Put("in.dat", "a\r\n\x1a\r\nb\r\n");
  DiskFile dos(3, Path("in.dat"));
  ASSERT_TRUE(dos.Open(DiskFile::Mode::ReadOnly).ok());
  dos.SetDosEndOfFile(true);
  EXPECT_EQ(ReadChars(dos, 1, smr::ReadOutcome::Record), "a");
  ReadChars(dos, 1, smr::ReadOutcome::EndOfInput);
  // The end has to be remembered: reading on from the marker line would deliver "b".
  ReadChars(dos, 1, smr::ReadOutcome::EndOfInput);  // and every later read too

  DiskFile plain(3, Path("in.dat"));
  ASSERT_TRUE(plain.Open(DiskFile::Mode::ReadOnly).ok());
  EXPECT_EQ(ReadChars(plain, 1, smr::ReadOutcome::Record), "a");
  EXPECT_EQ(ReadChars(plain, 1, smr::ReadOutcome::Record), "\x1a");
  EXPECT_EQ(ReadChars(plain, 1, smr::ReadOutcome::Record), "b");
}

// A failed Open must leave the file closed and give the system's reason. On Linux, opening a
// directory for reading succeeds and only the read fails, so reporting it from Open takes a check
// there.
TEST_F(FileTest, RefusesWhatCannotBeOpened) {
  ASSERT_EQ(::mkdir(Path("folder").c_str(), 0755), 0);
  struct Case {
    std::string name;
    DiskFile::Mode mode;
    std::string detail;
  };
  const Case kCases[] = {
      {"missing.dat", DiskFile::Mode::ReadOnly, "No such file or directory"},
      {"folder", DiskFile::Mode::ReadOnly, "Is a directory"},  // at Open, not at the first read
      {"folder", DiskFile::Mode::Create, "Is a directory"},
      {"nowhere/out.dat", DiskFile::Mode::Create, "No such file or directory"},
  };
  for (const Case& c : kCases) {
    DiskFile file(3, Path(c.name));
    const Status status = file.Open(c.mode);
    EXPECT_EQ(status.Describe(), "cannot open unit 3, file '" + Path(c.name) + "': " + c.detail);
    EXPECT_FALSE(file.isOpen()) << c.name;
  }
}

// /dev/full can be opened but refuses written data with "No space left on device". The link puts
// it behind an ordinary file name, and the error has to appear at the write itself, not later at
// Close.
TEST_F(FileTest, ReportsAFullDiskAtTheWrite) {
  ASSERT_EQ(::access("/dev/full", W_OK), 0) << "the test writes to /dev/full";
  ASSERT_EQ(::symlink("/dev/full", Path("STORE.SCR").c_str()), 0);
  DiskFile file(7, Path("STORE.SCR"));
  ASSERT_TRUE(file.Open(DiskFile::Mode::Create).ok());
  const Status status = file.Write(EditList("(A)"), {"a record"});
  EXPECT_EQ(status.Describe(),
            "cannot write to unit 7, file '" + Path("STORE.SCR") + "': No space left on device");

  FileSink sink(Path("STORE.SCR"));
  ASSERT_TRUE(sink.Open());
  // The message names the device, "LPT1", and not the path behind the sink; only the reason comes
  // from the file.
  Device printer(6, "LPT1", sink);
  EXPECT_EQ(printer.Write(EditList("(A)"), {" a line"}).Describe(),
            "cannot write to unit 6, file 'LPT1': No space left on device");
}

// The bad read uses up the only record, so the second read meets the end. FatalRead turns the two
// outcomes into different messages, and a plain record into an ok status.
TEST_F(FileTest, NamesTheUnitOfAFatalRead) {
  Put("STORE.SCR", "abc\r\n");
  DiskFile file(7, Path("STORE.SCR"));
  ASSERT_TRUE(file.Open(DiskFile::Mode::ReadOnly).ok());
  std::int32_t number = 0;
  const ReadResult bad = file.Read(EditList("(I3)"), {InItem(number)});
  EXPECT_EQ(bad.outcome, smr::ReadOutcome::BadRecord);
  EXPECT_EQ(file.FatalRead(bad).Describe(),
            "cannot read a record from unit 7, file '" + Path("STORE.SCR") + "'");
  const ReadResult end = file.Read(EditList("(I3)"), {InItem(number)});
  EXPECT_EQ(file.FatalRead(end).Describe(),
            "end of file on unit 7, file '" + Path("STORE.SCR") + "'");
  EXPECT_TRUE(file.FatalRead(ReadResult{}).ok());
  // A file opened for reading only cannot be written.
  EXPECT_EQ(file.Write(EditList("(A)"), {"x"}).failure, Failure::Write);
}

// The bytes are visible in the file before Close, as Put must not hold them back. A sink that
// failed to open keeps the reason and refuses later Puts.
TEST_F(FileTest, FileSinkReplacesAndReports) {
  Put("LPT1", "old bytes");
  FileSink sink(Path("LPT1"));
  ASSERT_TRUE(sink.Open());
  EXPECT_EQ(Get("LPT1"), "");
  ASSERT_TRUE(sink.Put("\r\nabc"));
  EXPECT_EQ(Get("LPT1"), "\r\nabc");
  EXPECT_TRUE(sink.Close());

  FileSink nowhere(Path("nowhere/LPT1"));
  EXPECT_FALSE(nowhere.Open());
  EXPECT_EQ(nowhere.Reason(), "No such file or directory");
  EXPECT_FALSE(nowhere.Put("x"));
}

TEST(MemoryFile, KeepsSequentialRecordSemantics) {
  MemoryFile file(9, "DIRAM.SCR");
  const EditList record("(A)");
  for (const char* text : {"a", "b", "c"}) ASSERT_TRUE(file.Write(record, {text}).ok());
  // As in a disk file, the blank of 1X is kept as data and the backslash still ends the record.
  ASSERT_TRUE(file.Write(EditList("(1X,A\\)"), {"d"}).ok());
  EXPECT_EQ(file.lines(), (std::vector<std::string>{"a", "b", "c", " d"}));
  file.Rewind();
  std::string value;
  EXPECT_EQ(file.Read(record, {InItem::Chars(value, 1)}).outcome, smr::ReadOutcome::Record);
  EXPECT_EQ(value, "a");
  // The position is behind "a", so "b", "c" and " d" are dropped before "B" is added.
  ASSERT_TRUE(file.Write(record, {"B"}).ok());  // ends the file after the record read
  EXPECT_EQ(file.lines(), (std::vector<std::string>{"a", "B"}));
  file.Rewind();
  // The slash makes a single Read take two records. Both items store into the same variable, so
  // the second record, "B", is what remains.
  EXPECT_EQ(
      file.Read(EditList("(A,/,A)"), {InItem::Chars(value, 1), InItem::Chars(value, 1)}).outcome,
      smr::ReadOutcome::Record);
  EXPECT_EQ(value, "B");
  const ReadResult end = file.Read(record, {InItem::Chars(value, 1)});
  EXPECT_EQ(end.outcome, smr::ReadOutcome::EndOfInput);
  EXPECT_EQ(file.FatalRead(end).Describe(), "end of file on unit 9, file 'DIRAM.SCR'");
}

// The reason follows a colon only when there is one; with an empty detail the message ends after
// the file name.
TEST(Status, DescribesEachFailure) {
  struct Case {
    Failure failure;
    const char* detail;
    const char* expected;
  };
  const Case kCases[] = {
      {Failure::Open, "No such file or directory",
       "cannot open unit 3, file 'climate.dat': No such file or directory"},
      {Failure::Write, "No space left on device",
       "cannot write to unit 3, file 'climate.dat': No space left on device"},
      {Failure::Read, "", "cannot read a record from unit 3, file 'climate.dat'"},
      {Failure::End, "", "end of file on unit 3, file 'climate.dat'"},
      {Failure::Close, "Input/output error",
       "cannot close unit 3, file 'climate.dat': Input/output error"},
      {Failure::Rewind, "Illegal seek", "cannot rewind unit 3, file 'climate.dat': Illegal seek"},
  };
  for (const Case& c : kCases) {
    // The values are given in the order in which Status declares its fields: failure, unit, file
    // name, detail.
    const Status status{c.failure, 3, "climate.dat", c.detail};
    EXPECT_FALSE(status.ok());
    EXPECT_EQ(status.Describe(), c.expected);
  }
}

}  // namespace
}  // namespace smr::records
