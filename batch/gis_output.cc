#include "batch/gis_output.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "batch/gis_style.h"
#include "batch/writers.h"
#include "gdal_priv.h"
#include "input/text.h"
#include "io/file_identity.h"
#include "io/temporaries.h"
#include "model/station_summary.h"
#include "ogrsf_frmts.h"

namespace batch {
namespace {

using feature_line::kFeatureStart;
using feature_line::kNoGeometry;
using feature_line::kPointStart;
using feature_line::kProperties;
// Features between the GeoPackage's commits: one transaction per feature is slow.
constexpr std::uint64_t kFeaturesPerTransaction = 20000;

// A value of the station row.
struct JsonValue {
  enum class Kind : std::uint8_t { String, Number, Boolean, Null };
  Kind kind = Kind::Null;
  std::string text;  // decoded string, number text
  bool truth = false;
};

void AppendUtf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// A JSON string literal at text[at] (its opening quote); `at` ends after it.
bool ParseString(std::string_view text, std::size_t& at, std::string& out) {
  out.clear();
  if (at >= text.size() || text[at] != '"') return false;
  const auto hex = [&](std::size_t from, std::uint32_t& value) {
    if (from + 4 > text.size()) return false;
    value = 0;
    for (std::size_t i = from; i < from + 4; ++i) {
      const char c = text[i];
      const int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
      if (digit < 0) return false;
      value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return true;
  };
  for (++at; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '"') {
      ++at;
      return true;
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++at >= text.size()) return false;
    switch (text[at]) {
      case '"':
      case '\\':
      case '/':
        out += text[at];
        break;
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'u': {
        std::uint32_t code = 0;
        if (!hex(at + 1, code)) return false;
        at += 4;
        std::uint32_t low = 0;
        if (code >= 0xD800 && code < 0xDC00 && at + 6 < text.size() && text[at + 1] == '\\' &&
            text[at + 2] == 'u' && hex(at + 3, low) && low >= 0xDC00 && low < 0xE000) {
          code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          at += 6;
        }
        AppendUtf8(out, code);
        break;
      }
      default:
        return false;
    }
  }
  return false;
}

// A flat JSON object of strings, numbers, booleans and nulls, as the rows are.
bool ParseFlatObject(std::string_view text, std::vector<std::pair<std::string, JsonValue>>& out) {
  out.clear();
  std::size_t at = 0;
  if (text.empty() || text[at++] != '{') return false;
  if (at < text.size() && text[at] == '}') return at + 1 == text.size();
  while (at < text.size()) {
    std::string key;
    if (!ParseString(text, at, key) || at >= text.size() || text[at++] != ':') return false;
    JsonValue value;
    if (at < text.size() && text[at] == '"') {
      value.kind = JsonValue::Kind::String;
      if (!ParseString(text, at, value.text)) return false;
    } else {
      const std::size_t end = text.find_first_of(",}", at);
      if (end == std::string_view::npos) return false;
      const std::string_view word = text.substr(at, end - at);
      if (word == "null") {
        value.kind = JsonValue::Kind::Null;
      } else if (word == "true" || word == "false") {
        value.kind = JsonValue::Kind::Boolean;
        value.truth = word == "true";
      } else {
        value.kind = JsonValue::Kind::Number;
        value.text = std::string(word);
      }
      at = end;
    }
    out.emplace_back(std::move(key), std::move(value));
    if (at >= text.size()) return false;
    if (text[at] == '}') return at + 1 == text.size();
    if (text[at++] != ',') return false;
  }
  return false;
}

struct Feature {
  bool placed = false;
  double longitude = 0.0, latitude = 0.0;
  std::string_view properties;
};

bool SplitFeature(std::string_view line, Feature& feature) {
  if (!line.starts_with(kFeatureStart)) return false;
  line.remove_prefix(kFeatureStart.size());
  if (line.starts_with(kNoGeometry)) {
    feature.placed = false;
    line.remove_prefix(kNoGeometry.size());
  } else {
    if (!line.starts_with(kPointStart)) return false;
    line.remove_prefix(kPointStart.size());
    const std::size_t close = line.find("]}");
    const std::size_t comma = line.find(',');
    if (close == std::string_view::npos || comma > close) return false;
    feature.placed =
        smr::input::ParseReal(line.substr(0, comma), feature.longitude) &&
        smr::input::ParseReal(line.substr(comma + 1, close - comma - 1), feature.latitude);
    if (!feature.placed) return false;
    line.remove_prefix(close + 2);
  }
  if (!line.starts_with(kProperties) || !line.ends_with("}")) return false;
  feature.properties = line.substr(kProperties.size(), line.size() - kProperties.size() - 1);
  return true;
}

// A station whose every value shows its type: every float with a fraction
// (an integral mean would make a real column a whole-number one), two years
// so that the frequencies are counted.
smr::StationResult TemplateStation() {
  constexpr float kFraction = 0.1f;  // sums of twelve stay fractional too
  smr::StationResult result;
  result.years.resize(2);
  for (smr::YearResult& year : result.years) {
    year.record.latitudeMinutes = 30;
    year.record.longitudeMinutes = 30;
    year.record.longitudeLetter = 'E';
    year.record.hemisphere = 'N';
    year.record.precipitation.fill(kFraction);
    year.record.temperature.fill(kFraction);
    year.pet.fill(kFraction);
    year.meanAnnualSoilTemperature = kFraction;
    year.summerSoilTemperature = kFraction;
    year.winterSoilTemperature = kFraction;
    year.summerWinterDifference = kFraction;
  }
  result.conditionFrequencies.fill(12.5f);
  result.summary = model::SummariseStation(result);
  return result;
}

// GDAL's messages come back in the layer's own error, not on standard error.
struct QuietGdal {
  QuietGdal() { CPLPushErrorHandler(CPLQuietErrorHandler); }
  ~QuietGdal() { CPLPopErrorHandler(); }
  QuietGdal(const QuietGdal&) = delete;
  QuietGdal& operator=(const QuietGdal&) = delete;
};

// A style goes beside a layer file that is, or will be, a regular file of
// its own name: not beside a device or a FIFO.
bool StyleBeside(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return errno == ENOENT;
  return S_ISREG(info.st_mode) && LayerStylePath(path) != path;
}

std::string LastGdalError(const char* otherwise) {
  const char* message = CPLGetLastErrorMsg();
  return message != nullptr && *message != '\0' ? message : otherwise;
}

}  // namespace

struct GisStationLayer::Layer {
  // Built under a temporary name and put in place as any output's file is.
  smr::io::OutputFile file;
  // SQLite's journal beside the temporary file, known so that a signal
  // removes it too.
  std::string journal;
  int journalSlot = -1;
  GDALDataset* dataset = nullptr;
  OGRLayer* layer = nullptr;
  std::vector<std::string> names;
  std::vector<OGRFieldType> types;
  std::uint64_t inTransaction = 0;
  explicit Layer(const std::string& path) : file(path) {}
  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;
  ~Layer() {
    // Closed before `file` removes the temporary file, unless committed.
    if (dataset != nullptr) GDALClose(dataset);
    if (!journal.empty()) std::remove(journal.c_str());
    smr::io::ForgetTemporary(journalSlot);
  }
};

GisStationLayer::GisStationLayer(std::string path, GisFormat format)
    : path_(std::move(path)), format_(format) {}

GisStationLayer::~GisStationLayer() = default;

bool GisStationLayer::Fail(std::string message) {
  error_ = std::move(message);
  return false;
}

bool GisStationLayer::Open() {
  switch (format_) {
    case GisFormat::GeoJson:
      json_ = std::make_unique<smr::io::OutputFile>(path_);
      if (!json_->Open() || !json_->Write(R"({"type":"FeatureCollection","features":[)")) {
        return Fail(json_->error());
      }
      if (path_ != "-" && StyleBeside(path_)) {
        style_ = std::make_unique<smr::io::OutputFile>(LayerStylePath(path_));
        if (!style_->Open()) return Fail(style_->error());
      }
      return true;
    case GisFormat::GeoPackage:
      break;
  }
  if (path_ == "-") return Fail("a GeoPackage cannot go to standard output");
  const QuietGdal quiet;
  GDALAllRegister();
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GPKG");
  if (driver == nullptr) return Fail("cannot write " + path_ + ": GDAL has no GeoPackage driver");
  layer_ = std::make_unique<Layer>(path_);
  // GDAL wants the extension on the file it creates.
  if (!layer_->file.OpenForName(".gpkg")) return Fail(layer_->file.error());
  const std::string& temporary = layer_->file.temporaryPath();
  layer_->journal = temporary + "-journal";
  layer_->journalSlot = smr::io::RegisterTemporary(layer_->journal, false);
  CPLErrorReset();
  layer_->dataset = driver->Create(temporary.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
  if (layer_->dataset == nullptr) {
    return Fail("cannot write " + path_ + ": " + LastGdalError("GDAL cannot create it"));
  }
  OGRSpatialReference wgs84;
  wgs84.importFromEPSG(4326);
  wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  // The layer is named after the file, without its extension.
  std::string name = smr::io::BaseNameOf(path_);
  if (GisFormatByExtension(name) == GisFormat::GeoPackage) name.resize(name.size() - 5);
  layer_->layer = layer_->dataset->CreateLayer(name.empty() ? "stations" : name.c_str(), &wgs84,
                                               wkbPoint, nullptr);
  if (layer_->layer == nullptr) {
    return Fail("cannot write " + path_ + ": " + LastGdalError("GDAL cannot add the layer"));
  }
  // The columns and their types, from a station that shows every type.
  std::string line;
  AppendStationFeature("", {}, TemplateStation(), line);
  line.pop_back();
  Feature feature;
  std::vector<std::pair<std::string, JsonValue>> values;
  if (!SplitFeature(line, feature) || !ParseFlatObject(feature.properties, values)) {
    return Fail("cannot write " + path_ + ": the station row cannot be read back");
  }
  for (const auto& [key, value] : values) {
    OGRFieldType type = OFTString;
    OGRFieldSubType subtype = OFSTNone;
    switch (value.kind) {
      case JsonValue::Kind::String:
        break;
      case JsonValue::Kind::Number:
        type = value.text.find_first_of(".eE") == std::string::npos ? OFTInteger64 : OFTReal;
        break;
      case JsonValue::Kind::Boolean:
        type = OFTInteger;
        subtype = OFSTBoolean;
        break;
      case JsonValue::Kind::Null:
        type = OFTReal;
        break;
    }
    OGRFieldDefn field(key.c_str(), type);
    field.SetSubType(subtype);
    if (layer_->layer->CreateField(&field) != OGRERR_NONE) {
      return Fail("cannot write " + path_ + ": " + LastGdalError("GDAL cannot add a column"));
    }
    layer_->names.push_back(key);
    layer_->types.push_back(type);
  }
  std::string styleError;
  if (!AddDefaultStyle(*layer_->dataset, layer_->layer->GetName(),
                       layer_->layer->GetGeometryColumn(), styleError)) {
    return Fail("cannot write " + path_ + ": " + styleError);
  }
  if (layer_->dataset->StartTransaction() != OGRERR_NONE) {
    return Fail("cannot write " + path_ + ": " + LastGdalError("no transaction"));
  }
  return true;
}

bool GisStationLayer::WriteFeature(std::string_view line) {
  Feature feature;
  if (!SplitFeature(line, feature))
    return Fail("cannot write " + path_ + ": not a station feature");
  if (!feature.placed) {
    std::vector<std::pair<std::string, JsonValue>> values;
    if (++omitted_ <= kNamedOmissions && ParseFlatObject(feature.properties, values) &&
        !values.empty()) {
      omittedNames_.push_back(values.front().second.text);
    }
    return true;
  }
  ++placed_;
  if (json_) return json_->Write(placed_ == 1 ? "\n" : ",\n") && json_->Write(line);
  const QuietGdal quiet;
  std::vector<std::pair<std::string, JsonValue>> values;
  if (!ParseFlatObject(feature.properties, values) || values.size() != layer_->names.size()) {
    return Fail("cannot write " + path_ + ": a station row does not match the columns");
  }
  OGRFeature row(layer_->layer->GetLayerDefn());
  for (std::size_t i = 0; i < values.size(); ++i) {
    const JsonValue& value = values[i].second;
    const int field = static_cast<int>(i);
    if (values[i].first != layer_->names[i]) {
      return Fail("cannot write " + path_ + ": column " + values[i].first + " out of place");
    }
    switch (value.kind) {
      case JsonValue::Kind::Null:
        row.SetFieldNull(field);
        break;
      case JsonValue::Kind::Boolean:
        row.SetField(field, value.truth ? 1 : 0);
        break;
      case JsonValue::Kind::String:
        row.SetField(field, value.text.c_str());
        break;
      case JsonValue::Kind::Number:
        if (layer_->types[i] == OFTInteger64) {
          std::int64_t number = 0;
          if (!smr::input::ParseInteger(value.text, number)) {
            return Fail("cannot write " + path_ + ": " + values[i].first + " " + value.text +
                        " is not a whole number");
          }
          row.SetField(field, static_cast<GIntBig>(number));
        } else {
          row.SetField(field, std::strtod(value.text.c_str(), nullptr));
        }
        break;
    }
  }
  row.SetGeometry(std::make_unique<OGRPoint>(feature.longitude, feature.latitude).get());
  CPLErrorReset();
  if (layer_->layer->CreateFeature(&row) != OGRERR_NONE) {
    return Fail("cannot write " + path_ + ": " + LastGdalError("GDAL cannot add a station"));
  }
  if (++layer_->inTransaction == kFeaturesPerTransaction) {
    layer_->inTransaction = 0;
    if (layer_->dataset->CommitTransaction() != OGRERR_NONE ||
        layer_->dataset->StartTransaction() != OGRERR_NONE) {
      return Fail("cannot write " + path_ + ": " + LastGdalError("the transaction failed"));
    }
  }
  return true;
}

bool GisStationLayer::Write(std::string_view lines) {
  if (!error_.empty()) return false;
  pending_.append(lines);
  std::size_t start = 0;
  for (std::size_t end; (end = pending_.find('\n', start)) != std::string::npos; start = end + 1) {
    if (!WriteFeature(std::string_view(pending_).substr(start, end - start))) {
      if (json_ && error_.empty()) error_ = json_->error();
      return false;
    }
  }
  pending_.erase(0, start);
  return true;
}

bool GisStationLayer::Finish() {
  if (!error_.empty()) return false;
  if (!pending_.empty()) return Fail("cannot write " + path_ + ": a station line is cut short");
  if (!json_ && (!layer_ || layer_->dataset == nullptr)) {
    return Fail("cannot write " + path_ + ": the layer is not open");
  }
  if (json_) {
    if (!json_->Write(placed_ == 0 ? "]}\n" : "\n]}\n") || !json_->Finish()) {
      return Fail(json_->error());
    }
    if (style_ && (!style_->Write(StationLayerQml()) || !style_->Finish())) {
      return Fail(style_->error());
    }
    finished_ = true;
    return true;
  }
  const QuietGdal quiet;
  CPLErrorReset();
  const bool committed = layer_->dataset->CommitTransaction() == OGRERR_NONE;
  GDALClose(layer_->dataset);
  layer_->dataset = nullptr;
  if (!committed || CPLGetLastErrorType() >= CE_Failure) {
    return Fail("cannot write " + path_ + ": " + LastGdalError("the file cannot be closed"));
  }
  if (!layer_->file.Finish()) return Fail(layer_->file.error());
  finished_ = true;
  return true;
}

bool GisStationLayer::Commit() {
  // A layer that failed, or is still open, must not replace the file.
  if (!error_.empty()) return false;
  if (!finished_) return Fail("cannot write " + path_ + ": committed before it was finished");
  smr::io::OutputFile& file = json_ ? *json_ : layer_->file;
  if (!file.Commit()) return Fail(file.error());
  return !style_ || style_->Commit() || Fail(style_->error());
}

bool GisStationLayer::CheckCommittable() {
  if (!error_.empty()) return false;
  if (!json_ && !layer_) return Fail("cannot write " + path_ + ": the layer is not open");
  smr::io::OutputFile& file = json_ ? *json_ : layer_->file;
  if (!file.CheckCommittable()) return Fail(file.error());
  return !style_ || style_->CheckCommittable() || Fail(style_->error());
}

bool GisStationLayer::writesInPlace() const {
  if (json_) return json_->writesInPlace();
  return layer_ && layer_->file.writesInPlace();
}

std::uint64_t GisStationLayer::bytesDelivered() const {
  // A GeoPackage reaches its target only at Commit.
  return json_ ? json_->bytesDelivered() : 0;
}

std::string GisStationLayer::OmissionWarning() const {
  if (omitted_ == 0) return "";
  std::string text = std::to_string(omitted_) + (omitted_ == 1 ? " station" : " stations") +
                     " without a longitude left out of " + path_ + ": ";
  for (std::size_t i = 0; i < omittedNames_.size(); ++i) {
    if (i > 0) text += ", ";
    text += smr::input::EscapeControls(omittedNames_[i]);
  }
  if (omitted_ > omittedNames_.size()) text += ", ...";
  return text;
}

}  // namespace batch
