/*
 * Turns a grid of regime codes into a picture in two steps that share a MapLayout. LayoutMap does
 * the pixel arithmetic without cairo: map size first, then the ticks for that size, then the
 * margins their labels need, then legend and total size. The caller next supplies codes for
 * exactly that map size, and RenderMapPng paints them and draws title, frame, labels and legend at
 * the places laid down. Label widths are estimated in the first step and measured in the second,
 * so the margins rest on the estimate.
 */
#include "grid/png_map.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "grid/palette.h"

namespace grid {
namespace {

constexpr int kMargin = 16;
constexpr int kTitleHeight = 44;  // two lines
constexpr int kMaxMapWidth = 640;
constexpr int kMaxMapHeight = 480;
constexpr int kSwatch = 18;
constexpr int kLegendStep = 26;
// Swatch and gap take 26 of these pixels, which leaves 144 for a name; names are not cut to fit.
constexpr int kLegendWidth = 170;
constexpr double kTickFont = 11.0;
// A label's width in pixels, by characters: DejaVu Sans's digits and
// capitals at 11 px are about 7 px wide.
constexpr int kLabelCharWidth = 7;
constexpr int kLabelGap = 3;
// Missing cells on the map, apart from the white ground.
constexpr smr::Colour kMissingOnMap = {224, 224, 224};

// Serves both the map and the legend, so a swatch matches its cells; a code beyond the table gets
// the missing grey instead of reading past its end.
smr::Colour MapColour(std::uint8_t code) {
  return code == smr::kMissingCode || code >= kMoistureColours.size() ? kMissingOnMap
                                                                      : kMoistureColours[code];
}

void SetColour(cairo_t* cr, const smr::Colour& c) {
  cairo_set_source_rgb(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0);
}

// Cairo hands over the PNG in pieces, so each is appended to the string behind `closure`.
cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

int EstimatedWidth(const std::string& label) {
  int characters = 0;
  // UTF-8 continuation bytes are not counted: "10°W" is five bytes but four characters, so 28
  // pixels.
  for (const char c : label) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return characters * kLabelCharWidth;
}

// Measures in the font now set on `cr`, so face and size must be chosen before this or Fit is
// called.
double TextWidth(cairo_t* cr, const std::string& text) {
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text.c_str(), &extents);
  return extents.x_advance;
}

// The text, cut with an ellipsis where it is wider than `width` pixels.
std::string Fit(cairo_t* cr, std::string text, double width) {
  if (TextWidth(cr, text) <= width) return text;
  // Each pass ends on a whole UTF-8 character, so no split sequence reaches cairo. If nothing
  // fits, the ellipsis alone is returned.
  while (!text.empty()) {
    do {
      text.pop_back();
    } while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80);
    if (!text.empty()) text.pop_back();  // the lead byte or an ASCII character
    if (TextWidth(cr, text + "\u2026") <= width) break;
  }
  return text + "\u2026";
}

void ShowText(cairo_t* cr, double x, double y, const std::string& text) {
  cairo_move_to(cr, x, y);
  cairo_show_text(cr, text.c_str());
}

}  // namespace

MapLayout LayoutMap(int gridWidth, int gridHeight, const PresentCodes& present,
                    const MapDecoration& decoration) {
  MapLayout layout;
  // Both grid sides must be above 0. The smaller ratio wins: 4000 x 2000 gives min(0.16, 0.24), so
  // a map of 640 x 320.
  const double scale = std::min(static_cast<double>(kMaxMapWidth) / gridWidth,
                                static_cast<double>(kMaxMapHeight) / gridHeight);
  // A very long, thin grid would round to no pixels on its short side: 10000 x 1 scales to 0.064
  // of a row, raised to 1.
  layout.mapWidth = std::max(1, static_cast<int>(std::lround(gridWidth * scale)));
  layout.mapHeight = std::max(1, static_cast<int>(std::lround(gridHeight * scale)));
  layout.frame =
      FrameOf(decoration.coordinates, gridWidth, gridHeight, layout.mapWidth, layout.mapHeight);
  layout.title = decoration.title;
  layout.subtitle = decoration.subtitle;
  layout.titleY = kMargin + 15;
  layout.subtitleY = kMargin + 33;
  // Room on the left for the left labels and for half of the first bottom one.
  int left = 0;
  for (const Tick& t : layout.frame.y) left = std::max(left, EstimatedWidth(t.label));
  left += kTickLength + kLabelGap + 1;
  const int firstHalf =
      layout.frame.x.empty() ? 0 : EstimatedWidth(layout.frame.x.front().label) / 2;
  const int lastHalf = layout.frame.x.empty() ? 0 : EstimatedWidth(layout.frame.x.back().label) / 2;
  // With a widest left label of 28 pixels, `left` is 28 + 5 + 3 + 1 = 37 and the map starts at
  // column 53, unless half the first bottom label needs more.
  layout.mapX = kMargin + std::max(left, firstHalf);
  layout.mapY = kMargin + kTitleHeight;
  layout.xLabelY = layout.mapY + layout.mapHeight + 1 + kTickLength + 12;
  layout.captionY = layout.xLabelY + 16;
  const int legendX = layout.mapX + layout.mapWidth + std::max(kMargin, lastHalf + 8);
  int y = layout.mapY;
  for (std::size_t code = 1; code <= present.size(); ++code) {
    const std::size_t c = code % present.size();  // the missing code last
    if (!present[c]) continue;
    layout.legend.push_back({static_cast<std::uint8_t>(c), legendX, y, kSwatch});
    y += kLegendStep;
  }
  layout.width = legendX + kLegendWidth;
  // `y` is already one step below the last swatch, so a long legend under a flat map makes the
  // picture taller.
  layout.height = std::max(layout.captionY + 4, y) + kMargin;
  return layout;
}

