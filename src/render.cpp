#include "render.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace quorin {

std::int32_t to_int(float v) noexcept {
    if (std::isnan(v)) return 0;
    if (v >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);  // truncates toward zero
}

std::optional<std::uint64_t> canvas_byte_count(std::uint32_t width, std::uint32_t height) noexcept {
    std::uint64_t pixels = std::uint64_t{width} * height;  // < 2^64
    if (pixels > std::numeric_limits<std::uint64_t>::max() / 4) return std::nullopt;
    return pixels * 4;
}

namespace {

// Exact integer quotients without division. ⌊n / 255⌋ for n ≤ 255 × 65,025 (the largest
// dividend of the blend): the reciprocal rounded up, 40 bits of fraction.
inline unsigned div255(std::uint64_t n) noexcept {
    constexpr std::uint64_t reciprocal = ((std::uint64_t{1} << 40) + 254) / 255;
    return static_cast<unsigned>((n * reciprocal) >> 40);
}

// ⌈2^32 / d⌉ for d = 1 … 255: ⌊n × it / 2^32⌋ is ⌊n / d⌋ for every n ≤ 130,050, the largest
// dividend of the final division (255 × 255 + 65,025). Checked exhaustively by a test.
struct Reciprocals {
    std::uint64_t of[256];
    constexpr Reciprocals() : of() {
        for (std::uint64_t d = 1; d < 256; ++d) of[d] = ((std::uint64_t{1} << 32) + d - 1) / d;
    }
};
constexpr Reciprocals reciprocals;

// One pixel of source-over with source alpha sa (1-254) over a destination with alpha da
// (1-255): the arithmetic of the division form, term by term.
inline void blend_over(std::uint8_t* pixel, const unsigned (&src_times_sa)[3], unsigned sa,
                       unsigned da) noexcept {
    const unsigned t = (255 - sa) * da;
    const unsigned oa = sa + div255(t);
    const std::uint64_t by_oa = reciprocals.of[oa];
    for (int k = 0; k < 3; ++k) {
        const std::uint64_t sum = src_times_sa[k] + div255(std::uint64_t{pixel[k]} * t);
        const auto c = static_cast<unsigned>((sum * by_oa) >> 32);
        pixel[k] = static_cast<std::uint8_t>(std::min(255u, c));
    }
    pixel[3] = static_cast<std::uint8_t>(oa);
}

// Blends `rgba` at `coverage` over `count` pixels from `p`. Two cases need no arithmetic,
// because the formula gives the source's bytes exactly: a transparent destination
// (t = 0, oa = sa, so each channel is src × sa ÷ sa) and full source alpha (t = 0, oa = 255).
[[gnu::always_inline]] inline void blend_run(std::uint8_t* p, std::uint32_t count, Rgba rgba,
                                             std::uint8_t coverage) noexcept {
    const unsigned sa = div255(unsigned{coverage} * rgba[3]);
    if (sa == 0) return;
    if (sa == 255) {
        const std::uint8_t pixel[4] = {rgba[0], rgba[1], rgba[2], 255};
        for (std::uint32_t k = 0; k < count; ++k) std::memcpy(p + 4 * k, pixel, 4);
        return;
    }
    const unsigned src_times_sa[3] = {rgba[0] * sa, rgba[1] * sa, rgba[2] * sa};
    for (std::uint32_t k = 0; k < count; ++k) {
        std::uint8_t* pixel = p + 4 * k;
        const unsigned da = pixel[3];
        if (da == 0) {
            pixel[0] = rgba[0];
            pixel[1] = rgba[1];
            pixel[2] = rgba[2];
            pixel[3] = static_cast<std::uint8_t>(sa);
        } else {
            blend_over(pixel, src_times_sa, sa, da);
        }
    }
}

}  // namespace

void blend_pixel(std::uint8_t* pixel, Rgba rgba, std::uint8_t coverage) noexcept {
    blend_run(pixel, 1, rgba, coverage);
}

namespace {

inline bool is_undrawn(char32_t ch) noexcept { return ch <= 0x20 || (ch >= 0x7F && ch <= 0x9F); }

// Canvas pixels addressed by (px, py), each tested against the width, height and length.
class Canvas {
public:
    Canvas(std::span<std::uint8_t> buffer, std::size_t width, std::size_t height) noexcept
        : buffer_(buffer), width_(width), height_(height) {}
    std::size_t width() const noexcept { return width_; }
    std::size_t height() const noexcept { return height_; }

