// What a font file says: its table directory, metrics, advances and character map, read
// in place from the embedded bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "quorin/embedded_fonts.hpp"

// FreeType's face handle, declared here so that this header does not need FreeType's.
struct FT_FaceRec_;

namespace quorin {

/// A font file that cannot be read: its tables fail our checks when a slot is filled (the slot
/// stays empty, so the next use parses again), or FreeType rejects it when the face is first
/// drawn (the next drawing tries again). It ends the operation that needed the font. The
/// message is, for example, `Failed to load font: "unknown file format"`.
class FontLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace detail {
/// The FontLoadError "Failed to load <what>: \"<text>\"".
FontLoadError load_error(std::string_view what, std::string_view text);
}  // namespace detail

/// One parsed font file (face 0). Parsing reads, in place and with every bound checked, the
/// tables that measuring needs (head, hhea, maxp, hmtx and a Unicode cmap subtable), so that
/// measuring takes no lock and parsing does no work in proportion to the font's size. The
/// FreeType face that drawing needs is made on the face's first drawing, under the
/// process-wide FreeType lock; the members that call FreeType (the destructor,
/// freetype_face and decode_other_charmap) are defined with the drawing, in outline.cpp.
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
    /// Fills cmap_pairs_ from FreeType's reading of a Unicode map in a format not read here.
    void decode_other_charmap();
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

}  // namespace quorin
