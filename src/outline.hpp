// How a glyph becomes coverage: outlines scaled exactly and drawn, whole or clipped to a
// canvas, with FreeType's gray rasterizer or, for outlines of only horizontal and vertical
// lines (the pixel designs), with an accumulator that gives the same coverage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "sfnt.hpp"

namespace quorin {

/// Largest size, in pixels per em, at which a glyph is drawn at all. Above it (and for sizes
/// that are not finite or not positive) a glyph has no pixels; its advance is still the
/// arithmetic one. 65,535 is also FreeType's own limit for a pixel size.
inline constexpr float max_draw_size = 65535.0f;

/// Largest bitmap `rasterize` allocates, in pixels (64 MiB of coverage). A glyph whose bitmap
/// would be larger gives an empty bitmap there; the clipped drawing of `draw_clipped`, which
/// allocates nothing per pixel, still draws its visible part.
inline constexpr std::uint64_t max_bitmap_pixels = std::uint64_t{1} << 26;

/// A rasterized glyph.
struct GlyphBitmap {
    std::size_t width = 0;               // columns, pixels
    std::size_t height = 0;              // rows, pixels
    std::int32_t xmin = 0;               // left column's offset from the pen, whole pixels
    std::int32_t ymin = 0;               // bottom row's offset from the baseline, whole pixels, up positive
    float advance_width = 0.0f;          // font units × (size ÷ units per em), pixels
    std::vector<std::uint8_t> coverage;  // width × height bytes, top row first, 0-255
};

/// A point of a scaled outline: 26.6 pixels, laid out as FreeType's FT_Vector.
struct ScaledPoint {
    long x;
    long y;
    ScaledPoint() noexcept {}  // left uninitialised, so that growing a buffer writes nothing
    ScaledPoint(long px, long py) noexcept : x(px), y(py) {}
};

/// One run of a row as the rasterizer reports it: `length` pixels from column `x` of the
/// run's row origin, each with `coverage` (which may be 0: no pixels). Laid out as FT_Span.
struct CoverageRun {
    short x;
    unsigned short length;
    unsigned char coverage;
};

/// Storage for the outlines of one drawing job, reused from glyph to glyph so that drawing a
/// glyph allocates nothing once the buffers have grown to the largest glyph.
struct OutlineScratch {
    UnitOutline units;                 // as read from the font
    std::vector<ScaledPoint> points;   // scaled, from the bitmap's bottom-left corner
    std::vector<ScaledPoint> shifted;  // a tile's copy of `points`
    // The accumulator's cells over the visible pixels: the signed height of the vertical
    // lines through each (1/256 pixel) and their area (doubled, 1/65,536 pixel).
    std::vector<std::int32_t> cover;
    std::vector<std::int32_t> area;
    std::vector<std::uint8_t> row;  // one row's coverage
};

/// A glyph scaled to a size, not yet drawn: the metrics of its bitmap and its outline in
/// 26.6 pixels. Drawn with `FontSystem::rasterize` (whole bitmap) or `draw_clipped`.
class ScaledGlyph {
public:
    /// Loads glyph `glyph` of `face` at `size` pixels per em. Sizes that are not finite, not
    /// positive or above max_draw_size give a glyph without pixels (width and height 0) and
    /// need no FreeType. Otherwise the face's FreeType face is made first if it has none,
    /// which throws FontLoadError when FreeType rejects the file.
    ScaledGlyph(const Face& face, std::uint32_t glyph, float size);
    /// The same, with the outline kept in `scratch`: the glyph is valid until `scratch` is
    /// used for another glyph.
    ScaledGlyph(const Face& face, std::uint32_t glyph, float size, OutlineScratch& scratch);
    ScaledGlyph(ScaledGlyph&&) noexcept;
    ScaledGlyph& operator=(ScaledGlyph&&) noexcept;
    ~ScaledGlyph();

    std::size_t width() const noexcept { return width_; }
    std::size_t height() const noexcept { return height_; }
    std::int32_t xmin() const noexcept { return xmin_; }
    std::int32_t ymin() const noexcept { return ymin_; }
    float advance_width() const noexcept { return advance_; }
    bool empty() const noexcept { return width_ == 0 || height_ == 0; }
    /// Only on-curve points, each line horizontal or vertical: drawn by the accumulator.
    bool rectilinear() const noexcept { return rectilinear_; }

