// The layout engine: tokens, line breaking, alignment, shadows, heights.
#include "layout.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace quorin {
namespace {

const FontSystem& fonts() {
    static const FontSystem f = FontSystem::modern();
    return f;
}
float w(const char* s) { return fonts().measure_text(s, 12.0f); }

LayoutOptions opts(std::optional<float> max_width = std::nullopt, float line_spacing = 0.0f,
                   TextAlign align = TextAlign::Left, bool shadow = false, float size = 12.0f) {
    return LayoutOptions{max_width, size, line_spacing, shadow, align};
}

// The text of each line, read back from the drawn (non-shadow) glyphs' baselines.
std::vector<std::string> lines_of(const LayoutResult& r, const LayoutOptions& o, float y = 0.0f) {
    const float first = y + 0.75f * o.size;
    const float advance = o.size + o.line_spacing;
    const auto n = static_cast<std::size_t>(std::lround((r.height + o.line_spacing) / advance));
    std::vector<std::string> lines(n);
    for (const auto& g : r.glyphs) {
        if (g.is_shadow) continue;
        auto i = static_cast<std::size_t>(std::lround((g.y - first) / advance));
        utf8::append(lines.at(i), g.ch);
    }
    return lines;
}

struct BreakCase {
    const char* text;
    LayoutOptions options;
    std::vector<std::string> lines;
    float width;
};

TEST(Layout, LineBreaking) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float hello_space = w("hello "), hello = w("hello"), world = w("world");
    ASSERT_LT(world, hello_space);  // so that a width between them fits "world" alone
    const BreakCase cases[] = {
        {"", opts(), {""}, 0.0f},
        {"a\n", opts(), {"a", ""}, w("a")},
        {"\n\n", opts(), {"", "", ""}, 0.0f},
        {"\t\r\u0080", opts(), {""}, 0.0f},
        {"a\tb", opts(), {"ab"}, w("ab")},  // a dropped control does not end the word
        {"hello world and more words", opts(), {"hello world and more words"}, w("hello world and more words")},
        {"hello world and more words", opts(nan), {"hello world and more words"}, w("hello world and more words")},
        // Trailing space kept and counted, word moved whole.
        {"hello world", opts(hello_space + 1.0f), {"hello ", "world"}, std::max(hello_space, world)},
        // The space that forces the break is dropped.
        {"hello world", opts((hello_space + world) / 2), {"hello", "world"}, std::max(hello, world)},
        {"ab cd", opts(0.0f), {"a", "b", "c", "d"}, w("a")},
        // A word wider than the line is broken between characters, lines as full as possible.
        {"aaaaaaa", opts(3 * w("a")), {"aaa", "aaa", "a"}, 3 * w("a")},
        // A no-break space joins words.
        {"ab\u00a0cd", opts(w("ab\u00a0cd") - 0.5f), {"ab\u00a0c", "d"}, w("ab\u00a0c")},
        // A space at the start of a line is kept even when alone wider than the line.
        {" a", opts(1.0f), {" ", "a"}, w("a")},
        // Exactly fitting is not overflowing.
        {"aa aa", opts(w("aa aa")), {"aa aa"}, w("aa aa")},
        {"x\n\nyy", opts(), {"x", "", "yy"}, w("yy")},
        {"\u00a7cab", opts(), {"\u00a7cab"}, fonts().measure_text_family("\u00a7cab", FontFamily::Minecraft, 12.0f)},
    };
    for (const auto& c : cases) {
        const Quorin text({Span{c.text, std::nullopt, {}}});
        const LayoutResult got = LayoutEngine(fonts()).layout_at(text, c.options, 0.0f, 0.0f);
        EXPECT_EQ(lines_of(got, c.options), c.lines) << c.text;
        EXPECT_EQ(got.width, c.width) << c.text;
        const auto n = static_cast<float>(c.lines.size());
        EXPECT_EQ(got.height, c.options.line_spacing * (n - 1) + 12.0f * n) << c.text;
    }
}

TEST(Layout, EmptyTextHasOneLine) {
    for (const Quorin& text : {Quorin(), Quorin({Span{"", std::nullopt, {}}, Span{}})}) {
        const LayoutResult r = LayoutEngine(fonts()).layout_at(text, opts(), 5.0f, 7.0f);
        EXPECT_TRUE(r.glyphs.empty());
        EXPECT_EQ(r.width, 0.0f);
        EXPECT_EQ(r.height, 12.0f);
    }
}

TEST(Layout, PositionsAndHeights) {
    const Quorin text = Quorin::parse("ab\ncd\ne");
    // line_spacing -1 with 3 lines at 16: 46.
    const LayoutOptions o = opts(std::nullopt, -1.0f, TextAlign::Left, false, 16.0f);
    const LayoutResult r = LayoutEngine(fonts()).layout_at(text, o, 3.5f, 10.0f);
    EXPECT_EQ(r.height, 46.0f);
    ASSERT_EQ(r.glyphs.size(), 5u);
    const float a = fonts().measure_char(U'a', FontStyle::Regular, 16.0f);
    EXPECT_EQ(r.glyphs[0].x, 3.5f);
    EXPECT_EQ(r.glyphs[0].y, 10.0f + 0.75f * 16.0f);
    EXPECT_EQ(r.glyphs[1].x, 3.5f + a);
    EXPECT_EQ(r.glyphs[2].y, 10.0f + 12.0f + 15.0f);
    EXPECT_EQ(r.glyphs[4].y, 10.0f + 12.0f + 15.0f + 15.0f);
    EXPECT_EQ(r.glyphs[4].size, 16.0f);
}

