#include "plots/html_report.h"

#include <array>
#include <cstdint>
#include <cstdio>

#include "plots/escape.h"
#include "plots/regime_colours.h"
#include "plots/station_text.h"
#include "plots/svg_calendar.h"

namespace plots {
namespace {

constexpr std::string_view kTitle = "Soil moisture regimes";

// The legend of the condition columns: what each condition says of one
// year, in plain words (MCS: the moisture control section).
constexpr std::array<std::string_view, 14> kConditionLegend = {
    "the MCS is completely dry on more than half of the days the soil is above 5 °C",
    "the MCS is moist in some or all parts for 90 consecutive days or more while the soil is "
    "above 8 °C",
    "the MCS is completely dry for 45 consecutive days or more in the 4 months after the summer "
    "solstice",
    "the MCS is completely moist for 45 consecutive days or more in the 4 months after the "
    "winter solstice",
    "the MCS is dry in some or all parts on 90 days or more of the year",
    "the MCS is moist in some or all parts on more than 180 days of the year",
    "every month's precipitation reaches its potential evapotranspiration",
    "the MCS is dry in some or all parts on 90 days or more while the soil is above 5 °C",
    "the MCS is dry in some or all parts on more than 6/10 of the days the soil is above 5 °C",
    "the MCS is completely dry on more than 3/4 of the days the soil is above 5 °C",
    "the mean annual soil temperature is below 22 °C",
    "summer and winter soil temperatures differ by 6 °C or more",
    "the soil is above 5 °C and above 8 °C on some days",
    "the temperature regime is neither pergelic nor cryic",
};
constexpr std::array<std::string_view, 14> kConditionNumbers = {
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14"};
constexpr std::array<std::string_view, 14> kConditionKeys = {
    "c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9", "c10", "c11", "c12", "c13", "c14"};

// What a column of the station table shows.
enum class Content : std::uint8_t {
  Name,
  Code,
  Latitude,
  Longitude,
  Years,
  Count,
  Whc,
  Moisture,
  Temperature,
  Condition,
};

// One column of the station table. The heads, the rows, the grid's tracks
// and the legend are all made from the one list below, so that no row can
// have more cells than the grid has tracks.
struct Column {
  Content content = Content::Name;
  std::string_view key;      // data-key, for "#sort=KEY"
  std::string_view heading;  // the head's text
  std::string_view title;    // the head's tooltip; empty for none
  std::string_view legend;   // the column's entry in the legend; empty for none
  bool numeric = false;      // sorted by the cells' data-v
  // The track, in pixels at the table's 12 px DejaVu Sans: room for the
  // widest text the column shows in practice (bold where frequent) and for
  // the head with its sort arrow.
  int width = 0;
  bool wraps = false;  // names and ids of any length wrap inside the track
  int condition = 0;   // 1 to 14 for a condition column
};

constexpr std::array<Column, 9> kStationColumns = {{
    {Content::Name, "name", "Station", "", "", false, 144, true},
    {Content::Code, "code", "Code", "", "the station id as the input gave it", false, 96, true},
    {Content::Latitude, "latitude", "Latitude", "", "", true, 78},
    {Content::Longitude, "longitude", "Longitude", "", "empty where the input gives none", true,
     88},
    {Content::Years, "years", "Years", "", "the first and last year", true, 76},
    {Content::Count, "count", "N", "", "the number of years simulated", true, 46},
    // Only on a page whose stations may each have their own.
    {Content::Whc, "whc", "WHC", "water holding capacity, mm",
     "the water holding capacity the station was simulated with, mm", true, 62},
    {Content::Moisture, "regime", "Moisture", "station moisture regime",
     "the station moisture regime", false, 92},
    {Content::Temperature, "temperature", "Temperature", "most frequent yearly temperature regime",
     "the temperature regime of most years (a tie: the earliest year's)", false, 128},
}};

constexpr std::array<Column, kStationColumns.size() + 14> kColumns = [] {
  std::array<Column, kStationColumns.size() + 14> columns{};
  for (std::size_t i = 0; i < kStationColumns.size(); ++i) columns[i] = kStationColumns[i];
  for (std::size_t c = 0; c < 14; ++c) {
    columns[kStationColumns.size() + c] = {Content::Condition,
                                           kConditionKeys[c],
                                           kConditionNumbers[c],
                                           "",
                                           kConditionLegend[c],
                                           true,
                                           43,
                                           false,
                                           static_cast<int>(c) + 1};
  }
  return columns;
}();
static_assert(kColumns.size() == 23 && kColumns[9].condition == 1 && kColumns[22].condition == 14);

// The columns a page shows: the WHC column only where the stations have
// their own.
std::vector<const Column*> ShownColumns(bool withWhc) {
  std::vector<const Column*> shown;
  shown.reserve(kColumns.size());
  for (const Column& column : kColumns) {
    if (column.content != Content::Whc || withWhc) shown.push_back(&column);
  }
  return shown;
}

// The table is laid out as a grid of fixed columns, one block per station,
// rather than by the table algorithm: with content-visibility the browser
// then lays out only the stations in view, which keeps a page of ten
// thousand stations quick to open and to sort. The tracks are fixed for the
// same reason: each row is a grid of its own, and only tracks that do not
// depend on a row's content keep every row under the heads. The map comes
// after the table in the page (it is made once every station is known) but
// is shown above it.
constexpr std::string_view kStyle = R"(
body{font-family:"DejaVu Sans",system-ui,-apple-system,"Segoe UI",Roboto,sans-serif;
  margin:1em;color:#222;display:flex;flex-direction:column;align-items:flex-start}
h1{font-size:1.4em;margin:0 0 .3em}
h2{font-size:1.1em;margin:.6em 0 .3em}
p{margin:.3em 0;max-width:75em}
#map{order:1;max-width:100%}
#map svg{display:block;max-width:100%;height:auto}
#unplaced{margin:.3em 0;padding-left:1.4em;max-width:75em}
#stations,#counts{order:2}
#stations{display:block;width:max-content;font-size:12px;margin-top:1em}
#stations thead,#stations tbody{display:block}
#stations thead{position:sticky;top:0;z-index:1;background:#e8e8e8}
#stations tbody{content-visibility:auto;contain-intrinsic-size:auto 21px;
  border-bottom:1px solid #ddd}
#stations tr.picture td{grid-column:1/-1}
th{cursor:pointer;user-select:none;padding:3px 2px;border-bottom:2px solid #999;white-space:nowrap}
th[aria-sort=ascending]::after{content:" \25B2"}
th[aria-sort=descending]::after{content:" \25BC"}
td{padding:2px 4px;white-space:nowrap}
td.n{text-align:right;font-variant-numeric:tabular-nums}
td.f{font-weight:bold;background:#f0f0f0}
.sw{display:inline-block;width:9px;height:9px;margin-right:4px;border:1px solid #555;
  box-sizing:border-box}
details summary{cursor:pointer;color:#245;font-size:12px}
details .svg{overflow-x:auto;padding:.4em 0}
)";

// The grid's tracks, one per column, and the cells that wrap or that sit
// closer to their neighbours (the narrow condition columns).
std::string GridStyle(bool withWhc) {
  std::string tracks, cells;
  const std::vector<const Column*> shown = ShownColumns(withWhc);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const Column& column = *shown[i];
    tracks.append(tracks.empty() ? "" : " ").append(std::to_string(column.width)).append("px");
    const std::string cell = "#stations tr.station td:nth-child(" + std::to_string(i + 1) + ")";
    if (column.wraps) cells += cell + "{white-space:normal;overflow-wrap:anywhere}\n";
    if (column.content == Content::Condition) cells += cell + "{padding:2px}\n";
  }
  return "#stations tr{display:grid;grid-template-columns:" + tracks + "}\n" + cells;
}

// A swatch class per moisture regime, in the colours of the map.
std::string RegimeStyle() {
  std::string out;
  for (const smr::MoistureRegime regime : kMoistureRegimes) {
    out += ".r" + std::to_string(static_cast<int>(regime)) +
           "{background:" + std::string(RegimeColour(regime)) + "}\n";
  }
  return out;
}

// Sorts the station groups (one <tbody> each) by a column: numerically by
// the cells' data-v values, or by their text. Keys are read once, and the
// groups go back in one move, so the browser lays the table out once.
constexpr std::string_view kScript = R"(
(function () {
  var table = document.getElementById("stations");
  var heads = table.tHead.rows[0].cells;
  var collator = new Intl.Collator(undefined, {numeric: true});
  function sortBy(i, descending) {
    var numeric = heads[i].getAttribute("data-type") === "number";
    var keyed = Array.prototype.map.call(table.tBodies, function (group) {
      var cell = group.rows[0].cells[i];
      var value = cell.getAttribute("data-v");  // "": no value, sorted first
      return {group: group,
              key: numeric ? (value === "" ? -Infinity : parseFloat(value)) : cell.textContent};
    });
    keyed.sort(function (a, b) {
      var order = numeric ? (a.key < b.key ? -1 : a.key > b.key ? 1 : 0)
                          : collator.compare(a.key, b.key);
      return descending ? -order : order;
    });
    var fragment = document.createDocumentFragment();
    for (var k = 0; k < keyed.length; k++) fragment.appendChild(keyed[k].group);
    table.appendChild(fragment);
    for (var h = 0; h < heads.length; h++) heads[h].removeAttribute("aria-sort");
    heads[i].setAttribute("aria-sort", descending ? "descending" : "ascending");
  }
  function byKey(key, descending) {
    for (var i = 0; i < heads.length; i++)
      if (heads[i].getAttribute("data-key") === key) { sortBy(i, descending); return; }
  }
  for (var i = 0; i < heads.length; i++) {
    (function (i) {
      var head = heads[i];
      head.tabIndex = 0;
      function toggle() { sortBy(i, head.getAttribute("aria-sort") === "ascending"); }
      head.addEventListener("click", toggle);
      head.addEventListener("keydown", function (e) {
        if (e.key === "Enter" || e.key === " ") { e.preventDefault(); toggle(); }
      });
    })(i);
  }
  var match = /^#sort=(-?)([a-z0-9]+)$/.exec(location.hash);
  if (match) byKey(match[2], match[1] === "-");
  table.setAttribute("data-rows", String(table.tBodies.length));
  table.setAttribute("data-sortable", "ready");
})();
)";

// %g drops trailing zeros and keeps at most six significant digits, so 150.0f becomes "150" and
// 1.5f stays "1.5".
std::string Real(float value) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

// A file path as a link: slashes stay, every other byte outside the
// unreserved set is percent-encoded, so no scheme ("javascript:"), query or
// host ("//host/...") can form.
std::string HrefEscape(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = 0; i < path.size(); ++i) {
    const char c = path[i];
    // Unsigned, because a negative char would give a negative index into kHex when shifted. Byte
    // 0xC3 gives 12 and then 3, written "C3".
    const auto byte = static_cast<unsigned char>(c);
    // The colon of "javascript:alert(1)" becomes %3A. A slash at index 1 is encoded although other
    // slashes stay, which turns "//elsewhere/x.svg" into "/%2Felsewhere/x.svg", a path and not a
    // host.
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~' || (c == '/' && i != 1);
    if (plain) {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0Fu];
    }
  }
  return out;
}

// An XML declaration has no place in the middle of an HTML document. The result is a view into the
// caller's text, which has to outlive it. Text without a declaration, or with one that is not
// closed, comes back unchanged.
std::string_view WithoutXmlDeclaration(std::string_view svg) {
  if (svg.substr(0, 5) == "<?xml") {
    const std::size_t end = svg.find("?>");
    if (end != std::string_view::npos) {
      svg.remove_prefix(end + 2);
      while (!svg.empty() && (svg.front() == '\n' || svg.front() == '\r')) svg.remove_prefix(1);
    }
  }
  return svg;
}

void Cell(std::string& out, std::string_view text) { out += "<td>" + EscapeMarkup(text) + "</td>"; }

void NumberCell(std::string& out, double sortValue, std::string_view text, bool frequent = false) {
  out += std::string("<td class=\"n") + (frequent ? " f" : "") + "\" data-v=\"" +
         Decimal(sortValue, 4) + "\">" + EscapeMarkup(text) + "</td>";
}

// A coordinate as the table shows it: as given, cut to four decimals (about
// 10 m) when it has more, such as the 38.083333333333336 of 38°05′; the
// cell's title then holds the value as given.
void CoordinateCell(std::string& out, double value, bool latitude) {
  const std::string given = latitude ? DecimalLatitudeText(value) : DecimalLongitudeText(value);
  std::string shown = Decimal(value < 0.0 ? -value : value, 4);
  while (shown.find('.') != std::string::npos && (shown.back() == '0' || shown.back() == '.'))
    shown.pop_back();
  const bool zero = shown == "0";
  shown.append("° ").append(value < 0.0 && !zero ? (latitude ? "S" : "W") : (latitude ? "N" : "E"));
  out.append("<td class=\"n\" data-v=\"").append(Decimal(value, 4)).append("\"");
  if (shown != given) out.append(" title=\"").append(EscapeMarkup(given)).append("\"");
  out.append(">").append(EscapeMarkup(shown)).append("</td>");
}

std::string ColumnHeads(bool withWhc) {
  std::string out = "<tr>";
  for (const Column* shown : ShownColumns(withWhc)) {
    const Column& column = *shown;
    out.append("<th data-key=\"").append(column.key).append("\" data-type=\"");
    out.append(column.numeric ? "number" : "text").append("\"");
    if (column.content == Content::Condition) {
      out.append(" title=\"condition ").append(column.heading).append(": percent of years\"");
    } else if (!column.title.empty()) {
      out.append(" title=\"").append(EscapeMarkup(column.title)).append("\"");
    }
    out.append(">").append(EscapeMarkup(column.heading)).append("</th>");
  }
  return out + "</tr>";
}

std::string ColumnLegend(bool withWhc) {
  std::string out = "<dl>";
  for (const Column* shown : ShownColumns(withWhc)) {
    const Column& column = *shown;
    if (column.legend.empty()) continue;
    out +=
        "<dt>" + EscapeMarkup(column.heading) + "</dt><dd>" + EscapeMarkup(column.legend) + "</dd>";
  }
  return out + "</dl>";
}

}  // namespace

std::string HtmlPageHead(const smr::ModelConstants& constants, std::size_t embeddedLimit,
                         bool withWhc) {
  const std::string title(kTitle);
  std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  out += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  out += "<title>" + title + "</title>\n<style>" + std::string(kStyle) + GridStyle(withWhc) +
         RegimeStyle() + "</style>\n</head>\n";
  out += "<body>\n<h1>" + title + "</h1>\n";
  out += "<p id=\"constants\">Model constants: water holding capacity WTC " + Real(constants.wtc) +
         " mm · soil temperature correction FC " + Real(constants.fc) +
         " °C · amplitude factor FCD " + Real(constants.fcd) +
         (withWhc ? " (the WHC column: each station's own where its input gives one)" : "") +
         "</p>\n";
  out +=
      "<p>Click a column head to sort by it, again to reverse. The condition columns give "
      "the percentage of a station's years in which each of the fourteen diagnostic "
      "conditions held; bold marks a frequent condition. A station with a single year has "
      "no frequencies and keeps that year's moisture regime.</p>\n";
  out += "<details id=\"legend\"><summary>Columns</summary>" + ColumnLegend(withWhc) +
         "<p>A condition is frequent when it holds in 50 % of the years or more (conditions 3 "
         "and 4: 60 %).</p></details>\n";
  out += "<p id=\"pictures\">Calendar pictures are embedded for the first " +
         std::to_string(embeddedLimit) +
         " stations (open “calendar” under a station); later stations "
         "link to their picture file where the run wrote one.</p>\n";
  out += "<table id=\"stations\">\n<thead>" + ColumnHeads(withWhc) + "</thead>\n";
  return out;
}

std::string HtmlStationRows(const smr::StationResult& station, std::size_t index, bool embed,
                            std::string_view svg, std::string_view svgHref,
                            const StationFacts* facts, std::optional<float> whc) {
  // The whole name as the input gave it: a CSV name may run past the
  // record's 16 columns.
  const std::string name = PictureNameText(station, facts);
  const smr::StationYear* first = station.years.empty() ? nullptr : &station.years.front().record;
  std::string out = "<tbody id=\"s" + std::to_string(index) + "\"><tr class=\"station\">";
  const std::vector<const Column*> shown = ShownColumns(whc.has_value());
  for (const Column* each : shown) {
    const Column& column = *each;
    switch (column.content) {
      case Content::Name:
        if (svgHref.empty()) {
          Cell(out, name);
        } else {
          out += "<td><a href=\"" + HrefEscape(svgHref) + "\">" + EscapeMarkup(name) + "</a></td>";
        }
        break;
      case Content::Code:
        Cell(out, facts != nullptr ? facts->code : std::string());
        break;
      case Content::Latitude:
        if (first == nullptr) {
          NumberCell(out, 0.0, "");
        } else if (facts != nullptr) {
          CoordinateCell(out, facts->latitude, true);
        } else {
          NumberCell(out, first->latitude.Decimal(), LatitudeText(first->latitude));
        }
        break;
      case Content::Longitude:
        if (facts != nullptr && facts->longitude && first != nullptr) {
          CoordinateCell(out, *facts->longitude, false);
        } else if (facts == nullptr && first != nullptr && first->longitude) {
          CoordinateCell(out, *first->longitude, false);
        } else {
          out += "<td class=\"n\" data-v=\"\"></td>";  // sorts before every longitude
        }
        break;
      case Content::Years:
        if (first == nullptr) {
          NumberCell(out, 0.0, "");
        } else {
          const std::string years = station.years.size() == 1
                                        ? std::to_string(first->year)
                                        : std::to_string(first->year) + "–" +
                                              std::to_string(station.years.back().record.year);
          NumberCell(out, first->year, years);
        }
        break;
      case Content::Count:
        NumberCell(out, static_cast<double>(station.years.size()),
                   std::to_string(station.years.size()));
        break;
      case Content::Whc:
        NumberCell(out, *whc, Real(*whc));
        break;
      case Content::Moisture:
        if (first == nullptr) {
          Cell(out, "");
        } else {
          out += "<td><span class=\"sw r" +
                 std::to_string(static_cast<int>(station.stationRegime)) + "\"></span>" +
                 EscapeMarkup(StationRegimeText(station)) + "</td>";
        }
        break;
      case Content::Temperature:
        Cell(out, MostFrequentTemperatureRegime(station));
        break;
      case Content::Condition: {
        const auto c = static_cast<std::size_t>(column.condition - 1);
        if (station.years.size() < 2) {
          NumberCell(out, -1.0, "");
        } else {
          const double f = station.conditionFrequencies[c];
          NumberCell(out, f, Decimal(f, 1), station.frequentConditions[c]);
        }
        break;
      }
    }
  }
  out += "</tr>\n";
  if (embed) {
    const std::string drawn = svg.empty() ? StationSvg(station, facts) : std::string();
    out += "<tr class=\"picture\"><td colspan=\"" + std::to_string(shown.size()) +
           "\"><details><summary>calendar of " + EscapeMarkup(name) +
           "</summary><div class=\"svg\">\n";
    out += WithoutXmlDeclaration(svg.empty() ? std::string_view(drawn) : svg);
    out += "</div></details></td></tr>\n";
  }
  out += "</tbody>\n";
  return out;
}

std::string HtmlPageEnd(std::size_t stations, std::size_t embedded, const StationMap& map) {
  std::string out = "</table>\n<p id=\"counts\">" + std::to_string(stations) +
                    (stations == 1 ? " station" : " stations") + ", " + std::to_string(embedded) +
                    " with the picture in this page.</p>\n";
  out += map.Html();
  out += "<script>" + std::string(kScript) + "</script>\n</body>\n</html>\n";
  return out;
}

}  // namespace plots