    // The run of pixels from (x, y) with `length` pixels, cut to the canvas row and the
    // buffer; nullptr and count 0 when none is inside. Coordinates come from draw_clipped,
    // so they are already within the width and height.
    std::uint8_t* run(std::int32_t x, std::int32_t y, std::uint32_t& length) const noexcept {
        const std::uint64_t pixels = buffer_.size() / 4;
        const std::uint64_t at = std::uint64_t(y) * width_ + std::uint64_t(x);
        if (x < 0 || y < 0 || at >= pixels) {
            length = 0;
            return nullptr;
        }
        length = static_cast<std::uint32_t>(std::min<std::uint64_t>(length, pixels - at));
        return buffer_.data() + at * 4;
    }

private:
    std::span<std::uint8_t> buffer_;
    std::size_t width_;
    std::size_t height_;
};

class BlendSink final : public CoverageSink {
public:
    BlendSink(const Canvas& canvas, Rgba rgba) noexcept : canvas_(canvas), rgba_(rgba) {}
    void span(std::int32_t x, std::int32_t y, std::uint32_t length, std::uint8_t coverage) override {
        std::uint8_t* p = canvas_.run(x, y, length);
        blend_run(p, length, rgba_, coverage);
    }
    void row(std::int32_t y, std::int64_t column, const CoverageRun* runs, int count) override {
        for (int k = 0; k < count; ++k) {
            if (runs[k].coverage == 0) continue;
            std::uint32_t length = runs[k].length;
            std::uint8_t* p = canvas_.run(static_cast<std::int32_t>(column + runs[k].x), y, length);
            blend_run(p, length, rgba_, runs[k].coverage);
        }
    }

private:
    const Canvas& canvas_;
    Rgba rgba_;
};

class ReplaceSink final : public CoverageSink {
public:
    explicit ReplaceSink(const Canvas& canvas) noexcept : canvas_(canvas) {}
    void span(std::int32_t x, std::int32_t y, std::uint32_t length, std::uint8_t coverage) override {
        std::uint8_t* p = canvas_.run(x, y, length);
        for (std::uint32_t k = 0; k < length; ++k) {
            p[4 * k] = p[4 * k + 1] = p[4 * k + 2] = 255;
            p[4 * k + 3] = coverage;
        }
    }

private:
    const Canvas& canvas_;
};

}  // namespace

bool SoftwareRenderer::render_glyph(char32_t ch, Rgba rgba, std::uint8_t style, float x, float y,
                                    float size) {
    if (is_undrawn(ch)) return true;
    const Face& face = fonts_->font_for_style(static_cast<FontStyle>(style & 3));
    // A glyph that cannot reach the canvas is neither looked up nor loaded.
    if (!may_reach_canvas(face, size, x, y, width_, height_)) return true;
    const ScaledGlyph glyph(face, face.glyph_index(ch), size, scratch_);
    const std::int32_t x0 = to_int(x + static_cast<float>(glyph.xmin()));
    const std::int32_t y0 =
        to_int((y - static_cast<float>(glyph.height())) - static_cast<float>(glyph.ymin()));
    if (glyph.empty()) return true;
    const Canvas canvas(buffer_, width_, height_);
    BlendSink sink(canvas, rgba);
    draw_clipped(glyph, x0, y0, width_, height_, sink);
    return true;
}

LayoutResult TextRenderContext::layout_at(const Quorin& text, const LayoutOptions& options, float x,
                                          float y) const {
    return LayoutEngine(*fonts_).layout_at(text, options, x, y);
}

bool TextRenderContext::render(TextRenderer& renderer, const Quorin& text, const LayoutOptions& options,
                               float x, float y) const {
    const LayoutResult layout = layout_at(text, options, x, y);
    for (const PositionedGlyph& g : layout.glyphs) {
        const Rgb rgb = g.is_shadow ? g.color.shadow_rgb() : g.color.rgb();
        if (!renderer.render_glyph(g.ch, {rgb.r, rgb.g, rgb.b, 255}, g.style, g.x, g.y, g.size)) {
            return false;
        }
    }
    return true;
}

void draw_family_text(const FontSystem& fonts, std::string_view text, FontFamily family, float size,
                      std::span<std::uint8_t> buffer, std::size_t width, std::size_t height) {
    const float ascent = fonts.family_ascent(family, size);
    const float space_advance = 0.4f * size;
    const Canvas canvas(buffer, width, height);
    ReplaceSink sink(canvas);
    OutlineScratch scratch;
    float pen = 0.0f;
    const Face& face = fonts.font_for_family(family);  // parsed already by family_ascent
    for (std::size_t i = 0; i < text.size();) {
        const char32_t ch = utf8::next(text, i);
        if (ch < 0x20 || (ch >= 0x7F && ch <= 0x9F)) continue;
        const std::uint32_t index = face.glyph_index(ch);
        // A glyph that cannot reach the canvas only moves the pen.
        if (!may_reach_canvas(face, size, pen, ascent, width, height)) {
            pen = pen + (ch == U' ' ? space_advance : scaled_advance(face, index, size));
            continue;
        }
        const ScaledGlyph glyph(face, index, size, scratch);
        const std::int32_t x0 = to_int(static_cast<float>(glyph.xmin()) + pen);
        const std::int32_t y0 =
            to_int((ascent - static_cast<float>(glyph.ymin())) - static_cast<float>(glyph.height()));
        draw_clipped(glyph, x0, y0, width, height, sink);
        pen = pen + (ch == U' ' ? space_advance : glyph.advance_width());
    }
}

}  // namespace quorin