    /// The whole bitmap; empty when it would exceed max_bitmap_pixels.
    GlyphBitmap to_bitmap() const;

private:
    friend struct ClippedDraw;
    void load(const Face& face, std::uint32_t glyph, float size);

    std::unique_ptr<OutlineScratch> own_;  // the first constructor's storage
    OutlineScratch* buffers_;              // own_, or the caller's scratch
    std::size_t width_ = 0;
    std::size_t height_ = 0;
    std::int32_t xmin_ = 0;
    std::int32_t ymin_ = 0;
    float advance_ = 0.0f;
    bool rectilinear_ = false;  // only on-curve points, each line horizontal or vertical
};

/// The advance a ScaledGlyph of `glyph` at `size` has, without loading it.
inline float scaled_advance(const Face& face, std::uint32_t glyph, float size) noexcept {
    return static_cast<float>(face.glyph_advance_units(glyph)) * (size / face.units_per_em());
}

/// False when no pixel of any glyph of `face` at `size`, its pen at `x` and its baseline at `y`
/// (pixels, as the renderers place bitmaps: truncating x + xmin and y - height - ymin), can fall
/// inside [0, canvas_width) × [0, canvas_height); decided from the font's box, before loading.
/// True whenever it cannot be sure (NaN, coordinates beyond 2^21 pixels).
bool may_reach_canvas(const Face& face, float size, float x, float y, std::uint64_t canvas_width,
                      std::uint64_t canvas_height) noexcept;

/// Receives the coverage of a glyph drawn with draw_clipped: `length` pixels of canvas row
/// `y` from column `x` on, each with `coverage` (1-255). Rows come in any order, each pixel
/// at most once.
class CoverageSink {
public:
    virtual void span(std::int32_t x, std::int32_t y, std::uint32_t length, std::uint8_t coverage) = 0;
    /// The `count` runs of canvas row `y`, run k starting at column `column + runs[k].x`.
    /// By default each run with coverage becomes one span; a sink may take the row at once.
    virtual void row(std::int32_t y, std::int64_t column, const CoverageRun* runs, int count) {
        for (int k = 0; k < count; ++k) {
            // The rasterizer can report runs of coverage 0; they are no pixels of the glyph.
            if (runs[k].coverage == 0) continue;
            span(static_cast<std::int32_t>(column + runs[k].x), y, runs[k].length, runs[k].coverage);
        }
    }
    /// Canvas row `y` from column `column` on: `count` pixels, pixel k with coverage
    /// `values[k]` (0: not a pixel of the glyph). By default each run of equal coverage
    /// becomes one span.
    virtual void coverage_row(std::int32_t y, std::int64_t column, const std::uint8_t* values,
                              std::uint32_t count);

protected:
    ~CoverageSink() = default;
};

/// Draws `glyph` with its bitmap's top-left pixel at canvas pixel (x0, y0), visiting only the
/// pixels inside [0, canvas_width) × [0, canvas_height) that lie in the signed 32-bit range.
/// Gives exactly the coverage the whole bitmap has at those pixels, and allocates nothing in
/// proportion to the glyph's size.
void draw_clipped(const ScaledGlyph& glyph, std::int32_t x0, std::int32_t y0, std::uint64_t canvas_width,
                  std::uint64_t canvas_height, CoverageSink& sink);

namespace detail {
/// draw_clipped with FreeType's clip box cut into tiles of at most `tile` pixels a side
/// (tests use small tiles; the public function uses 16,384).
void draw_clipped_tiled(const ScaledGlyph& glyph, std::int32_t x0, std::int32_t y0,
                        std::uint64_t canvas_width, std::uint64_t canvas_height, CoverageSink& sink,
                        std::int64_t tile);
/// draw_clipped always through FreeType's rasterizer, which the accumulator must equal.
void draw_clipped_with_freetype(const ScaledGlyph& glyph, std::int32_t x0, std::int32_t y0,
                                std::uint64_t canvas_width, std::uint64_t canvas_height, CoverageSink& sink);

}  // namespace detail

}  // namespace quorin
