/*
 * Draws one station as a complete SVG document, built as a string. StationSvg runs from top to
 * bottom: title lines, legend, column heads, one strip of 360 day cells per year, then the monthly
 * chart, which in turn calls the soil temperature chart. The drawing helpers append to the string
 * they are given, and the vertical position is passed down as y or top; the charts return where
 * they ended, so that the next part and the final height follow from it. Horizontal positions come
 * from the label columns, measured once and shared by the rows and charts.
 */
#include "plots/svg_calendar.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "plots/escape.h"
#include "plots/station_text.h"
#include "plots/text_metrics.h"

namespace plots {
namespace {

constexpr std::array<std::string_view, 12> kMonthNames = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                          "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
// The name at index s belongs to state code s + 1; Legend relies on this order.
constexpr std::array<std::string_view, 3> kStateNames = {"completely dry", "partly dry",
                                                         "completely moist"};
// White like the page, so days without a state look empty in a row; in the legend the swatch's
// outline makes it visible.
constexpr std::string_view kNoStateColour = "#ffffff";
constexpr std::string_view kPrecipitationColour = "#9ecae1";
constexpr std::string_view kPetColour = "#8c510a";
constexpr std::string_view kSoilColour = "#b2182b";
constexpr std::string_view kFont = "DejaVu Sans, Verdana, Arial, sans-serif";

// Geometry in pixels. Months are separated by a gap that shows the white
// background, visible on every state colour.
constexpr int kDayWidth = 2;
constexpr int kMonthGap = 2;
constexpr int kMonthWidth = 30 * kDayWidth;
// 12 months of 60 px and the 11 gaps of 2 px between them: 720 + 22 = 742.
constexpr int kGridWidth = 12 * kMonthWidth + 11 * kMonthGap;
constexpr int kRowHeight = 12;
// Rows are 12 px high at a pitch of 14, which leaves 2 px of background between years.
constexpr int kRowPitch = 14;
constexpr int kChartHeight = 140;
constexpr int kSoilChartHeight = 90;
static_assert(kGridWidth == 742);

// The label columns before the heatmap: the year (11 px), its moisture and
// its temperature regime (10 px), under bold 10 px heads. Each column is as
// wide as the widest text it can ever hold, whatever the station: every
// year a 16-bit year can be, every regime name, the iso variants included.
constexpr double kLabelsLeft = 12;
constexpr double kLabelGap = 8;
constexpr double kLabelSize = 10;
constexpr double kYearSize = 11;
constexpr std::string_view kYearHead = "YEAR";
constexpr std::string_view kMoistureHead = "MOISTURE";
constexpr std::string_view kTemperatureHead = "TEMPERATURE";

struct LabelColumns {
  double moisture = 0, temperature = 0;  // where each column starts
  int gridLeft = 0;                      // the first day cell
};

// Each column starts where the one before it ends, plus the gap. The starts are rounded up to
// whole pixels, so a column is never narrower than its widest text and the day cells begin on a
// whole pixel.
LabelColumns MakeLabelColumns() {
  double year = TextWidth(kYearHead, kLabelSize, true);
  for (const int y : {int{std::numeric_limits<std::int16_t>::min()},
                      int{std::numeric_limits<std::int16_t>::max()}})
    year = std::max(year, TextWidth(std::to_string(y), kYearSize));
  double moisture = TextWidth(kMoistureHead, kLabelSize, true);
  for (const smr::MoistureRegime regime : kMoistureRegimes)
    moisture = std::max(moisture, TextWidth(smr::RegimeName(regime), kLabelSize));
  double temperature = TextWidth(kTemperatureHead, kLabelSize, true);
  for (const smr::TemperatureRegime& regime : kTemperatureRegimes)
    temperature = std::max(temperature, TextWidth(smr::RegimeName(regime), kLabelSize));
  LabelColumns columns;
  columns.moisture = std::ceil(kLabelsLeft + year + kLabelGap);
  columns.temperature = std::ceil(columns.moisture + moisture + kLabelGap);
  columns.gridLeft = static_cast<int>(std::ceil(columns.temperature + temperature + kLabelGap));
  return columns;
}

// The columns do not depend on the station, so they are measured on the first call and kept; C++
// makes this initialisation happen once even when several threads draw.
const LabelColumns& Labels() {
  static const LabelColumns columns = MakeLabelColumns();
  return columns;
}

int GridLeft() { return Labels().gridLeft; }
int Width() { return GridLeft() + kGridWidth + 16; }

int MonthLeft(int month) { return GridLeft() + month * (kMonthWidth + kMonthGap); }  // month 0..11
// Days run from 1 to 360 in months of 30. Day 30 lies at 29 × 2 = 58 px from the grid's left edge,
// and day 31 at 62 px, since the second month starts after 60 px and a gap of 2.
int DayLeft(int day) { return MonthLeft((day - 1) / 30) + ((day - 1) % 30) * kDayWidth; }

std::string Number(double value) {
  std::string text = Decimal(value, 1);
  if (text.size() > 2 && text.compare(text.size() - 2, 2, ".0") == 0) text.resize(text.size() - 2);
  return text;
}

// `escaped` and `extra` go into the markup as they are, so callers must pass station text through
// EscapeMarkup first. The anchor "start" is left out because it is SVG's default.
void Text(std::string& out, double x, double y, std::string_view anchor, int size,
          std::string_view escaped, std::string_view extra = {}) {
  out += "<text x=\"" + Number(x) + "\" y=\"" + Number(y) + "\" font-size=\"" +
         std::to_string(size) + "\"";
  // Appended piece by piece: a literal prepended to a temporary string
  // (`" " + std::string(extra)`) makes gcc 12 -O3 warn of overlapping copies
  // that cannot happen (-Wrestrict).
  if (anchor != "start") out.append(" text-anchor=\"").append(anchor).append("\"");
  if (!extra.empty()) out.append(" ").append(extra);
  out.append(">").append(escaped).append("</text>\n");
}

void Rect(std::string& out, double x, double y, double width, double height, std::string_view fill,
          std::string_view extra = {}) {
  out += "<rect x=\"" + Number(x) + "\" y=\"" + Number(y) + "\" width=\"" + Number(width) +
         "\" height=\"" + Number(height) + "\" fill=\"" + std::string(fill) + "\"";
  if (!extra.empty()) out.append(" ").append(extra);
  out += "/>\n";
}

bool KnownState(std::int16_t code) { return code >= 1 && code <= 3; }

// A rounded-up axis maximum with its tick step: 1, 2 or 5 times a power of
// ten, about five ticks.
void AxisScale(double maximum, double& top, double& step) {
  // The logarithm below needs a positive finite number, so a maximum of zero, as when all means
  // are zero or not finite, gets an axis to 10.
  if (!(maximum > 0.0) || !std::isfinite(maximum)) maximum = 10.0;
  const double raw = maximum / 5.0;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  const double normal = raw / magnitude;
  // For a maximum of 87 the raw step is 17.4, that is 1.74 × 10, which rounds up to a step of 20;
  // the top is then ceil(4.35) × 20 = 100.
  step = (normal <= 1.0 ? 1.0 : normal <= 2.0 ? 2.0 : normal <= 5.0 ? 5.0 : 10.0) * magnitude;
  // The small subtraction keeps a maximum that already lies on a tick from gaining one more step
  // through rounding error in the division.
  top = std::ceil(maximum / step - 1e-9) * step;
}

// An axis from `bottom` to `top` holding `low` to `high`, ticks at multiples
// of `step` (1, 2 or 5 times a power of ten, about four of them).
void RangeScale(double low, double high, double& bottom, double& top, double& step) {
  // A caller that found no finite value passes low = +infinity and high = -infinity; both become
  // 0, and the axis ends up as 0 to 0.5.
  if (!std::isfinite(low) || !std::isfinite(high)) low = high = 0.0;
  double span = high - low;
  if (!(span > 0.0)) span = 1.0;
  const double raw = span / 4.0;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  const double normal = raw / magnitude;
  // For -3.2 to 21.7 the span is 24.9 and the raw step 6.225, which rounds up to 10; the bottom is
  // floor(-0.32) × 10 = -10 and the top ceil(2.17) × 10 = 30.
  step = (normal <= 1.0 ? 1.0 : normal <= 2.0 ? 2.0 : normal <= 5.0 ? 5.0 : 10.0) * magnitude;
  bottom = std::floor(low / step + 1e-9) * step;
  top = std::ceil(high / step - 1e-9) * step;
  // When low and high are the same multiple of the step, both ends fall on it. One step is added
  // because SoilChart divides by the difference: 5 and 5 give 5 to 5.5.
  if (top <= bottom) top = bottom + step;
}

// The document's <title> goes to `title` (it must come first), the visible
// heading to `out`.
void Title(std::string& title, std::string& out, const smr::StationResult& station,
           const StationFacts* given) {
  const std::string name = PictureNameText(station, given);
  std::string facts;
  // Given facts take precedence over the record's latitude; a station with neither shows just its
  // years and regime.
  if (given != nullptr) {
    facts = FactsText(*given) + " · ";
  } else if (!station.years.empty()) {
    facts = LatitudeText(station.years.front().record.latitude) + " · ";
  }
  facts += YearsText(station);
  const std::string regime = StationRegimeText(station);
  facts += " · station moisture regime " + (regime.empty() ? std::string("none") : regime);
  // The parts are joined as plain text and escaped once here; escaping them earlier as well would
  // show the entities themselves.
  title = "<title>" + EscapeMarkup(name + " — " + facts) + "</title>\n";
  Text(out, 12, 24, "start", 17, EscapeMarkup(name), "font-weight=\"bold\"");
  Text(out, 12, 44, "start", 12, EscapeMarkup(facts));
}

void Legend(std::string& out, double y, bool unknownCodes) {
  // The swatches are 140 px apart, so the one for days without a state, drawn only when some day
  // needs it, lands 420 px from the grid's left edge.
  double x = GridLeft();
  for (std::size_t s = 0; s < kStateNames.size(); ++s) {
    Rect(out, x, y - 10, 12, 12, StateColour(static_cast<std::int16_t>(s + 1)),
         "stroke=\"#555\" stroke-width=\"0.5\"");
    Text(out, x + 17, y, "start", 11, kStateNames[s]);
    x += 140;
  }
  if (unknownCodes) {
    Rect(out, x, y - 10, 12, 12, kNoStateColour, "stroke=\"#555\" stroke-width=\"0.5\"");
    Text(out, x + 17, y, "start", 11, "no state");
  }
}

void MonthLabels(std::string& out, double y) {
  for (int m = 0; m < 12; ++m)
    Text(out, MonthLeft(m) + kMonthWidth / 2.0, y, "middle", 10,
         kMonthNames[static_cast<std::size_t>(m)]);
}

void YearRow(std::string& out, const smr::YearResult& year, double y) {
  std::array<std::int16_t, 360> code{};
  for (std::size_t d = 0; d < code.size(); ++d)
    code[d] = static_cast<std::int16_t>(year.calendar[d]);
  std::array<int, 4> days{};  // [0]: codes outside 1..3
  // Known codes count at their own index and the rest at 0, so the four counts add up to 360 and a
  // strange code cannot index past the array.
  for (const std::int16_t c : code) ++days[KnownState(c) ? static_cast<std::size_t>(c) : 0];
  const std::string label = std::to_string(year.record.year);
  std::string tip = label + ": " + std::to_string(days[1]) + " days completely dry, " +
                    std::to_string(days[2]) + " partly dry, " + std::to_string(days[3]) +
                    " completely moist";
  if (days[0] > 0) tip += ", " + std::to_string(days[0]) + " without a state";
  // A title as the group's first child is what browsers show as a tooltip for the whole row.
  out += "<g data-year=\"" + label + "\">\n<title>" + EscapeMarkup(tip) + "</title>\n";
  const double baseline = y + kRowHeight - 2;
  Text(out, kLabelsLeft, baseline, "start", static_cast<int>(kYearSize), EscapeMarkup(label));
  Text(out, Labels().moisture, baseline, "start", static_cast<int>(kLabelSize),
       EscapeMarkup(std::string(smr::RegimeName(year.moistureRegime))));
  Text(out, Labels().temperature, baseline, "start", static_cast<int>(kLabelSize),
       EscapeMarkup(smr::RegimeName(year.temperatureRegime)));
  int day = 1;
  // Equal neighbouring days become one rectangle, which keeps the document small. Runs stop at the
  // end of a month so that the gap stays white: 45 dry days from day 1 give two rectangles, of 30
  // days from day 1 and of 15 days from day 31.
  while (day <= 360) {
    const std::int16_t c = code[static_cast<std::size_t>(day - 1)];
    // The array counts from 0, so code[end] is the day after `end`; the test end < 360 has to come
    // first in the loop to stay inside it.
    int end = day;  // last day of the run, within the month
    while (end < 360 && end % 30 != 0 && code[static_cast<std::size_t>(end)] == c) ++end;
    const int length = end - day + 1;
    Rect(out, DayLeft(day), y, length * kDayWidth, kRowHeight, StateColour(c),
         "data-day=\"" + std::to_string(day) + "\" data-days=\"" + std::to_string(length) + "\"");
    day = end + 1;
  }
  out += "</g>\n";
}

struct MonthlyMeans {
  std::array<double, 12> precipitation{};
  std::array<double, 12> pet{};
  double annual = 0.0, summer = 0.0, winter = 0.0;
};

// Each year adds its share, value / n, so no second pass is needed. One value that is not finite
// makes that month's mean not finite, and the chart then leaves the month out. Without years the
// loop never runs and the means stay 0.
MonthlyMeans Means(const smr::StationResult& station) {
  MonthlyMeans means;
  const double n = static_cast<double>(station.years.size());
  for (const smr::YearResult& year : station.years) {
    for (std::size_t m = 0; m < 12; ++m) {
      means.precipitation[m] += year.record.precipitation[m] / n;
      means.pet[m] += year.pet[m] / n;
    }
    means.annual += year.meanAnnualSoilTemperature / n;
    means.summer += year.summerSoilTemperature / n;
    means.winter += year.winterSoilTemperature / n;
  }
  return means;
}

void HorizontalLine(std::string& out, double y, std::string_view style) {
  out += "<line x1=\"" + Number(GridLeft()) + "\" y1=\"" + Number(y) + "\" x2=\"" +
         Number(GridLeft() + kGridWidth) + "\" y2=\"" + Number(y) + "\" " + std::string(style) +
         "/>\n";
}

// The soil temperature curve on its own °C axis, under the months of the
// chart above it; returns the y of its month labels.
double SoilChart(std::string& out, const smr::StationResult& station, double fcd, double top) {
  const std::array<double, 12> soil = MonthlySoilTemperatures(station, fcd);
  // Starting from the opposite infinities lets the first finite month set both ends; if there is
  // none, RangeScale recognises the infinities.
  double low = std::numeric_limits<double>::infinity(), high = -low;
  for (const double v : soil) {
    if (!std::isfinite(v)) continue;
    low = std::min(low, v);
    high = std::max(high, v);
  }
  double bottom = 0.0, axisTop = 0.0, step = 0.0;
  RangeScale(low, high, bottom, axisTop, step);

  Text(out, 12, top, "start", 12, "Monthly mean soil temperature, °C", "font-weight=\"bold\"");
  // The legend on a line of its own: the definition is too long for the heading's.
  const double legendY = top + 18;
  out += "<line x1=\"" + Number(GridLeft()) + "\" y1=\"" + Number(legendY - 4) + "\" x2=\"" +
         Number(GridLeft() + 24) + "\" y2=\"" + Number(legendY - 4) + "\" stroke=\"" +
         std::string(kSoilColour) + "\" stroke-width=\"2\"/>\n";
  Text(out, GridLeft() + 30, legendY, "start", 11,
       "soil temperature: air temperature + FC, its swing around the summer–winter "
       "midpoint damped by FCD",
       "data-role=\"soil-curve-legend\"");

  const double plotTop = legendY + 14, plotBottom = plotTop + kSoilChartHeight;
  // SVG's y grows downwards, so a value is measured up from the bottom of the plot: the axis
  // bottom maps to plotBottom and its top to plotTop.
  const auto yOf = [&](double v) {
    return plotBottom - (v - bottom) / (axisTop - bottom) * kSoilChartHeight;
  };
  // The tick is a running sum, which may end slightly above the axis top; the extra half step
  // still admits the last line without letting another one in.
  for (double tick = bottom; tick <= axisTop + step / 2; tick += step) {
    const double shown = std::fabs(tick) < step / 2 ? 0.0 : tick;  // no "-0" from sums
    HorizontalLine(out, yOf(shown),
                   shown == 0.0 ? "stroke=\"#888\" stroke-width=\"1\""
                                : "stroke=\"#ccc\" stroke-width=\"0.5\"");
    Text(out, GridLeft() - 6, yOf(shown) + 4, "end", 10, Number(shown));
  }
  std::string points;
  for (int m = 0; m < 12; ++m) {
    const std::size_t i = static_cast<std::size_t>(m);
    // A month without a finite value gets no dot, and the curve runs straight from the month
    // before it to the one after.
    if (!std::isfinite(soil[i])) continue;
    const double cx = MonthLeft(m) + kMonthWidth / 2.0;
    if (!points.empty()) points += ' ';
    points += Number(cx) + "," + Number(yOf(soil[i]));
    out += "<circle cx=\"" + Number(cx) + "\" cy=\"" + Number(yOf(soil[i])) + "\" r=\"3\" fill=\"" +
           std::string(kSoilColour) + "\"><title>" + std::string(kMonthNames[i]) +
           ": soil temperature " + Decimal(soil[i], 1) + " °C</title></circle>\n";
  }
  // The curve goes in after the dots because its points are collected in the same loop; SVG paints
  // in document order, so the line lies over them.
  if (!points.empty())
    out += "<polyline points=\"" + points + "\" fill=\"none\" stroke=\"" +
           std::string(kSoilColour) + "\" stroke-width=\"2\" data-role=\"soil-curve\"/>\n";
  MonthLabels(out, plotBottom + 14);
  // The position of the month labels, from which MonthlyChart places the closing line of text.
  return plotBottom + 14;
}

// Returns the y below the chart and its texts.
double MonthlyChart(std::string& out, const smr::StationResult& station, double fcd, double top) {
  const MonthlyMeans means = Means(station);
  // Precipitation and evapotranspiration share one axis in mm, so the larger of the two sets its
  // top; values that are not finite are passed over.
  double maximum = 0.0;
  for (std::size_t m = 0; m < 12; ++m)
    for (const double v : {means.precipitation[m], means.pet[m]})
      if (std::isfinite(v)) maximum = std::max(maximum, v);
  double axisTop = 0.0, step = 0.0;
  AxisScale(maximum, axisTop, step);

  const std::size_t n = station.years.size();
  Text(out, 12, top, "start", 12,
       "Monthly means over " + std::to_string(n) + (n == 1 ? " year" : " years") + ", mm",
       "font-weight=\"bold\"");
  const double legendX = GridLeft() + 300;
  Rect(out, legendX, top - 10, 12, 12, kPrecipitationColour,
       "stroke=\"#555\" stroke-width=\"0.5\"");
  Text(out, legendX + 17, top, "start", 11, "precipitation");
  out += "<line x1=\"" + Number(legendX + 130) + "\" y1=\"" + Number(top - 4) + "\" x2=\"" +
         Number(legendX + 154) + "\" y2=\"" + Number(top - 4) + "\" stroke=\"" +
         std::string(kPetColour) + "\" stroke-width=\"2\"/>\n";
  out += "<circle cx=\"" + Number(legendX + 142) + "\" cy=\"" + Number(top - 4) +
         "\" r=\"3\" fill=\"" + std::string(kPetColour) + "\"/>\n";
  Text(out, legendX + 160, top, "start", 11, "potential evapotranspiration");

  const double plotTop = top + 16, plotBottom = plotTop + kChartHeight;
  // This axis starts at 0, unlike the soil chart's, so the height is simply the value's share of
  // the axis top, which AxisScale keeps above 0.
  const auto yOf = [&](double v) { return plotBottom - v / axisTop * kChartHeight; };
  for (double tick = 0.0; tick <= axisTop + step / 2; tick += step) {
    out += "<line x1=\"" + Number(GridLeft()) + "\" y1=\"" + Number(yOf(tick)) + "\" x2=\"" +
           Number(GridLeft() + kGridWidth) + "\" y2=\"" + Number(yOf(tick)) +
           "\" stroke=\"#ccc\" stroke-width=\"0.5\"/>\n";
    Text(out, GridLeft() - 6, yOf(tick) + 4, "end", 10, Number(tick));
  }
  std::string points;
  for (int m = 0; m < 12; ++m) {
    const std::size_t i = static_cast<std::size_t>(m);
    const double p = means.precipitation[i];
    const std::string month(kMonthNames[i]);
    if (std::isfinite(p)) {
      // SVG does not allow a negative height, so a mean below 0 draws a bar of no height; its
      // tooltip still gives the mean itself.
      const double h = std::max(0.0, p) / axisTop * kChartHeight;
      // The bar is 36 px wide and starts 12 px into the month's 60, which centres it under the
      // evapotranspiration dot.
      out += "<rect x=\"" + Number(MonthLeft(m) + 12) + "\" y=\"" + Number(plotBottom - h) +
             "\" width=\"36\" height=\"" + Number(h) + "\" fill=\"" +
             std::string(kPrecipitationColour) + "\"><title>" + month + ": precipitation " +
             Decimal(p, 1) + " mm</title></rect>\n";
    }
    const double e = means.pet[i];
    if (std::isfinite(e)) {
      const double cx = MonthLeft(m) + kMonthWidth / 2.0;
      if (!points.empty()) points += ' ';
      points += Number(cx) + "," + Number(yOf(e));
      out += "<circle cx=\"" + Number(cx) + "\" cy=\"" + Number(yOf(e)) + "\" r=\"3\" fill=\"" +
             std::string(kPetColour) + "\"><title>" + month + ": potential evapotranspiration " +
             Decimal(e, 1) + " mm</title></circle>\n";
    }
  }
  if (!points.empty())
    out += "<polyline points=\"" + points + "\" fill=\"none\" stroke=\"" + std::string(kPetColour) +
           "\" stroke-width=\"2\"/>\n";
  // Drawn after the bars so that the dark zero line covers their lower edges and the pale line of
  // the tick at 0.
  out += "<line x1=\"" + Number(GridLeft()) + "\" y1=\"" + Number(plotBottom) + "\" x2=\"" +
         Number(GridLeft() + kGridWidth) + "\" y2=\"" + Number(plotBottom) +
         "\" stroke=\"#333\" stroke-width=\"1\"/>\n";
  MonthLabels(out, plotBottom + 14);

  // The 44 px leave room for this chart's month labels, 14 px below the plot, before the next
  // heading.
  const double soilBottom = SoilChart(out, station, fcd, plotBottom + 44);
  const double textY = soilBottom + 40;
  Text(out, 12, textY, "start", 12,
       "Mean soil temperature over the years, °C: annual " + Decimal(means.annual, 1) +
           " · summer " + Decimal(means.summer, 1) + " · winter " + Decimal(means.winter, 1),
       "data-role=\"soil-temperatures\"");
  // The caller uses this as the end of the drawing, so anything added below the text must raise
  // it, or the document's height will cut it off.
  return textY + 16;
}

}  // namespace

// Takes the code as a plain number so that any stored value has a colour: those outside 1 to 3 get
// the white of no state. The views point to literals and stay valid for the whole run.
std::string_view StateColour(std::int16_t code) {
  switch (code) {
    case 1:
      return "#f2d48c";
    case 2:
      return "#4a9a8c";
    case 3:
      return "#08306b";
    default:
      return kNoStateColour;
  }
}

// Rebuilds a monthly soil curve from the few soil temperatures a year holds: each month's air
// temperature is moved to the soil's midpoint and its distance from the air's midpoint scaled,
// then the years are averaged. The mean of the three summer months thus comes out as the year's
// summer soil temperature, and likewise for winter, whenever the two seasons' air means differ.
// Without years the result is twelve zeros.
std::array<double, 12> MonthlySoilTemperatures(const smr::StationResult& station, double fcd) {
  std::array<double, 12> curve{};
  const double n = static_cast<double>(station.years.size());
  for (const smr::YearResult& year : station.years) {
    const std::array<float, 12>& air = year.record.temperature;
    // The first term is widened to double so that the whole sum is done in double, not float.
    const double jja = (static_cast<double>(air[5]) + air[6] + air[7]) / 3.0;
    // December is taken from the same calendar year as January and February, not from the year
    // before.
    const double djf = (static_cast<double>(air[0]) + air[1] + air[11]) / 3.0;
    const bool south = year.record.latitude.hemisphere == smr::Hemisphere::South;
    // The seasons swap in the south, so "summer" here means the station's own summer, to match the
    // year's summerSoilTemperature.
    const double summerAir = south ? djf : jja, winterAir = south ? jja : djf;
    const double summer = year.summerSoilTemperature, winter = year.winterSoilTemperature;
    // The model moves summer and winter by the same amount, so their
    // midpoint is the air's plus FC; the scale is FCD when summer is the
    // warmer season (2 - FCD when not: a hemisphere coded wrong).
    const double scale = summerAir != winterAir ? (summer - winter) / (summerAir - winterAir) : fcd;
    const double soilMid = (summer + winter) / 2.0, airMid = (summerAir + winterAir) / 2.0;
    // With air means of 20 in summer and 0 in winter and soil means of 19 and 7, the scale is 12 /
    // 20 = 0.6 and the midpoints are 13 and 10; a month at 22 in the air becomes 13 + 0.6 × 12 =
    // 20.2.
    for (std::size_t m = 0; m < 12; ++m) curve[m] += (soilMid + scale * (air[m] - airMid)) / n;
  }
  return curve;
}

// The body is drawn into its own string because the opening tag needs the total height, which is
// known only once everything has been placed. `fcd` matters only for years whose summer and winter
// air means are equal.
std::string StationSvg(const smr::StationResult& station, const StationFacts* facts, double fcd) {
  std::string title, body;
  Title(title, body, station, facts);
  double y = 70;
  if (station.years.empty()) {
    y += 10;
  } else {
    // The legend stands above the rows, so all days of all years are looked through before
    // anything is drawn, to learn whether it needs the entry for no state.
    bool unknownCodes = false;
    for (const smr::YearResult& year : station.years)
      for (const smr::McsState c : year.calendar)
        unknownCodes = unknownCodes || !KnownState(static_cast<std::int16_t>(c));
    Legend(body, y, unknownCodes);
    y += 24;
    constexpr std::string_view kHead = "font-weight=\"bold\" data-role=\"label-head\"";
    Text(body, kLabelsLeft, y, "start", static_cast<int>(kLabelSize), kYearHead, kHead);
    Text(body, Labels().moisture, y, "start", static_cast<int>(kLabelSize), kMoistureHead, kHead);
    Text(body, Labels().temperature, y, "start", static_cast<int>(kLabelSize), kTemperatureHead,
         kHead);
    // The month names share the line of the column heads, and the first row starts 6 px below it.
    MonthLabels(body, y);
    y += 6;
    for (const smr::YearResult& year : station.years) {
      YearRow(body, year, y);
      y += kRowPitch;
    }
    // Each year has moved y down by 14 px, so the chart's place, and with it the document's
    // height, grows with the number of years.
    y = MonthlyChart(body, station, fcd, y + 30);
  }
  const std::string height = Number(std::ceil(y));
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(Width()) +
         "\" height=\"" + height + "\" viewBox=\"0 0 " + std::to_string(Width()) + " " + height +
         "\" font-family=\"" + std::string(kFont) + "\" fill=\"#222\">\n";
  out += title;
  // The white background comes before the body because later elements are painted over earlier
  // ones.
  out += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  out += body;
  out += "</svg>\n";
  return out;
}

}  // namespace plots
