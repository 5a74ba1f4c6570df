#include "plots/html_report.h"

#include <array>
#include <cstdio>

#include "plots/escape.h"
#include "plots/station_text.h"
#include "plots/svg_calendar.h"

namespace plots {
namespace {

constexpr int kColumns = 7 + 14;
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

// The table is laid out as a grid of fixed columns, one block per station,
// rather than by the table algorithm: with content-visibility the browser
// then lays out only the stations in view, which keeps a page of ten
// thousand stations quick to open and to sort.
constexpr std::string_view kStyle = R"(
body{font-family:system-ui,-apple-system,"Segoe UI",Roboto,"DejaVu Sans",sans-serif;
  margin:1.5em;color:#222}
h1{font-size:1.4em;margin:0 0 .3em}
p{margin:.3em 0;max-width:75em}
#stations{display:block;width:max-content;font-size:12px;margin-top:1em}
#stations thead,#stations tbody{display:block}
#stations thead{position:sticky;top:0;z-index:1;background:#e8e8e8}
#stations tbody{content-visibility:auto;contain-intrinsic-size:auto 21px;
  border-bottom:1px solid #ddd}
#stations tr{display:grid;grid-template-columns:140px 76px 76px 34px 72px 100px repeat(14,48px)}
#stations tr.picture td{grid-column:1/-1}
th{cursor:pointer;user-select:none;padding:3px 4px;border-bottom:2px solid #999;white-space:nowrap}
th[aria-sort=ascending]::after{content:" \25B2"}
th[aria-sort=descending]::after{content:" \25BC"}
td{padding:2px 4px;white-space:nowrap;overflow:hidden;text-overflow:ellipsis}
td.n{text-align:right;font-variant-numeric:tabular-nums}
td.f{font-weight:bold;background:#f0f0f0}
details summary{cursor:pointer;color:#245;font-size:12px}
details .svg{overflow-x:auto;padding:.4em 0}
)";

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
      return {group: group,
              key: numeric ? parseFloat(cell.getAttribute("data-v")) : cell.textContent};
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
    const auto byte = static_cast<unsigned char>(c);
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

}  // namespace

std::string HtmlPageHead(const smr::ModelConstants& constants, std::size_t embeddedLimit) {
  const std::string title(kTitle);
  std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  out += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  out += "<title>" + title + "</title>\n<style>" + std::string(kStyle) + "</style>\n</head>\n";
  out += "<body>\n<h1>" + title + "</h1>\n";
  out += "<p id=\"constants\">Model constants: water holding capacity WTC " + Real(constants.wtc) +
         " mm · soil temperature correction FC " + Real(constants.fc) +
         " °C · amplitude factor FCD " + Real(constants.fcd) + "</p>\n";
  out +=
      "<p>Click a column head to sort by it, again to reverse. The condition columns give "
      "the percentage of a station's years in which each of the fourteen diagnostic "
      "conditions held; bold marks a frequent condition. A station with a single year has "
      "no frequencies and keeps that year's moisture regime.</p>\n";
  out +=
      "<details id=\"legend\"><summary>Columns</summary><dl>"
      "<dt>Code</dt><dd>the station id as the input gave it</dd>"
      "<dt>Years</dt><dd>the first and last year</dd>"
      "<dt>N</dt><dd>the number of years simulated</dd>"
      "<dt>Moisture</dt><dd>the station moisture regime</dd>"
      "<dt>Temperature</dt><dd>the temperature regime of most years (a tie: the earliest "
      "year's)</dd>";
  for (std::size_t c = 0; c < kConditionLegend.size(); ++c) {
    out +=
        "<dt>" + std::to_string(c + 1) + "</dt><dd>" + EscapeMarkup(kConditionLegend[c]) + "</dd>";
  }
  out +=
      "</dl><p>A condition is frequent when it holds in 50 % of the years or more (conditions 3 "
      "and 4: 60 %).</p></details>\n";
  out += "<p id=\"pictures\">Calendar pictures are embedded for the first " +
         std::to_string(embeddedLimit) +
         " stations (open “calendar” under a station); later stations "
         "link to their picture file where the run wrote one.</p>\n";
  out +=
      "<table id=\"stations\">\n<thead><tr>"
      "<th data-key=\"name\" data-type=\"text\">Station</th>"
      "<th data-key=\"code\" data-type=\"text\">Code</th>"
      "<th data-key=\"latitude\" data-type=\"number\">Latitude</th>"
      "<th data-key=\"years\" data-type=\"number\">Years</th>"
      "<th data-key=\"count\" data-type=\"number\">N</th>"
      "<th data-key=\"regime\" data-type=\"text\" title=\"station moisture regime\">Moisture</th>"
      "<th data-key=\"temperature\" data-type=\"text\" title=\"most frequent yearly "
      "temperature regime\">Temperature</th>";
  for (int c = 1; c <= 14; ++c) {
    const std::string n = std::to_string(c);
    out += "<th data-key=\"c" + n + "\" data-type=\"number\" title=\"condition " + n +
           ": percent of years\">" + n + "</th>";
  }
  out += "</tr></thead>\n";
  return out;
}

std::string HtmlStationRows(const smr::StationResult& station, std::size_t index, bool embed,
                            std::string_view svg, std::string_view svgHref,
                            const StationFacts* facts) {
  // The whole name as the input gave it: a CSV name may run past the
  // record's 16 columns.
  const std::string name = PictureNameText(station, facts);
  std::string out = "<tbody id=\"s" + std::to_string(index) + "\"><tr class=\"station\">";
  if (svgHref.empty()) {
    Cell(out, name);
  } else {
    out += "<td><a href=\"" + HrefEscape(svgHref) + "\">" + EscapeMarkup(name) + "</a></td>";
  }
  Cell(out, facts != nullptr ? facts->code : std::string());
  if (station.years.empty()) {
    NumberCell(out, 0.0, "");
    NumberCell(out, 0.0, "");
  } else {
    const smr::StationYear& first = station.years.front().record;
    if (facts != nullptr) {
      NumberCell(out, facts->latitude, DecimalLatitudeText(facts->latitude));
    } else {
      NumberCell(out, first.latitude.Decimal(), LatitudeText(first.latitude));
    }
    const std::string years =
        station.years.size() == 1
            ? std::to_string(first.year)
            : std::to_string(first.year) + "–" + std::to_string(station.years.back().record.year);
    NumberCell(out, first.year, years);
  }
  const double count = static_cast<double>(station.years.size());
  NumberCell(out, count, std::to_string(station.years.size()));
  Cell(out, StationRegimeText(station));
  Cell(out, MostFrequentTemperatureRegime(station));
  for (std::size_t c = 0; c < 14; ++c) {
    if (station.years.size() < 2) {
      NumberCell(out, -1.0, "");
    } else {
      const double f = station.conditionFrequencies[c];
      NumberCell(out, f, Decimal(f, 1), station.frequentConditions[c]);
    }
  }
  out += "</tr>\n";
  if (embed) {
    const std::string drawn = svg.empty() ? StationSvg(station, facts) : std::string();
    out += "<tr class=\"picture\"><td colspan=\"" + std::to_string(kColumns) +
           "\"><details><summary>calendar of " + EscapeMarkup(name) +
           "</summary><div class=\"svg\">\n";
    out += WithoutXmlDeclaration(svg.empty() ? std::string_view(drawn) : svg);
    out += "</div></details></td></tr>\n";
  }
  out += "</tbody>\n";
  return out;
}

std::string HtmlPageEnd(std::size_t stations, std::size_t embedded) {
  std::string out = "</table>\n<p id=\"counts\">" + std::to_string(stations) +
                    (stations == 1 ? " station" : " stations") + ", " + std::to_string(embedded) +
                    " with the picture in this page.</p>\n";
  out += "<script>" + std::string(kScript) + "</script>\n</body>\n</html>\n";
  return out;
}

}  // namespace plots
