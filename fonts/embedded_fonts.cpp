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

namespace tables {
// Each file's tables as read at build time, defined by the generated face_tables.cpp, in the
// order of font_names in fonts/CMakeLists.txt.
extern const FaceTables all[10];
enum : int {
    modern_regular, modern_bold, modern_italic, modern_bold_italic,
    legacy_regular, legacy_bold, legacy_italic, legacy_bold_italic,
    enchanting, illager, count
};
}  // namespace tables

std::span<const FaceTables> all_face_tables() noexcept { return {tables::all, tables::count}; }

namespace {

// Where each file lies, as constants (the table needs no initialisation at run time).
struct Location {
    const unsigned char* begin;
    const unsigned char* end;
    int tables;
};

[[gnu::hot]] FontFile file(const Location& at) {
    return {at.begin, static_cast<std::size_t>(at.end - at.begin), &tables::all[at.tables]};
}

#define QUORIN_FONT(name) Location{quorin_font_##name, quorin_font_##name##_end, tables::name}

constexpr Location modern[4] = {QUORIN_FONT(modern_regular), QUORIN_FONT(modern_bold),
                                QUORIN_FONT(modern_italic), QUORIN_FONT(modern_bold_italic)};
constexpr Location old[4] = {QUORIN_FONT(legacy_regular), QUORIN_FONT(legacy_bold),
                             QUORIN_FONT(legacy_italic), QUORIN_FONT(legacy_bold_italic)};
constexpr Location enchanting_font = QUORIN_FONT(enchanting);
constexpr Location illager_font = QUORIN_FONT(illager);

#undef QUORIN_FONT

int clamp_style(int style) { return style >= 0 && style < 4 ? style : 0; }

}  // namespace

[[gnu::hot]] FontFile modern_face(int style) { return file(modern[clamp_style(style)]); }

FontFile legacy_face(int style) { return file(old[clamp_style(style)]); }

FontFile enchanting() { return file(enchanting_font); }

FontFile illager() { return file(illager_font); }

}  // namespace quorin::embedded
