// Layout: styled text to positioned glyphs (tokens, line breaking, alignment, shadows).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "color.hpp"
#include "system.hpp"
#include "text.hpp"

namespace quorin {

/// The shadow copy's offset on both axes is size × shadow_factor, the single-precision value
/// nearest to 1/12 (a product: size / 12 differs in the last bit for many sizes).
inline constexpr float shadow_factor = 0.083333336f;

/// Line alignment. A value other than Left and Center behaves as Right.
enum class TextAlign : std::uint8_t { Left = 0, Center = 1, Right = 2 };

/// The settings of one layout. Lengths in pixels; no defaults of its own.
struct LayoutOptions {
    std::optional<float> max_width;  // absent: lines break only at line feeds
    float size = 0.0f;               // pixels per em
    float line_spacing = 0.0f;       // added to size between baselines; may be negative
    bool shadow = false;             // emit a shadow copy before every glyph
    TextAlign align = TextAlign::Left;
};

/// One measured character waiting to be placed.
struct Glyph {
    char32_t ch;
    TextColor color;     // the span's color, or white
    float advance;       // FontSystem::measure_char(ch, style, size)
    std::uint8_t style;  // FontStyle value: bit 0 bold, bit 1 italic
};

/// The unit of line breaking: a word (glyphs `first` .. `first + count - 1` of the layout's
/// glyph list), a space (one glyph) or a line feed (no glyph).
struct Token {
    enum class Kind : std::uint8_t { Word, Space, Newline };
    Kind kind;
    std::uint32_t first = 0;
    std::uint32_t count = 0;
};

/// One glyph to draw. `x` is the pen position (left end of its advance), `y` the baseline.
struct PositionedGlyph {
    char32_t ch;
    TextColor color;
    float x;
    float y;
    float size;
    bool is_shadow;
    std::uint8_t style;
};

/// Glyphs in drawing order, the widest line's width and the total height
/// (line_spacing × (n − 1) + size × n for n lines).
struct LayoutResult {
    std::vector<PositionedGlyph> glyphs;
    float width = 0.0f;
    float height = 0.0f;
};

/// Receives a layout's glyphs one by one, in drawing order.
class GlyphVisitor {
public:
    virtual void glyph(const PositionedGlyph& g) = 0;
    /// Called once before the first glyph with how many glyphs will come.
    virtual void expect(std::size_t) {}

protected:
    ~GlyphVisitor() = default;
};

/// A layout's extent: the widest line's width and the total height, as in LayoutResult.
struct LayoutExtent {
    float width = 0.0f;
    float height = 0.0f;
};

/// Lays text out with a font system it borrows. Keeps no state between calls.
class LayoutEngine {
public:
    explicit LayoutEngine(const FontSystem& fonts) noexcept : fonts_(&fonts) {}

    /// `x` is the left edge of the block, `y` the top of the first line. Measures every
    /// character once and always reads ascent_ratio(Regular), so even an empty text loads
    /// the regular face. Never fails (but a font that cannot be parsed throws FontLoadError).
    LayoutResult layout_at(const Quorin& text, const LayoutOptions& options, float x, float y) const;
    /// The same layout with its glyphs handed to `visitor` instead of collected.
    LayoutExtent layout_each(const Quorin& text, const LayoutOptions& options, float x, float y,
                             GlyphVisitor& visitor) const;

private:
    const FontSystem* fonts_;
};

}  // namespace quorin
