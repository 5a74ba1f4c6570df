#include "grid/png_map.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "grid/palette.h"

namespace grid {
namespace {

constexpr int kMargin = 16;
constexpr int kTitleHeight = 28;
constexpr int kMaxMapWidth = 640;
constexpr int kMaxMapHeight = 480;
constexpr int kSwatch = 18;
constexpr int kLegendStep = 26;
constexpr int kLegendWidth = 170;
// Missing cells on the map, apart from the white ground.
constexpr smr::Colour kMissingOnMap = {224, 224, 224};

smr::Colour MapColour(std::uint8_t code) {
  return code == smr::kMissingCode || code >= kMoistureColours.size() ? kMissingOnMap
                                                                      : kMoistureColours[code];
}

void SetColour(cairo_t* cr, const smr::Colour& c) {
  cairo_set_source_rgb(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0);
}

cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

MapLayout LayoutMap(int gridWidth, int gridHeight, const PresentCodes& present) {
  MapLayout layout;
  const double scale = std::min(static_cast<double>(kMaxMapWidth) / gridWidth,
                                static_cast<double>(kMaxMapHeight) / gridHeight);
  layout.mapWidth = std::max(1, static_cast<int>(std::lround(gridWidth * scale)));
  layout.mapHeight = std::max(1, static_cast<int>(std::lround(gridHeight * scale)));
  layout.mapX = kMargin;
  layout.mapY = kMargin + kTitleHeight;
  const int legendX = layout.mapX + layout.mapWidth + kMargin;
  int y = layout.mapY;
  for (std::size_t code = 1; code <= present.size(); ++code) {
    const std::size_t c = code % present.size();  // the missing code last
    if (!present[c]) continue;
    layout.legend.push_back({static_cast<std::uint8_t>(c), legendX, y, kSwatch});
    y += kLegendStep;
  }
  layout.width = legendX + kLegendWidth;
  layout.height = std::max(layout.mapY + layout.mapHeight, y) + kMargin;
  return layout;
}

bool RenderMapPng(const MapLayout& layout, const std::vector<std::uint8_t>& codes, std::string& png,
                  std::string& error) {
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, layout.width, layout.height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
  cairo_paint(cr);
  cairo_surface_flush(surface);
  // The map, pixel by pixel: no smoothing between cells.
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int r = 0; r < layout.mapHeight; ++r) {
    for (int c = 0; c < layout.mapWidth; ++c) {
      const smr::Colour colour =
          MapColour(codes[static_cast<std::size_t>(r) * static_cast<std::size_t>(layout.mapWidth) +
                          static_cast<std::size_t>(c)]);
      auto* pixel = reinterpret_cast<std::uint32_t*>(
                        data + static_cast<std::ptrdiff_t>(layout.mapY + r) * stride) +
                    (layout.mapX + c);
      *pixel = (std::uint32_t{colour.red} << 16) | (std::uint32_t{colour.green} << 8) |
               std::uint32_t{colour.blue};
    }
  }
  cairo_surface_mark_dirty(surface);
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, 15.0);
  cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
  cairo_move_to(cr, kMargin, kMargin + 16);
  cairo_show_text(cr, "Station soil moisture regime");
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 13.0);
  for (const Swatch& s : layout.legend) {
    SetColour(cr, MapColour(s.code));
    cairo_rectangle(cr, s.x, s.y, s.size, s.size);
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
