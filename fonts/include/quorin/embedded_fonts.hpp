// The ten TrueType files compiled into the library: the game font in two variants of four faces
// each, and the single-face Enchanting and Illager alphabets. The bytes are read-only and live as
// long as the process.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace quorin::embedded {

/// What measuring needs from a font's tables, read from the bytes of each embedded font when
/// the library is built (fonts/face_tables.py), so that a face is ready without touching the
/// font's pages. Offsets count from the start of the file; the cmap subtable is the Unicode one
/// in format 12 or 4 that the parser would choose, `cmap_size` the bytes a lookup may read.
struct FaceTables {
    std::uint16_t units_per_em;
    std::int16_t ascent;
    std::uint32_t num_glyphs;
    std::uint32_t num_hmetrics;
    std::uint32_t hmtx_offset;
    std::uint32_t cmap_offset;
    std::uint32_t cmap_size;
    std::uint32_t cmap_format;
    std::uint32_t cmap_count;
    std::array<std::int16_t, 4> box;  // x min, y min, x max, y max
    std::uint32_t glyf_offset;
    std::uint32_t glyf_size;
    std::uint32_t loca_offset;
    std::uint32_t loca_count;
    bool loca_long;
    /// The advance, in font units, of each character from U+0000 to U+00FF.
    std::array<std::uint16_t, 256> latin1_advance;

    bool operator==(const FaceTables&) const = default;
};

/// One font file: its bytes and their length, and for an embedded font its tables as the
/// build read them (null for any other file).
struct FontFile {
    const unsigned char* data;
    std::size_t size;
    const FaceTables* tables = nullptr;
};

// style index: 0 regular, 1 bold, 2 italic, 3 bold italic

/// A face of the modern game font; a style outside 0..3 gives the regular face.
FontFile modern_face(int style);
/// A face of the legacy game font; a style outside 0..3 gives the regular face.
FontFile legacy_face(int style);
/// The Enchanting alphabet.
FontFile enchanting();
/// The Illager alphabet.
FontFile illager();

/// The build's tables of all ten fonts, which lie together.
std::span<const FaceTables> all_face_tables() noexcept;

}  // namespace quorin::embedded
