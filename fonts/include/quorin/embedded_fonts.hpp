// The ten TrueType files compiled into the library: the game font in two variants of four faces
// each, and the single-face Enchanting and Illager alphabets. The bytes are read-only and live as
// long as the process.
#pragma once

#include <cstddef>

namespace quorin::embedded {

/// One embedded font file: its bytes and their length.
struct FontFile {
    const unsigned char* data;
    std::size_t size;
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

}  // namespace quorin::embedded
