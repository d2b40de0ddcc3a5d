#include "quorin/embedded_fonts.hpp"

// Start and end labels of each file, defined by the generated embedded_fonts.S.
#define QUORIN_FONT(name)                                   \
    extern "C" const unsigned char quorin_font_##name[];     \
    extern "C" const unsigned char quorin_font_##name##_end[];

QUORIN_FONT(modern_regular)
QUORIN_FONT(modern_bold)
QUORIN_FONT(modern_italic)
QUORIN_FONT(modern_bold_italic)
QUORIN_FONT(legacy_regular)
QUORIN_FONT(legacy_bold)
QUORIN_FONT(legacy_italic)
QUORIN_FONT(legacy_bold_italic)
QUORIN_FONT(enchanting)
QUORIN_FONT(illager)

#undef QUORIN_FONT

namespace quorin::embedded {
namespace {

FontFile file(const unsigned char* begin, const unsigned char* end) {
    return {begin, static_cast<std::size_t>(end - begin)};
}

const FontFile* face_table(bool legacy) {
    static const FontFile modern[4] = {
        file(quorin_font_modern_regular, quorin_font_modern_regular_end),
        file(quorin_font_modern_bold, quorin_font_modern_bold_end),
        file(quorin_font_modern_italic, quorin_font_modern_italic_end),
        file(quorin_font_modern_bold_italic, quorin_font_modern_bold_italic_end),
    };
    static const FontFile old[4] = {
        file(quorin_font_legacy_regular, quorin_font_legacy_regular_end),
        file(quorin_font_legacy_bold, quorin_font_legacy_bold_end),
        file(quorin_font_legacy_italic, quorin_font_legacy_italic_end),
        file(quorin_font_legacy_bold_italic, quorin_font_legacy_bold_italic_end),
    };
    return legacy ? old : modern;
}

int clamp_style(int style) { return style >= 0 && style < 4 ? style : 0; }

}  // namespace

FontFile modern_face(int style) { return face_table(false)[clamp_style(style)]; }

FontFile legacy_face(int style) { return face_table(true)[clamp_style(style)]; }

FontFile enchanting() { return file(quorin_font_enchanting, quorin_font_enchanting_end); }

FontFile illager() { return file(quorin_font_illager, quorin_font_illager_end); }

}  // namespace quorin::embedded