TEST(Layout, AlignmentAgainstTheWidestLine) {
    // Lines of 5 and 8 "a": 30 and 48 pixels at 12.
    const Quorin text = Quorin::parse("aaaaa\naaaaaaaa");
    ASSERT_EQ(w("aaaaa"), 30.0f);
    struct Case {
        TextAlign align;
        float first, second;
    } cases[] = {
        {TextAlign::Left, 2, 2},
        {TextAlign::Center, 11, 2},
        {TextAlign::Right, 20, 2},
        {static_cast<TextAlign>(7), 20, 2},  // any other value aligns right
    };
    for (const auto& c : cases) {
        // max_width plays no part in the alignment.
        const LayoutResult r =
            LayoutEngine(fonts()).layout_at(text, opts(500.0f, 0.0f, c.align), 2.0f, 0.0f);
        EXPECT_EQ(r.width, 48.0f);
        EXPECT_EQ(r.glyphs[0].x, c.first) << int(c.align);
        EXPECT_EQ(r.glyphs[5].x, c.second) << int(c.align);
    }
}

TEST(Layout, ShadowCopiesComeFirst) {
    const Quorin text = Quorin::parse("\u00a7ca b");
    for (float size : {12.0f, 5.0f, 7.0f, 10.0f}) {
        const LayoutOptions o = opts(std::nullopt, 0.0f, TextAlign::Left, true, size);
        const LayoutResult r = LayoutEngine(fonts()).layout_at(text, o, 1.0f, 2.0f);
        ASSERT_EQ(r.glyphs.size(), 6u);  // the space has a shadow copy too
        const float offset = size * 0.083333336f;
        for (std::size_t i = 0; i < 6; i += 2) {
            const auto& shadow = r.glyphs[i];
            const auto& glyph = r.glyphs[i + 1];
            EXPECT_TRUE(shadow.is_shadow);
            EXPECT_FALSE(glyph.is_shadow);
            EXPECT_EQ(shadow.ch, glyph.ch);
            EXPECT_EQ(shadow.color, TextColor(NamedColor::Red));
            EXPECT_EQ(shadow.x, offset + glyph.x);
            EXPECT_EQ(shadow.y, offset + glyph.y);
        }
    }
    EXPECT_EQ(12.0f * 0.083333336f, 1.0f);
}

TEST(Layout, SpansKeepTheirColorsAndFaces) {
    const Quorin text({
        Span{"xx ", std::nullopt, {}},
        Span{"ab", TextColor(NamedColor::Red), {.underlined = true, .obfuscated = true}},
        Span{"cd", TextColor(Rgb{1, 2, 3}), {.bold = true, .italic = true}},
    });
    // "abcd" is one word: it moves to the next line whole.
    const float fits_xx = w("xx ") + 1.0f;
    const LayoutResult r = LayoutEngine(fonts()).layout_at(text, opts(fits_xx + 20.0f), 0.0f, 0.0f);
    ASSERT_EQ(r.glyphs.size(), 7u);
    EXPECT_EQ(r.glyphs[0].color, TextColor(NamedColor::White));
    EXPECT_EQ(r.glyphs[3].color, TextColor(NamedColor::Red));
    EXPECT_EQ(r.glyphs[3].style, 0);
    EXPECT_EQ(r.glyphs[5].color, TextColor(Rgb{1, 2, 3}));
    EXPECT_EQ(r.glyphs[5].style, 3);
    EXPECT_EQ(r.glyphs[3].x, 0.0f);
    EXPECT_GT(r.glyphs[3].y, r.glyphs[0].y);
    EXPECT_EQ(r.glyphs[5].x, w("ab"));
    // An underlined or obfuscated span lays out exactly like a plain one.
    const LayoutResult plain = LayoutEngine(fonts()).layout_at(Quorin::parse("ab"), opts(), 0, 0);
    const LayoutResult marked = LayoutEngine(fonts()).layout_at(
        Quorin({Span{"ab", std::nullopt, {.underlined = true, .strikethrough = true, .obfuscated = true}}}),
        opts(), 0, 0);
    ASSERT_EQ(plain.glyphs.size(), marked.glyphs.size());
    for (std::size_t i = 0; i < plain.glyphs.size(); ++i) {
        EXPECT_EQ(plain.glyphs[i].x, marked.glyphs[i].x);
        EXPECT_EQ(plain.glyphs[i].style, marked.glyphs[i].style);
    }
}

}  // namespace
}  // namespace quorin
