/* Rasterize glyphs with FreeType, unhinted, and print their coverage for check_fonts.py.
 *
 *   ftdump FONT PPEM < codepoints
 *
 * For each code point (one decimal number per input line) prints one line:
 *   CODEPOINT GLYPH ADVANCE_26_6 LEFT TOP WIDTH ROWS HEX
 * where LEFT and TOP place the bitmap against the pen and the baseline (TOP upward, pixels) and
 * HEX holds WIDTH x ROWS coverage bytes, top row first.
 */
#include <ft2build.h>
#include FT_FREETYPE_H

#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: ftdump FONT PPEM < codepoints\n");
        return 2;
    }
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) || FT_New_Face(library, argv[1], 0, &face)) {
        fprintf(stderr, "ftdump: cannot open %s\n", argv[1]);
        return 1;
    }
    FT_Set_Pixel_Sizes(face, 0, (FT_UInt)atoi(argv[2]));
    unsigned long cp;
    while (scanf("%lu", &cp) == 1) {
        FT_UInt index = FT_Get_Char_Index(face, cp);
        if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) ||
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL)) {
            printf("%lu %u error\n", cp, index);
            continue;
        }
        FT_GlyphSlot slot = face->glyph;
        FT_Bitmap* bitmap = &slot->bitmap;
        printf("%lu %u %ld %d %d %u %u ", cp, index, (long)slot->advance.x, slot->bitmap_left,
               slot->bitmap_top, bitmap->width, bitmap->rows);
        for (unsigned y = 0; y < bitmap->rows; ++y)
            for (unsigned x = 0; x < bitmap->width; ++x)
                printf("%02x", bitmap->buffer[y * bitmap->pitch + x]);
        printf("\n");
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return 0;
}
