// The font system: the embedded fonts, parsed on first use, measured and rasterized.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "quorin/embedded_fonts.hpp"
#include "text.hpp"

// FreeType's handle types, declared here so that this header does not need FreeType's.
struct FT_FaceRec_;
struct FT_Vector_;

namespace quorin {

/// The three typefaces.
enum class FontFamily : std::uint8_t { Minecraft = 0, Enchanting = 1, Illager = 2 };

/// The face of the game font, an index into a set of four faces.
enum class FontStyle : std::uint8_t { Regular = 0, Bold = 1, Italic = 2, BoldItalic = 3 };

/// The face a span's style selects: bold + 2 × italic. The other flags never change it.
constexpr FontStyle font_style(const Style& s) noexcept {
    return static_cast<FontStyle>((s.bold ? 1 : 0) + (s.italic ? 2 : 0));
}

/// A font file that cannot be read: its tables fail our checks when a slot is filled (the slot
/// stays empty, so the next use parses again), or FreeType rejects it when the face is first
/// drawn (the next drawing tries again). It ends the operation that needed the font. The
/// message is, for example, `Failed to load font: "unknown file format"`.
class FontLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The font files a FontSystem reads. The bytes must outlive every FontSystem made from them.
struct FontSources {
    std::array<embedded::FontFile, 4> game;  // indexed by FontStyle
    embedded::FontFile enchanting;
    embedded::FontFile illager;
};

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

/// One parsed font file (face 0). Parsing reads, in place and with every bound checked, the
/// tables that measuring needs (head, hhea, maxp, hmtx and a Unicode cmap subtable), so that
/// measuring takes no lock and parsing does no work in proportion to the font's size. The
/// FreeType face that drawing needs is made on the face's first drawing, under the
/// process-wide FreeType lock.
class Face {
public:
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;
    ~Face();

    /// Units per em, positive.
    float units_per_em() const noexcept { return units_per_em_; }
    /// False when the font has no horizontal line metrics.
    bool has_line_metrics() const noexcept { return has_line_metrics_; }
    /// The horizontal ascent, in font units. Meaningful only with line metrics.
    float ascent() const noexcept { return ascent_; }
    std::uint32_t num_glyphs() const noexcept { return num_glyphs_; }

    /// The glyph the character map gives `ch`, or 0 (the missing-glyph shape).
    std::uint32_t glyph_index(char32_t ch) const noexcept;
    /// Advance width of a glyph in font units.
    std::uint16_t glyph_advance_units(std::uint32_t glyph) const noexcept;
    /// Advance width of `ch`'s glyph in font units.
    std::uint16_t char_advance_units(char32_t ch) const noexcept {
        return ch < latin1_advance_.size() ? latin1_advance_[ch] : glyph_advance_units(glyph_index(ch));
    }

    /// Parses face 0 of `file`; the bytes must outlive the face, and so must `what`, the
    /// font's name in errors (a literal). Throws FontLoadError with
    /// "Failed to load <what>: \"<text>\"", the text saying which check failed (or, for a
    /// character map that only FreeType reads, FreeType's error text).
    static std::unique_ptr<Face> parse(embedded::FontFile file, std::string_view what);

private:
    Face() = default;
    friend class ScaledGlyph;

    std::uint32_t cmap_lookup(char32_t ch) const noexcept;
    void fill_latin1_advances() noexcept;
    /// The FreeType face, made on the first call. Requires the FreeType lock held. Throws
    /// FontLoadError with FreeType's error text; the next call tries again.
    FT_FaceRec_* freetype_face() const;

    embedded::FontFile file_{};
    std::string_view what_;
    mutable FT_FaceRec_* ft_ = nullptr;  // guarded by the FreeType lock
    float units_per_em_ = 0.0f;
    float ascent_ = 0.0f;
    bool has_line_metrics_ = false;
    std::uint32_t num_glyphs_ = 0;
    // Horizontal metrics, read in place from the file: numberOfHMetrics records of 4 bytes.
    const unsigned char* hmtx_ = nullptr;
    std::uint32_t num_hmetrics_ = 0;
    // The Unicode character map subtable, read in place: format 4 (segCount segments) or 12
    // (that many groups). The arrays a lookup reads lie within the checked bounds.
    const unsigned char* cmap_ = nullptr;
    std::size_t cmap_size_ = 0;
    int cmap_format_ = 0;
    std::uint32_t cmap_count_ = 0;
    // For a map in another format: (code point, glyph) pairs sorted by code point, decoded
    // by FreeType at parse (never so for the embedded fonts).
    std::vector<std::pair<char32_t, std::uint32_t>> cmap_pairs_;
    std::array<std::uint16_t, 256> latin1_advance_{};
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
    ScaledGlyph(ScaledGlyph&&) noexcept;
    ScaledGlyph& operator=(ScaledGlyph&&) noexcept;
    ~ScaledGlyph();

    std::size_t width() const noexcept { return width_; }
    std::size_t height() const noexcept { return height_; }
    std::int32_t xmin() const noexcept { return xmin_; }
    std::int32_t ymin() const noexcept { return ymin_; }
    float advance_width() const noexcept { return advance_; }
    bool empty() const noexcept { return width_ == 0 || height_ == 0; }

