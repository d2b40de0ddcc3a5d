#include "render.hpp"

#include <algorithm>
#include <cmath>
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

void blend_pixel(std::uint8_t* pixel, Rgba rgba, std::uint8_t coverage) noexcept {
    const unsigned sa = unsigned{coverage} * rgba[3] / 255;
    if (sa == 0) return;
    const unsigned da = pixel[3];
    const unsigned t = (255 - sa) * da;
    const unsigned oa = sa + t / 255;
    for (int k = 0; k < 3; ++k) {
        const unsigned c = (unsigned{rgba[k]} * sa + unsigned{pixel[k]} * t / 255) / oa;
        pixel[k] = static_cast<std::uint8_t>(std::min(255u, c));
    }
    pixel[3] = static_cast<std::uint8_t>(oa);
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
        for (std::uint32_t k = 0; k < length; ++k) blend_pixel(p + 4 * k, rgba_, coverage);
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
    const ScaledGlyph glyph = fonts_->scale_glyph(ch, static_cast<FontStyle>(style & 3), size);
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
    float pen = 0.0f;
    for (std::size_t i = 0; i < text.size();) {
        const char32_t ch = utf8::next(text, i);
        if (ch < 0x20 || (ch >= 0x7F && ch <= 0x9F)) continue;
        const ScaledGlyph glyph = fonts.scale_glyph_family(ch, family, size);
        const std::int32_t x0 = to_int(static_cast<float>(glyph.xmin()) + pen);
        const std::int32_t y0 =
            to_int((ascent - static_cast<float>(glyph.ymin())) - static_cast<float>(glyph.height()));
        draw_clipped(glyph, x0, y0, width, height, sink);
        pen = pen + (ch == U' ' ? space_advance : glyph.advance_width());
    }
}

}  // namespace quorin
