// The renderer: blending, positions, clipped drawing, the render context, render_family's loop.
#include "render.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include <zlib.h>

namespace quorin {
namespace {

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// The function-local static is built on the first call and lives until the program ends, so the
// tests share one font system and may keep references into it between calls.
const FontSystem& fonts() {
    static const FontSystem f = FontSystem::modern();
    return f;
}

using Pixel = std::array<std::uint8_t, 4>;

// Each row gives a pixel, a source color, a coverage and the pixel expected after one blend. In
// the last row, coverage 51 of opaque red over opaque green gives source alpha 51 and weight 204 ×
// 255 = 52020 for the old pixel. Alpha is then 51 + 204 = 255, red 255 × 51 / 255 = 51 and green
// 52020 / 255 = 204.
TEST(Blend, SinglePixels) {
    struct Case {
        Pixel before;
        Rgba rgba;
        std::uint8_t coverage;
        Pixel after;
    } cases[] = {
        {{0, 0, 0, 0}, {255, 255, 255, 255}, 255, {255, 255, 255, 255}},
        {{255, 255, 255, 255}, {255, 255, 255, 255}, 255, {255, 255, 255, 255}},
        {{0, 0, 0, 0}, {255, 255, 255, 255}, 128, {255, 255, 255, 128}},
        // 128 over 128: alpha 128 + 127 × 128 / 255 = 191; (255 × 128 + 16256) / 191 = 256 → 255.
        {{255, 255, 255, 128}, {255, 255, 255, 255}, 128, {255, 255, 255, 191}},
        {{12, 200, 7, 90}, {0, 0, 170, 255}, 255, {0, 0, 170, 255}},
        {{255, 255, 255, 255}, {0, 0, 170, 255}, 255, {0, 0, 170, 255}},
        {{0, 0, 0, 0}, {63, 63, 63, 255}, 255, {63, 63, 63, 255}},
        {{10, 20, 30, 40}, {255, 0, 0, 1}, 254, {10, 20, 30, 40}},  // cov × a < 255: no change
        {{10, 20, 30, 40}, {255, 0, 0, 255}, 0, {10, 20, 30, 40}},
        {{0, 255, 0, 255}, {255, 0, 0, 255}, 51, {51, 204, 0, 255}},
    };
    for (const auto& c : cases) {
        Pixel p = c.before;
        blend_pixel(p.data(), c.rgba, c.coverage);
        EXPECT_EQ(p, c.after) << int(c.coverage);
    }
}

// The blend without division against the formula with divisions, for every coverage, every
// destination alpha and channel value, and several source colors and alphas.
TEST(Blend, EqualsTheDivisionFormulaEverywhere) {
    auto reference = [](Pixel p, Rgba rgba, unsigned coverage) {
        const unsigned sa = coverage * rgba[3] / 255;
        // Past this return sa is at least 1, so oa is too and the division by it below is always
        // defined.
        if (sa == 0) return p;
        const unsigned da = p[3];
        const unsigned t = (255 - sa) * da;
        const unsigned oa = sa + t / 255;
        // The minimum is needed because oa has t / 255 rounded down while the channel sum is
        // divided only once afterwards, so a quotient can come out as 256.
        for (int k = 0; k < 3; ++k) p[k] = std::uint8_t(std::min(255u, (rgba[k] * sa + p[k] * t / 255) / oa));
        p[3] = std::uint8_t(oa);
        return p;
    };
    const Rgba sources[] = {{255, 255, 255, 255}, {0, 0, 170, 255}, {63, 21, 250, 255}, {200, 100, 1, 128},
                            {255, 0, 7, 1}};
    for (const Rgba& rgba : sources) {
        for (unsigned coverage = 0; coverage < 256; ++coverage) {
            for (unsigned da = 0; da < 256; ++da) {
                // Opaque sources are tried against all 256 channel values, the two others against
                // every fifth value (52 of them), to keep the run short.
                for (unsigned dst = 0; dst < 256; dst += (rgba[3] == 255 ? 1 : 5)) {
                    // One loop variable feeds the three channels different values: dst = 100 gives
                    // 100, 155 and 50.
                    const Pixel before = {std::uint8_t(dst), std::uint8_t(255 - dst), std::uint8_t(dst / 2),
                                          std::uint8_t(da)};
                    Pixel p = before;
                    blend_pixel(p.data(), rgba, std::uint8_t(coverage));
                    // A fatal assertion stops at the first mismatch; a non-fatal one could report
                    // millions of them.
                    ASSERT_EQ(p, reference(before, rgba, coverage)) << coverage << " " << da << " " << dst;
                }
            }
        }
    }
}

// The conversion cuts toward zero, turns NaN into 0 and saturates outside the 32-bit range, where
// a plain cast would be undefined. 2147483520 is the largest float below 2^31, so it must come
// through unchanged.
TEST(Render, ToInt) {
    struct Case {
        float v;
        std::int32_t want;
    } cases[] = {
        {-0.7f, 0}, {2.9f, 2}, {-2.9f, -2}, {nan, 0}, {inf, INT32_MAX}, {-inf, INT32_MIN},
        {1e10f, INT32_MAX}, {-1e10f, INT32_MIN}, {2147483520.0f, 2147483520}, {-2147483648.0f, INT32_MIN},
    };
    for (const auto& c : cases) EXPECT_EQ(to_int(c.v), c.want) << c.v;
}

// The count is width × height × 4 in 64 bits. 2^31 × 2^30 × 4 = 2^63 still fits, while 2^31 × 2^31
// × 4 = 2^64 is one too many and gives no value.
TEST(Render, CanvasByteCount) {
    EXPECT_EQ(canvas_byte_count(0, 7), 0u);
    EXPECT_EQ(canvas_byte_count(3, 2), 24u);
    EXPECT_EQ(canvas_byte_count(1u << 31, 1u << 30), std::uint64_t{1} << 63);
    EXPECT_EQ(canvas_byte_count(1u << 31, 1u << 31), std::nullopt);
    EXPECT_EQ(canvas_byte_count(UINT32_MAX, UINT32_MAX), std::nullopt);
}

// The per-pixel rule over a whole bitmap: the reference the clipped drawing must equal.
void reference_draw(std::vector<std::uint8_t>& canvas, std::size_t width, std::size_t height,
                    char32_t ch, Rgba rgba, FontStyle style, float x, float y, float size) {
    const GlyphBitmap b = fonts().rasterize(ch, style, size);
    const std::int32_t x0 = to_int(x + static_cast<float>(b.xmin));
    // The top row is the baseline less the bitmap's height and its ymin. With y = 10.2, a height
    // of 9 and ymin 0 it is to_int(1.2) = 1. The subtractions run in float and in this order,
    // since another order could round to a different row.
    const std::int32_t y0 = to_int((y - static_cast<float>(b.height)) - static_cast<float>(b.ymin));
    for (std::size_t j = 0; j < b.height; ++j) {
        for (std::size_t i = 0; i < b.width; ++i) {
            // The sums are taken in 64 bits because to_int may return a value at the very end of
            // the 32-bit range, where adding i or j would overflow.
            const std::int64_t px = x0 + std::int64_t(i), py = y0 + std::int64_t(j);
            if (px < 0 || py < 0 || px >= std::int64_t(width) || py >= std::int64_t(height)) continue;
            const std::uint64_t o = (std::uint64_t(py) * width + std::uint64_t(px)) * 4;
            // A pixel is drawn only if all four of its bytes lie in the buffer, which may be
            // shorter than the width and height call for.
            if (o + 3 >= canvas.size()) continue;
            const std::uint8_t cov = b.coverage[j * b.width + i];
            if (cov != 0) blend_pixel(canvas.data() + o, rgba, cov);
        }
    }
}

// The canvas sides differ and are odd numbers, so a mix-up of width and height would show in the
// result.
TEST(Render, ClippedEqualsWholeBitmap) {
    const std::size_t W = 23, H = 19;
    const float sizes[] = {12.0f, 17.3f, 31.7f, 9.25f};
    const char32_t chars[] = {U'A', U'g', U'@', 0xE9, 0x4E00, 0xE000};
    // Pen positions that cut glyphs by every edge, and none.
    const float positions[][2] = {{-3.6f, 10.2f}, {16.4f, 12.0f}, {4.0f, 3.3f},   {5.5f, 24.9f},
                                  {-7.0f, 2.0f},  {18.0f, 30.0f}, {2.25f, 15.5f}, {-40.f, 10.f}};
    for (float size : sizes) {
        for (char32_t ch : chars) {
            for (const auto& p : positions) {
                for (FontStyle style : {FontStyle::Regular, FontStyle::BoldItalic}) {
                    // Both canvases start with every byte at 40, alpha included, so the blend has
                    // to combine with a translucent background and a stray write to an untouched
                    // pixel shows up.
                    std::vector<std::uint8_t> want(W * H * 4, 40), got(W * H * 4, 40);
                    reference_draw(want, W, H, ch, {200, 100, 50, 255}, style, p[0], p[1], size);
                    SoftwareRenderer r(fonts(), got, W, H);
                    ASSERT_TRUE(r.render_glyph(ch, {200, 100, 50, 255}, std::uint8_t(style), p[0], p[1], size));
                    EXPECT_EQ(got, want) << size << " " << unsigned(ch) << " at " << p[0] << "," << p[1];
                }
            }
        }
    }
}

// A sink that records visited coverage on a plain grid.
struct GridSink final : CoverageSink {
    // A cell holds -1 until it is visited, which keeps a visit with coverage 0 apart from no visit
    // at all when two grids are compared.
    std::size_t width, height;
    std::vector<int> cells;
    GridSink(std::size_t w, std::size_t h) : width(w), height(h), cells(w * h, -1) {}
    // The bounds are checked before any cell is touched, because a failed ASSERT leaves this
    // function and so prevents a write outside the grid. It leaves only this function: the drawing
    // code that called it carries on.
    void span(std::int32_t x, std::int32_t y, std::uint32_t length, std::uint8_t coverage) override {
        ASSERT_GE(x, 0);
        ASSERT_GE(y, 0);
        // Widening the length to 64 bits keeps the sum from overflowing for a large x or length.
        ASSERT_LE(x + std::int64_t(length), std::int64_t(width));
        ASSERT_LT(y, std::int64_t(height));
        for (std::uint32_t k = 0; k < length; ++k) {
            // Cells are stored row by row: a span at x = 2, y = 1 of length 3 on a grid 10 wide
            // fills cells 12, 13 and 14. Each must still be -1, so overlapping spans or tiles fail
            // here even when their coverage agrees.
            EXPECT_EQ(cells[y * width + x + k], -1) << "visited twice";
            cells[y * width + x + k] = coverage;
        }
    }
};

TEST(Render, TilesDrawTheSameCoverage) {
    for (float size : {40.0f, 63.3f}) {
        const ScaledGlyph g = fonts().scale_glyph(U'@', FontStyle::Italic, size);
        const auto W = g.width() + 6, H = g.height() + 4;
        // The three offsets cut the glyph's box differently. At x0 = -5, y is 7 and the box loses
        // 5 columns on the left and 3 rows at the bottom; at 3, y is -1 and it loses only its top
        // row; at 9, y is -7 and it loses 3 columns on the right and 7 rows at the top.
        for (std::int32_t x0 : {-5, 3, 9}) {
            GridSink whole(W, H), tiled(W, H);
            draw_clipped(g, x0, 2 - x0, W, H, whole);
            detail::draw_clipped_tiled(g, x0, 2 - x0, W, H, tiled, 7);
            EXPECT_EQ(whole.cells, tiled.cells) << size << " " << x0;
        }
    }
}

// The accumulator that draws horizontal-and-vertical outlines must give FreeType's coverage
// exactly: every glyph of the upright faces and the two other families, at sizes that put
// edges at many fractions of a pixel, whole and cut by each canvas edge.
TEST(Render, AccumulatorEqualsFreeType) {
    // The legacy font system is a named local because the face pointers below refer into it and
    // must not outlive it.
    const FontSystem legacy = FontSystem::legacy();
    const Face* faces[] = {&fonts().font_for_style(FontStyle::Regular), &fonts().font_for_style(FontStyle::Bold),
                           &legacy.font_for_style(FontStyle::Regular), &legacy.font_for_style(FontStyle::Bold),
                           &fonts().font_for_family(FontFamily::Enchanting),
                           &fonts().font_for_family(FontFamily::Illager)};
    const float sizes[] = {1.0f, 5.3f, 8.0f, 9.75f, 16.0f, 21.37f, 33.1f, 100.0f};
    // One scratch object serves the whole loop; each scaled glyph is destroyed before the next is
    // built with it.
    OutlineScratch scratch;
    std::size_t compared = 0, checked = 0;
    for (const Face* face : faces) {
        for (std::size_t s = 0; s < std::size(sizes); ++s) {
            // Half the glyphs at 16 px, a different sample at each other size.
            const std::uint32_t step = sizes[s] == 16.0f ? 2 : 23;
            // Starting at s % step shifts the sample with the size: the first size takes glyphs 0,
            // 23, 46 and so on, the second 1, 24, 47.
            for (std::uint32_t index = s % step; index < face->num_glyphs(); index += step) {
                const ScaledGlyph g(*face, index, sizes[s], scratch);
                ++checked;
                if (g.empty()) continue;
                // Without this check a glyph with slanted or curved edges could pass through the
                // loop without exercising the accumulator.
                ASSERT_TRUE(g.rectilinear()) << index;
                const auto W = g.width() + 2, H = g.height() + 2;
                // Whole, then cut on the left and top, then on the right and bottom.
                const std::int32_t offsets[][2] = {
                    {1, 1},
                    {-static_cast<std::int32_t>(g.width() / 3) - 1, -static_cast<std::int32_t>(g.height() / 2)},
                    {static_cast<std::int32_t>(g.width() / 2) + 2, static_cast<std::int32_t>(g.height() / 3) + 2}};
                // For a glyph of 9 × 12 the canvas is 11 × 14 and the offsets are (1, 1), (-4, -6)
                // and (6, 6): whole with a one-pixel border, then cut at the left and top, then at
                // the right and bottom. A 1 × 1 glyph at the second offset lies wholly outside,
                // and both grids must stay unvisited.
                for (const auto& at : offsets) {
                    GridSink ours(W, H), freetype(W, H);
                    draw_clipped(g, at[0], at[1], W, H, ours);
                    detail::draw_clipped_with_freetype(g, at[0], at[1], W, H, freetype);
                    ASSERT_EQ(ours.cells, freetype.cells) << "glyph " << index << " at " << sizes[s] << " px";
                }
                ++compared;
            }
        }
    }
    // Empty glyphs are skipped above, so this makes sure that more than half of the sample was
    // really compared.
    EXPECT_GT(compared, checked / 2);
}

TEST(Render, SkippedCharactersAndShortCanvases) {
    std::vector<std::uint8_t> canvas(16 * 16 * 4, 0);
    SoftwareRenderer r(fonts(), canvas, 16, 16);
    // A character with nothing to draw must still report success, because a false result makes the
    // render context fail the whole text.
    for (char32_t ch : {U' ', U'\t', U'\n', char32_t(0x85), char32_t(0x7F), char32_t(0)}) {
        EXPECT_TRUE(r.render_glyph(ch, {255, 255, 255, 255}, 0, 2, 12, 12));
    }
    EXPECT_EQ(canvas, std::vector<std::uint8_t>(16 * 16 * 4, 0));

    // A buffer shorter than width × height × 4 stops at its end; width 0 draws nothing.
    std::vector<std::uint8_t> full(8 * 8 * 4, 0), cut(8 * 8 * 4 - 13, 0), none;
    SoftwareRenderer(fonts(), full, 8, 8).render_glyph(0xE000, {9, 9, 9, 255}, 0, 0, 7.5f, 12);
    // The cut buffer has 243 bytes: 60 whole pixels and three bytes of the next one.
    SoftwareRenderer(fonts(), cut, 8, 8).render_glyph(0xE000, {9, 9, 9, 255}, 0, 0, 7.5f, 12);
    EXPECT_EQ(cut, std::vector<std::uint8_t>(full.begin(), full.begin() + cut.size()));
    // Rules out a match between two blank canvases in the comparison above.
    EXPECT_NE(cut, std::vector<std::uint8_t>(cut.size(), 0));
    EXPECT_TRUE(SoftwareRenderer(fonts(), none, 0, 8).render_glyph(U'A', {9, 9, 9, 255}, 0, 0, 7, 12));
    std::vector<std::uint8_t> wide(8 * 4, 0);
    // Here the buffer has room for a row but the height is 0, so the limit must come from the
    // dimensions and not only from the buffer's length.
    EXPECT_TRUE(SoftwareRenderer(fonts(), wide, 8, 0).render_glyph(U'A', {9, 9, 9, 255}, 0, 0, 7, 12));
    EXPECT_EQ(wide, std::vector<std::uint8_t>(8 * 4, 0));
}

TEST(Render, OddSizesAndPositionsAreQuickAndBounded) {
    const float sizes[] = {0.0f, -1.0f, nan, inf, -inf, 1e30f, 3e38f};
    for (float size : sizes) {
        std::vector<std::uint8_t> canvas(32 * 32 * 4, 0);
        const auto start = std::chrono::steady_clock::now();
        // A size that cannot be drawn counts as success with no ink. The time limit catches work
        // that grows with the size and not with the canvas.
        EXPECT_TRUE(SoftwareRenderer(fonts(), canvas, 32, 32).render_glyph(U'A', {255, 255, 255, 255}, 0, 0, 32, size));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
        EXPECT_EQ(canvas, std::vector<std::uint8_t>(32 * 32 * 4, 0)) << size;
    }
    // A glyph far larger than the canvas: only the visible part is rasterized. At 60,000
    // pixels per em each design pixel of "A" is 5,000 pixels, and the canvas sees the inside
    // of its bottom-left one.
    std::vector<std::uint8_t> canvas(64 * 64 * 4, 0);
    const auto start = std::chrono::steady_clock::now();
    SoftwareRenderer(fonts(), canvas, 64, 64).render_glyph(U'A', {255, 255, 255, 255}, 0, 0.0f, 64.0f, 60000.0f);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_EQ(canvas, std::vector<std::uint8_t>(64 * 64 * 4, 255));
    // Positions beyond the 32-bit range saturate and land outside.
    for (float x : {nan, inf, -inf, 1e30f, -1e30f}) {
        std::vector<std::uint8_t> c(16 * 16 * 4, 0);
        // The baseline is 1e30 for every x, so the top row saturates far below the canvas. That
        // matters for the NaN x, which to_int turns into column 0, a column on the canvas.
        SoftwareRenderer(fonts(), c, 16, 16).render_glyph(U'A', {255, 255, 255, 255}, 0, x, 1e30f, 12);
        EXPECT_EQ(c, std::vector<std::uint8_t>(16 * 16 * 4, 0));
    }
}

// Records glyphs and fails on the third.
struct FailingRenderer final : TextRenderer {
    // Holds only the accepted characters. The refused one is not added, so the count stays at 2
    // and any further call is refused as well.
    std::vector<char32_t> drawn;
    bool render_glyph(char32_t ch, Rgba, std::uint8_t, float, float, float) override {
        if (drawn.size() == 2) return false;
        drawn.push_back(ch);
        return true;
    }
};

TEST(RenderContext, StopsAtTheFirstFailure) {
    FailingRenderer r;
    // The renderer's refusal has to come back as the result of the whole render call.
    EXPECT_FALSE(TextRenderContext(fonts()).render(r, Quorin::parse("abcdef"), LayoutOptions{std::nullopt, 12, 0, false, TextAlign::Left}, 0, 0));
    EXPECT_EQ(r.drawn, (std::vector<char32_t>{U'a', U'b'}));
}

TEST(RenderContext, WhiteTextWithShadow) {
    // "!" at 12 pixels is one column; its shadow lies one pixel right and one below.
    const std::size_t W = 4, H = 12;
    std::vector<std::uint8_t> canvas(W * H * 4, 0);
    SoftwareRenderer r(fonts(), canvas, W, H);
    const LayoutOptions o{std::nullopt, 12.0f, -1.0f, true, TextAlign::Left};
    EXPECT_TRUE(TextRenderContext(fonts()).render(r, Quorin::parse("!"), o, 0, 0));
    auto at = [&](std::size_t x, std::size_t y) {
        const auto* p = &canvas[(y * W + x) * 4];
        return Pixel{p[0], p[1], p[2], p[3]};
    };
    // Baseline 9: rows 2-6 and 8 inked in column 0; the shadow in column 1, rows 3-7 and 9.
    EXPECT_EQ(at(0, 2), (Pixel{255, 255, 255, 255}));
    EXPECT_EQ(at(1, 3), (Pixel{63, 63, 63, 255}));
    EXPECT_EQ(at(1, 9), (Pixel{63, 63, 63, 255}));
    EXPECT_EQ(at(0, 8), (Pixel{255, 255, 255, 255}));
    // The glyph is one column wide and its shadow starts a row lower, so this pixel belongs to
    // neither. The next two checks cover the gap above the dot and the column right of the shadow.
    EXPECT_EQ(at(1, 2), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(at(0, 7), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(at(2, 5), (Pixel{0, 0, 0, 0}));
}

TEST(FamilyText, OneLineInWhite) {
    const std::size_t W = 40, H = 12;
    auto draw = [&](const char* text, FontFamily family) {
        std::vector<std::uint8_t> canvas(W * H * 4, 0);
        draw_family_text(fonts(), text, family, 12.0f, canvas, W, H);
        return canvas;
    };
    // Line feeds and controls are skipped: "a\nb" draws as "ab".
    EXPECT_EQ(draw("a\nb\t", FontFamily::Minecraft), draw("ab", FontFamily::Minecraft));
    // "§c" is drawn as two characters, white with alpha = coverage.
    const auto sc = draw("\u00a7c", FontFamily::Minecraft);
    // If the pair were read as a color code, only the "c" would be drawn and the two canvases
    // would be equal.
    EXPECT_NE(sc, draw("c", FontFamily::Minecraft));
    for (std::size_t i = 0; i < sc.size(); i += 4) {
        if (sc[i + 3] != 0) {
            // The bitwise AND of the three channels is 255 only when each of them is 255.
            EXPECT_EQ(sc[i] & sc[i + 1] & sc[i + 2], 255);
        }
    }
    EXPECT_NE(draw("Abc", FontFamily::Illager), draw("Abc", FontFamily::Minecraft));
    EXPECT_NE(draw("Abc", FontFamily::Enchanting), draw("Abc", FontFamily::Illager));
}

TEST(FamilyText, CoverageReplacesThePixels) {
    // At 18 pixels the top row of "!" is half covered. Its bitmap (11 rows, top at 10.5)
    // starts at row to_int(13.5 - 11) = 2 below a baseline of 13.5.
    const std::size_t W = 1, H = 14;
    std::vector<std::uint8_t> canvas;
    // Opaque red lets replacing be told from blending: white at coverage 128 blended over it would
    // give 255, 128, 128 with alpha 255.
    for (std::size_t i = 0; i < W * H; ++i) canvas.insert(canvas.end(), {255, 0, 0, 255});
    draw_family_text(fonts(), "!", FontFamily::Minecraft, 18.0f, canvas, W, H);
    auto at = [&](std::size_t y) { return Pixel{canvas[y * 4], canvas[y * 4 + 1], canvas[y * 4 + 2], canvas[y * 4 + 3]}; };
    // The row above the bitmap keeps its red, so only pixels the glyph covers are replaced.
    EXPECT_EQ(at(1), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(at(2), (Pixel{255, 255, 255, 128}));  // replaced, even with lower alpha
    EXPECT_EQ(at(3), (Pixel{255, 255, 255, 255}));
}

}  // namespace
}  // namespace quorin

namespace quorin {
namespace {

TEST(Png, FaultsBeforeReadingAnyPixel) {
    // The empty span holds no pixels whatever dimensions are claimed, so each fault has to be
    // found from the width and height alone. PNG limits both to 2^31 - 1, which makes 0x80000000
    // the first value that is too large.
    const std::span<const std::uint8_t> none;
    struct Case {
        std::uint32_t width, height;
        PngFault fault;
    } cases[] = {
        {0, 0, PngFault::EmptyCanvas},        {0, 5, PngFault::EmptyCanvas},
        {5, 0, PngFault::EmptyCanvas},        {0x80000000u, 1, PngFault::TooLarge},
        {1, 0x80000000u, PngFault::TooLarge}, {0xFFFFFFFFu, 0xFFFFFFFFu, PngFault::TooLarge},
    };
    for (const Case& c : cases) {
        auto png = encode_png(none, c.width, c.height);
        // The fatal check comes first because std::get throws when the variant holds the encoded
        // bytes instead.
        ASSERT_TRUE(std::holds_alternative<PngFault>(png)) << c.width << "x" << c.height;
        EXPECT_EQ(std::get<PngFault>(png), c.fault);
    }
    EXPECT_EQ(describe(PngFault::EmptyCanvas), "cannot encode an empty canvas");
}

// The unfiltered rows come back from the IDAT data, across several staging buffers.
TEST(Png, RowsRoundTripThroughTheIdatStream) {
    const std::uint32_t width = 97, height = 301;
    std::vector<std::uint8_t> rgba(std::size_t{width} * height * 4);
    // The byte pattern repeats only after 2^21 steps, far more than the 116,788 bytes here, so
    // rows that are shifted or swapped do not pass as equal.
    for (std::size_t k = 0; k < rgba.size(); ++k)
        rgba[k] = static_cast<std::uint8_t>((k * 2654435761u) >> 13);
    auto png = std::get<std::vector<std::uint8_t>>(encode_png(rgba, width, height));
    // The least a PNG takes besides its image data: an 8-byte signature, a 25-byte IHDR chunk and
    // a 12-byte IEND chunk.
    ASSERT_GT(png.size(), 8u + 25u + 12u);
    std::vector<std::uint8_t> idat;
    // Walks the chunks after the signature. Each has a 4-byte length, a 4-byte type, the data and
    // a 4-byte checksum, so the next one starts 12 + length further on: IHDR, with 13 bytes of
    // data, leads from 8 to 33.
    for (std::size_t at = 8; at < png.size();) {
        // The length is big-endian. Its first byte is widened before the shift, since shifting a
        // byte of 128 or more by 24 would not fit in an int.
        const std::size_t length =
            (std::size_t{png[at]} << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3];
        const std::string kind(png.begin() + at + 4, png.begin() + at + 8);
        // The IDAT chunks together carry one zlib stream that may be split anywhere, so their data
        // must be joined in order before it can be unpacked.
        if (kind == "IDAT") idat.insert(idat.end(), png.begin() + at + 8, png.begin() + at + 8 + length);
        at += 12 + length;
    }
    // Each row is one filter byte followed by 388 pixel bytes, so 301 rows take 117,089 bytes.
    std::vector<std::uint8_t> raw(std::size_t{height} * (width * 4 + 1));
    // Goes in as the capacity of the output buffer and comes back as the number of bytes written,
    // which the next check compares with the exact size.
    uLongf raw_size = raw.size();
    ASSERT_EQ(uncompress(raw.data(), &raw_size, idat.data(), idat.size()), Z_OK);
    ASSERT_EQ(raw_size, raw.size());
    for (std::size_t y = 0; y < height; ++y) {
        // Filter type 0 means that the row's bytes are stored unchanged, which the direct
        // comparison below relies on.
        ASSERT_EQ(raw[y * (width * 4 + 1)], 0);
        // Row 2, for example, begins at byte 776 of the source and at byte 779 of the unpacked
        // data, after three filter bytes.
        ASSERT_TRUE(std::equal(rgba.begin() + y * width * 4, rgba.begin() + (y + 1) * width * 4,
                               raw.begin() + y * (width * 4 + 1) + 1));
    }
}

}  // namespace
}  // namespace quorin

namespace quorin {
namespace {

// The true answer, the slow way: draw into a canvas far larger than the text and find the
// last column and row with any alpha; take the larger of that and the rounded-up line box.
CanvasSize drawn_size(const Quorin& text, const LayoutOptions& options) {
    constexpr std::size_t width = 2048, height = 512;
    std::vector<std::uint8_t> canvas(width * height * 4);
    SoftwareRenderer renderer(fonts(), canvas, width, height);
    const TextRenderContext context(fonts());
    context.render(renderer, text, options, 0.0f, 0.0f);
    std::uint32_t ink_w = 0, ink_h = 0;
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            // Alpha alone marks ink: the canvas starts fully transparent, so any nonzero alpha was
            // drawn.
            if (canvas[(y * width + x) * 4 + 3] == 0) continue;
            // The size is a count and not an index: ink in column 9 needs a width of 10.
            ink_w = std::max<std::uint32_t>(ink_w, static_cast<std::uint32_t>(x + 1));
            ink_h = std::max<std::uint32_t>(ink_h, static_cast<std::uint32_t>(y + 1));
        }
    }
    // Ink within 64 pixels of the edge could mean that more was cut off, which would make the
    // answer too small. The check is non-fatal because a fatal one cannot be used in a function
    // that returns a value.
    EXPECT_LT(ink_w, width - 64) << "the probe canvas is too small";
    EXPECT_LT(ink_h, height - 64) << "the probe canvas is too small";
    const LayoutResult layout = context.layout_at(text, options, 0.0f, 0.0f);
    const float shadow = options.shadow ? options.size * shadow_factor : 0.0f;
    // The order of the arguments matters: std::max returns its first argument when the comparison
    // is false, so a NaN width becomes 0 here, as does a negative one. With the arguments swapped,
    // the NaN would reach the integer cast.
    const auto line_w = static_cast<std::uint32_t>(std::max(0.0f, std::ceil(layout.width + shadow)));
    const auto line_h = static_cast<std::uint32_t>(std::max(0.0f, std::ceil(layout.height + shadow)));
    return {std::max(ink_w, line_w), std::max(ink_h, line_h)};
}

TEST(LayoutSize, EqualsTheDrawnInkAndLineBoxes) {
    // Italic digits at 33.3 and italic "~" at 7.3 have a last column without coverage, so
    // their boxes reach one column past their ink.
    const char* texts[] = {
        "",
        "   ",
        "Hello, World",
        "§lBold text§r and plain",
        "§oitalic overhang f",
        "§l§oWWW§r\n§o0123",
        "§o0",
        "§l§o~",
        "x §o0",
        "§6§lQuorin Survival §r§7- §aonline\n§bPvP arena §7| §o§dnew spawn §r§eand §c§lfree kits",
        "gjpqy\n\n§oQ_",
        "\u2591\u3042\u30AB \U0001F525 \U0010FFFF",
        "ab cd ef gh ij kl mn op qr st uv wx yz",
    };
    const float sizes[] = {7.3f, 12.0f, 24.0f, 33.3f};
    for (const char* legacy : texts) {
        const Quorin text = Quorin::parse(legacy);
        for (float size : sizes) {
            // The variants cover plain and shadowed text, wrapping at 4 and 6.5 times the size,
            // and the three alignments. In the last one the spacing of -0.6 × size leaves
            // baselines only 0.4 × size apart, so lines overlap.
            const LayoutOptions variants[] = {
                {std::nullopt, size, -1.0f, false, TextAlign::Left},
                {std::nullopt, size, -1.0f, true, TextAlign::Left},
                {size * 4.0f, size, 3.0f, true, TextAlign::Right},
                {size * 6.5f, size, 0.0f, false, TextAlign::Center},
                {std::nullopt, size, -0.6f * size, true, TextAlign::Center},
            };
            for (const LayoutOptions& options : variants) {
                const CanvasSize got = layout_size(fonts(), text, options);
                const CanvasSize want = drawn_size(text, options);
                EXPECT_EQ(got.width, want.width) << legacy << " at " << size << " shadow " << options.shadow;
                EXPECT_EQ(got.height, want.height)
                    << legacy << " at " << size << " shadow " << options.shadow;
            }
        }
    }
}

TEST(LayoutSize, OddOptions) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    // The largest 32-bit value stands for a dimension that does not fit, including an infinite
    // one.
    constexpr std::uint32_t most = 0xFFFFFFFFu;
    const Quorin text = Quorin::parse("§cHi\nthere");
    // The infinite spacing in the last case affects only the height; the width is still this
    // line's, rounded up.
    const float there = fonts().measure_text("there", 12.0f);  // the widest line
    struct Case {
        LayoutOptions options;
        CanvasSize expected;
    } cases[] = {
        {{std::nullopt, 0.0f, -1.0f, true, TextAlign::Left}, {0, 0}},  // height -1
        {{std::nullopt, -12.0f, 0.0f, true, TextAlign::Right}, {0, 0}},
        {{std::nullopt, nan, 0.0f, true, TextAlign::Left}, {0, 0}},
        {{std::nullopt, 1e30f, 0.0f, false, TextAlign::Left}, {most, most}},  // too big to draw
        {{std::nullopt, 12.0f, inf, false, TextAlign::Left},
         {static_cast<std::uint32_t>(std::ceil(there)), most}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(layout_size(fonts(), text, c.options), c.expected) << c.options.size;
    // A NaN spacing makes the height NaN (no line box) and the second baseline NaN.
    const LayoutOptions nan_spacing{std::nullopt, 12.0f, nan, true, TextAlign::Center};
    // The expected size comes from the slow drawing because no line box gives the height. The
    // first line has an ordinary baseline, and to_int turns the NaN top row of the second into 0,
    // so its ink falls at the top of the canvas and counts too.
    EXPECT_EQ(layout_size(fonts(), text, nan_spacing), drawn_size(text, nan_spacing));
}

}  // namespace
}  // namespace quorin