    /// The whole bitmap; empty when it would exceed max_bitmap_pixels.
    GlyphBitmap to_bitmap() const;

private:
    friend struct ClippedDraw;
    const Face* face_;
    std::size_t width_ = 0;
    std::size_t height_ = 0;
    std::int32_t xmin_ = 0;
    std::int32_t ymin_ = 0;
    float advance_ = 0.0f;
    // Outline in 26.6 pixels relative to the bitmap's bottom-left corner.
    std::vector<FT_Vector_> points_;
    std::vector<unsigned char> tags_;
    std::vector<unsigned short> contours_;
    int outline_flags_ = 0;
};

/// Receives the coverage of a glyph drawn with draw_clipped: `length` pixels of canvas row
/// `y` from column `x` on, each with `coverage` (1-255). Rows come in any order, each pixel
/// at most once.
class CoverageSink {
public:
    virtual void span(std::int32_t x, std::int32_t y, std::uint32_t length, std::uint8_t coverage) = 0;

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

/// A once-only cell holding one parsed font: the first user parses while others wait; a
/// failed parse leaves it empty for the next user; afterwards it is read without locking.
class FontSlot {
public:
    /// The slot's font, parsing `file` first when empty. `parses` counts parse attempts.
    const Face& get(embedded::FontFile file, std::string_view what, std::atomic<int>& parses);
    bool filled() const noexcept { return face_.load(std::memory_order_acquire) != nullptr; }

private:
    std::mutex fill_;
    std::atomic<const Face*> face_{nullptr};
    std::unique_ptr<Face> owner_;
};

/// The Enchanting and Illager fonts.
struct FamilyFonts;
}  // namespace detail

/// The single entry point to the fonts: one variant of the game font (four faces, each parsed
/// on first use) and the Enchanting and Illager fonts (parsed once per process). Movable, not
/// copyable; a moved-from FontSystem may only be destroyed or assigned to.
///
/// Thread safety: every operation may be called from several threads at once. Measuring reads
/// immutable tables without locking; filling a slot takes the slot's lock; every FreeType call
/// (making a face's FreeType face on its first drawing, loading and drawing outlines, freeing
/// the face) takes the one process-wide FreeType lock, over the one FreeType library of the
/// process, which is made on the first drawing and kept until the process ends.
class FontSystem {
public:
    static FontSystem modern();
    static FontSystem legacy();
    /// A FontSystem over other font bytes, for tests. Unlike the embedded set, its Enchanting
    /// and Illager fonts live in slots of its own, not the process-wide ones.
    static FontSystem from_sources(bool legacy, const FontSources& sources);

    FontSystem(FontSystem&&) noexcept;
    FontSystem& operator=(FontSystem&&) noexcept;
    FontSystem(const FontSystem&) = delete;
    FontSystem& operator=(const FontSystem&) = delete;
    ~FontSystem();

    bool is_legacy() const noexcept;

    /// The face of this variant for `style`, parsed first if its slot is empty.
    const Face& font_for_style(FontStyle style) const;
    /// Minecraft: the Regular face; Enchanting, Illager: the process-wide font.
    const Face& font_for_family(FontFamily family) const;

    /// Advance of `ch` in face `style`: a space is 0.4 × size without consulting any font;
    /// otherwise font units × (size ÷ units per em). Control characters are not filtered.
    float measure_char(char32_t ch, FontStyle style, float size) const;
    /// measure_char in the font that font_for_family(family) gives.
    float measure_char_family(char32_t ch, FontFamily family, float size) const;
    /// Width of UTF-8 `text` in face `style`: each "§" and the code point after it left out,
    /// control characters (below U+0020, U+007F-U+009F) adding nothing. Allocates nothing.
    float measure_text_styled(std::string_view text, FontStyle style, float size) const;
    /// measure_text_styled in the Regular face.
    float measure_text(std::string_view text, float size) const;
    /// Width of `text` in the family's font, "§" measured like any character; control
    /// characters add nothing.
    float measure_text_family(std::string_view text, FontFamily family, float size) const;
    /// ((16 ÷ units per em) × ascent) × 0.0625, or 0.8 without line metrics.
    float ascent_ratio(FontStyle style) const;
    /// The baseline's distance below the top for render_family: (size ÷ units per em) ×
    /// ascent of the family's font, or 0.8 × size without line metrics.
    float family_ascent(FontFamily family, float size) const;

    /// The glyph of `ch` in face `style` (glyph 0 where unmapped), unhinted and antialiased.
    /// Sizes: 0, negative, NaN or infinite, or above max_draw_size give an empty bitmap
    /// (width, height, xmin, ymin 0) with the arithmetic advance (NaN, ±inf or negative as
    /// the product gives); so does a bitmap above max_bitmap_pixels. The outline is scaled
    /// exactly (not in 1/64-pixel steps of the size, and not clamped to 1 pixel below it).
    GlyphBitmap rasterize(char32_t ch, FontStyle style, float size) const;
    /// rasterize in the font that font_for_family(family) gives.
    GlyphBitmap rasterize_family(char32_t ch, FontFamily family, float size) const;
    /// The glyph of `ch` scaled, for draw_clipped.
    ScaledGlyph scale_glyph(char32_t ch, FontStyle style, float size) const;
    ScaledGlyph scale_glyph_family(char32_t ch, FontFamily family, float size) const;

    /// Parse attempts (failed ones included) of this value's own slots: its four game-font
    /// faces, and its Enchanting and Illager slots when made by from_sources.
    int parse_count() const noexcept;

private:
    struct State;
    explicit FontSystem(std::unique_ptr<State> state) noexcept;
    static FontSystem embedded_set(bool legacy);
    std::unique_ptr<State> state_;
};

/// Parse attempts of the process-wide Enchanting and Illager slots so far.
int shared_font_parse_count() noexcept;

}  // namespace quorin
