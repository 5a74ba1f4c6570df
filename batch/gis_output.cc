#include "batch/gis_output.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "batch/gis_style.h"
#include "batch/writers.h"
#include "gdal/gdal_errors.h"
#include "gdal_priv.h"
#include "input/text.h"
#include "io/file_identity.h"
#include "io/temporaries.h"
#include "ogrsf_frmts.h"

namespace batch {
namespace {

// Features between the GeoPackage's commits: one transaction per feature is slow.
constexpr std::uint64_t kFeaturesPerTransaction = 20000;

// The fixed text of a GeoJSON feature around its point and its properties
// (a station without a point is left out).
constexpr std::string_view kFeatureStart = R"({"type":"Feature","geometry":)";
constexpr std::string_view kPointStart = R"({"type":"Point","coordinates":[)";
constexpr std::string_view kProperties = R"(,"properties":)";

// A style goes beside a layer file that is, or will be, a regular file of
// its own name: not beside a device or a FIFO.
bool StyleBeside(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return errno == ENOENT;
  return S_ISREG(info.st_mode) && LayerStylePath(path) != path;
}

// A text field as OGR takes it, a C string: valid UTF-8, each NUL written
// as the messages write it, "\x00", so that nothing after it is cut.
std::string FieldText(std::string_view text) {
  const std::string valid = ValidUtf8(text);
  std::string out;
  out.reserve(valid.size());
  for (const char c : valid) {
    if (c == '\0') {
      out += "\\x00";
    } else {
      out.push_back(c);
    }
  }
  return out;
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
  std::uint64_t inTransaction = 0;
  explicit Layer(const std::string& path) : file(path) {}
  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;
  ~Layer() {
    // Closed before `file` removes the temporary file, unless committed.
    if (dataset != nullptr) {
      const smr::gdal::KeptGdalErrors quiet;  // a failed layer's close says nothing more
      GDALClose(dataset);
    }
    if (!journal.empty()) std::remove(journal.c_str());
    smr::io::ForgetTemporary(journalSlot);
  }
};

GisStationLayer::GisStationLayer(std::string path, GisFormat format)
    : path_(std::move(path)), format_(format) {}

// Defaulted here, where Layer is a complete type, because destroying layer_ needs its definition.
GisStationLayer::~GisStationLayer() = default;

// Returns false in every case, so a caller can write `return Fail(...)` or `done || Fail(...)`.
// The message must not be empty: an empty error_ counts as no failure.
bool GisStationLayer::Fail(std::string message) {
  error_ = std::move(message);
  return false;
}

bool GisStationLayer::Open() {
  switch (format_) {
    case GisFormat::GeoJson:
      json_ = std::make_unique<smr::io::OutputFile>(path_);
      if (hold_) json_->HoldUntilCommit();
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
  // GDAL's messages come back in the layer's own error, not on standard error.
  const smr::gdal::KeptGdalErrors kept;
  GDALAllRegister();
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GPKG");
  if (driver == nullptr) return Fail("cannot write " + path_ + ": GDAL has no GeoPackage driver");
  layer_ = std::make_unique<Layer>(path_);
  // GDAL wants the extension on the file it creates.
  if (!layer_->file.OpenForName(".gpkg")) return Fail(layer_->file.error());
  const std::string& temporary = layer_->file.temporaryPath();
  layer_->journal = temporary + "-journal";
  layer_->journalSlot = smr::io::RegisterTemporary(layer_->journal, false);
  smr::gdal::ResetGdalErrors();
  layer_->dataset = driver->Create(temporary.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
  if (layer_->dataset == nullptr) {
    return Fail("cannot write " + path_ + ": " +
                smr::gdal::GdalFailure("GDAL cannot create it", errno));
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
    return Fail("cannot write " + path_ + ": " +
                smr::gdal::GdalFailure("GDAL cannot add the layer", errno));
  }
  for (const RowColumn& column : StationColumns(withWhc())) {
    OGRFieldType type = OFTString;
    OGRFieldSubType subtype = OFSTNone;
    switch (column.kind) {
      case RowValue::Kind::Text:
      case RowValue::Kind::Null:
        break;
      case RowValue::Kind::Integer:
        type = OFTInteger64;
        break;
      case RowValue::Kind::Real:
      case RowValue::Kind::Coordinate:
        type = OFTReal;
        break;
      case RowValue::Kind::Boolean:
        type = OFTInteger;
        subtype = OFSTBoolean;
        break;
    }
    OGRFieldDefn field(column.name.c_str(), type);
    field.SetSubType(subtype);
    if (layer_->layer->CreateField(&field) != OGRERR_NONE) {
      return Fail("cannot write " + path_ + ": " +
                  smr::gdal::GdalFailure("GDAL cannot add a column", errno));
    }
  }
  std::string styleError;
  if (!AddDefaultStyle(*layer_->dataset, layer_->layer->GetName(),
                       layer_->layer->GetGeometryColumn(), styleError)) {
    return Fail("cannot write " + path_ + ": " + styleError);
  }
  if (layer_->dataset->StartTransaction() != OGRERR_NONE) {
    return Fail("cannot write " + path_ + ": " + smr::gdal::GdalFailure("no transaction", errno));
  }
  return true;
}

bool GisStationLayer::WriteFeature(const StationFeature& feature) {
  const std::vector<RowColumn>& columns = StationColumns(withWhc());
  if (feature.values.size() != columns.size()) {
    return Fail("cannot write " + path_ + ": a station row does not match the columns");
  }
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const RowValue::Kind kind = feature.values[i].kind;
    if (kind != RowValue::Kind::Null && kind != columns[i].kind) {
      return Fail("cannot write " + path_ + ": column " + columns[i].name + " out of place");
    }
  }
  if (!feature.longitude) {
    const RowValue& name = feature.values.front();  // the station column
    if (++omitted_ <= kNamedOmissions && name.kind == RowValue::Kind::Text) {
      omittedNames_.push_back(ValidUtf8(name.text));
    }
    return true;
  }
  ++placed_;
  if (json_) {
    std::string line(kFeatureStart);
    line += kPointStart;
    AppendShortestDouble(line, *feature.longitude);
    line += ',';
    AppendShortestDouble(line, feature.latitude);
    line += "]}";
    line += kProperties;
    AppendTypedRow(OutputFormat::JsonLines, columns, feature.values, line);
    line.back() = '}';  // the row's line end: the feature ends there
    return (json_->Write(placed_ == 1 ? "\n" : ",\n") && json_->Write(line)) ||
           Fail(json_->error());
  }
  // GDAL's messages come back in the layer's own error, not on standard error.
  const smr::gdal::KeptGdalErrors kept;
  OGRFeature row(layer_->layer->GetLayerDefn());
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const RowValue& value = feature.values[i];
    const int field = static_cast<int>(i);
    switch (value.kind) {
      case RowValue::Kind::Null:
        row.SetFieldNull(field);
        break;
      case RowValue::Kind::Boolean:
        row.SetField(field, value.truth ? 1 : 0);
        break;
      case RowValue::Kind::Text:
        row.SetField(field, FieldText(value.text).c_str());
        break;
      case RowValue::Kind::Integer:
        row.SetField(field, static_cast<GIntBig>(value.integer));
        break;
      case RowValue::Kind::Real: {
        // The number the table's text of it reads back as.
        std::string text;
        AppendShortestFloat(text, value.real);
        row.SetField(field, std::strtod(text.c_str(), nullptr));
        break;
      }
      case RowValue::Kind::Coordinate:
        row.SetField(field, value.coordinate);
        break;
    }
  }
  row.SetGeometry(std::make_unique<OGRPoint>(*feature.longitude, feature.latitude).get());
  smr::gdal::ResetGdalErrors();
  if (layer_->layer->CreateFeature(&row) != OGRERR_NONE) {
    return Fail("cannot write " + path_ + ": " +
                smr::gdal::GdalFailure("GDAL cannot add a station", errno));
  }
  if (++layer_->inTransaction == kFeaturesPerTransaction) {
    layer_->inTransaction = 0;
    if (layer_->dataset->CommitTransaction() != OGRERR_NONE ||
        layer_->dataset->StartTransaction() != OGRERR_NONE) {
      return Fail("cannot write " + path_ + ": " +
                  smr::gdal::GdalFailure("the transaction failed", errno));
    }
  }
  return true;
}

bool GisStationLayer::WriteStations(std::span<const StationFeature> stations) {
  if (!error_.empty()) return false;
  for (const StationFeature& feature : stations) {
    if (!WriteFeature(feature)) return false;
  }
  return true;
}

bool GisStationLayer::Finish() {
  if (!error_.empty()) return false;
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
  // GDAL's messages come back in the layer's own error, not on standard error.
  const smr::gdal::KeptGdalErrors kept;
  smr::gdal::ResetGdalErrors();
  const bool committed = layer_->dataset->CommitTransaction() == OGRERR_NONE;
  GDALClose(layer_->dataset);
  layer_->dataset = nullptr;
  if (!committed || CPLGetLastErrorType() >= CE_Failure) {
    return Fail("cannot write " + path_ + ": " +
                smr::gdal::GdalFailure("the file cannot be closed", errno));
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

bool GisStationLayer::commitsToStream() const {
  if (json_) return json_->commitsToStream();
  return layer_ && layer_->file.commitsToStream();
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
