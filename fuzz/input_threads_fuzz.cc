// Fuzz target: the climate input read ahead on helper threads in small
// blocks against the same input read on one thread. Every event (records
// with all they hold, bad records, warnings, the end or a fatal error) must
// be the same. Input: an options byte (format, separator, threads), the
// block size less one, where the bytes are cut into two files (0: one
// file), then the bytes.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "input/byte_input.h"
#include "smr/input.h"

namespace {

using smr::input::ByteInput;
using smr::input::ClimateInput;
using smr::input::InputEvent;
using smr::input::InputFormat;
using smr::input::InputRecord;

// Bit for bit: a float's text could hide the sign of a zero.
std::string Bits(float value) { return std::to_string(std::bit_cast<std::uint32_t>(value)); }

std::string Seen(const InputRecord& record) {
  const smr::StationYear& y = record.year;
  std::string seen = record.stationKey + "|" + record.stationName + "|" + y.name + "|" +
                     std::to_string(y.year) + " " + std::to_string(y.latitude.degrees) + " " +
                     std::to_string(y.latitude.minutes) + " " +
                     std::to_string(static_cast<int>(y.latitude.hemisphere)) + " " +
                     (y.longitude ? std::to_string(*y.longitude) : std::string("-"));
  // Appended piece by piece: gcc 12 at -O3 warns falsely where a literal is
  // prepended to a temporary string.
  for (std::size_t m = 0; m < 12; ++m) {
    seen.append(" ").append(Bits(y.precipitation[m])).append(" ").append(Bits(y.temperature[m]));
  }
  seen.append("|").append(record.facts.code).append(" ");
  seen.append(std::to_string(record.facts.latitude)).append(" ");
  seen.append(record.facts.longitude ? std::to_string(*record.facts.longitude) : "-");
  seen.append("|").append(record.source).append(":").append(std::to_string(record.line));
  return seen;
}

std::vector<std::string> Events(const std::map<std::string, std::string>& files,
                                const std::vector<std::string>& names, InputFormat format,
                                std::optional<char> separator, int threads, std::size_t block) {
  const smr::input::InputOpener opener = [&](const std::string& name, std::string&) {
    return std::make_unique<ByteInput>(files.at(name));
  };
  ClimateInput input(names, format, opener, separator);
  input.ParseAhead(threads);
  input.BlockBytes(block);
  std::vector<std::string> events;
  InputRecord record;
  while (true) {
    const InputEvent event = input.Next(record);
    std::string seen = input.TakeWarning() + "|" + std::to_string(static_cast<int>(event.outcome)) +
                       "|" + std::to_string(static_cast<int>(event.failure)) + "|" + event.message;
    if (event.outcome == smr::ReadOutcome::Record) seen += Seen(record);
    events.push_back(seen);
    if (event.outcome == smr::ReadOutcome::EndOfInput) return events;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const InputFormat kFormats[] = {InputFormat::Auto, InputFormat::Classic, InputFormat::Csv,
                                  InputFormat::Auto};
  const std::optional<char> kSeparators[] = {std::nullopt, ',', ';', '\t'};
  const InputFormat format = kFormats[data[0] & 3];
  const std::optional<char> separator = kSeparators[(data[0] >> 2) & 3];
  const int threads = 2 + ((data[0] >> 4) & 3);
  const std::size_t block = std::size_t{1} + data[1];
  const std::string bytes(reinterpret_cast<const char*>(data + 3), size - 3);
  const std::size_t split = bytes.size() * data[2] / 256;
  std::map<std::string, std::string> files;
  std::vector<std::string> names;
  if (data[2] == 0) {
    files["a"] = bytes;
    names = {"a"};
  } else {
    files["a"] = bytes.substr(0, split);
    files["b"] = bytes.substr(split);
    names = {"a", "b", "a"};
  }
  const std::vector<std::string> one =
      Events(files, names, format, separator, 1, ClimateInput::kBlockBytes);
  const std::vector<std::string> many = Events(files, names, format, separator, threads, block);
  if (one != many) __builtin_trap();
  return 0;
}