// `codes` must hold at least mapWidth x mapHeight entries, since the size is not checked here.
bool RenderMapPng(const MapLayout& layout, const std::vector<std::uint8_t>& codes, std::string& png,
                  std::string& error) {
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, layout.width, layout.height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
  cairo_paint(cr);
  // Cairo requires a flush before its pixels are touched directly, and the mark_dirty call after
  // the loop before it draws again.
  cairo_surface_flush(surface);
  // The map, pixel by pixel: no smoothing between cells.
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int r = 0; r < layout.mapHeight; ++r) {
    for (int c = 0; c < layout.mapWidth; ++c) {
      const smr::Colour colour =
          MapColour(codes[static_cast<std::size_t>(r) * static_cast<std::size_t>(layout.mapWidth) +
                          static_cast<std::size_t>(c)]);
      // The stride is in bytes and may exceed the row's pixels, so the row is found on the byte
      // pointer before the cast to 32-bit pixels.
      auto* pixel = reinterpret_cast<std::uint32_t*>(
                        data + static_cast<std::ptrdiff_t>(layout.mapY + r) * stride) +
                    (layout.mapX + c);
      *pixel = (std::uint32_t{colour.red} << 16) | (std::uint32_t{colour.green} << 8) |
               std::uint32_t{colour.blue};
    }
  }
  cairo_surface_mark_dirty(surface);
  const double textWidth = layout.width - 2.0 * kMargin;
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, 15.0);
  cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
  ShowText(cr, kMargin, layout.titleY, Fit(cr, layout.title, textWidth));
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 12.0);
  ShowText(cr, kMargin, layout.subtitleY, Fit(cr, layout.subtitle, textWidth));

  // The frame and its ticks: crisp one-pixel lines on pixel centres.
  cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
  cairo_set_line_width(cr, 1.0);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  // For mapX 53 and mapWidth 640 the sides run at 52.5 and 693.5, filling columns 52 and 693 and
  // covering no map pixel.
  cairo_rectangle(cr, layout.mapX - 0.5, layout.mapY - 0.5, layout.mapWidth + 1.0,
                  layout.mapHeight + 1.0);
  cairo_stroke(cr);
  const double bottom = layout.mapY + layout.mapHeight + 1;
  for (const Tick& t : layout.frame.x) {
    const double x = TickColumn(layout, t) + 0.5;
    cairo_move_to(cr, x, bottom);
    cairo_line_to(cr, x, bottom + kTickLength);
  }
  const double leftEdge = layout.mapX - 1;
  for (const Tick& t : layout.frame.y) {
    const double y = TickRow(layout, t) + 0.5;
    cairo_move_to(cr, leftEdge - kTickLength, y);
    cairo_line_to(cr, leftEdge, y);
  }
  // One stroke draws the ticks of both axes, as each move_to started a separate line.
  cairo_stroke(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  // Set before the labels are measured; kLabelCharWidth assumes this size, so change the two
  // together.
  cairo_set_font_size(cr, kTickFont);
  for (const Tick& t : layout.frame.x) {
    const double width = TextWidth(cr, t.label);
    ShowText(cr, TickColumn(layout, t) + 0.5 - width / 2.0, layout.xLabelY, t.label);
  }
  for (const Tick& t : layout.frame.y) {
    const double width = TextWidth(cr, t.label);
    ShowText(cr, leftEdge - kTickLength - kLabelGap - width, TickRow(layout, t) + 4.5, t.label);
  }
  cairo_set_source_rgb(cr, 0.35, 0.35, 0.35);
  ShowText(cr, layout.mapX, layout.captionY,
           Fit(cr, layout.frame.caption, layout.width - kMargin - layout.mapX));

  cairo_set_font_size(cr, 13.0);
  for (const Swatch& s : layout.legend) {
    SetColour(cr, MapColour(s.code));
    cairo_rectangle(cr, s.x, s.y, s.size, s.size);
    // Keeps the path so that the stroke below outlines the same square.
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
    cairo_move_to(cr, s.x + s.size + 8, s.y + s.size - 4);
    const std::string name = s.code == smr::kMissingCode
                                 ? std::string("missing")
                                 : std::string(smr::MoistureCodeNames()[s.code]);
    cairo_show_text(cr, name.c_str());
  }
  cairo_destroy(cr);
  // AppendBytes only adds, so old contents would otherwise precede the PNG; after a failure the
  // string may hold part of a picture.
  png.clear();
  const cairo_status_t status = cairo_surface_write_to_png_stream(surface, AppendBytes, &png);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    error = cairo_status_to_string(status);
    return false;
  }
  return true;
}

}  // namespace grid
