/*
 * Checks named colors, RGB values and the TextColor that holds either. Tables of inputs and
 * expected results go through the lookups by code, name and hex text, then the conversions to
 * shadow shades and back to hex. A lookup that finds nothing returns an empty optional, and no
 * test depends on another.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "color.hpp"

using quorin::NamedColor;
using quorin::Rgb;
using quorin::TextColor;

namespace {

std::optional<TextColor> named(NamedColor::Value v) { return TextColor(NamedColor(v)); }
// The casts are needed because braces refuse a narrowing from int; they wrap, so 256 would become
// 0.
std::optional<TextColor> rgb(int r, int g, int b) {
    return TextColor(Rgb{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)});
}

TEST(NamedColor, TableRowsAndShadows) {
    struct Row { NamedColor::Value color; const char* name; char code; Rgb rgb; Rgb shadow; };
    const Row rows[] = {
        {NamedColor::Black,      "black",      '0', {0, 0, 0},       {0, 0, 0}},
        {NamedColor::DarkAqua,   "dark_aqua",  '3', {0, 170, 170},   {0, 42, 42}},
        {NamedColor::Gold,       "gold",       '6', {255, 170, 0},   {63, 42, 0}},
        {NamedColor::Green,      "green",      'a', {85, 255, 85},   {21, 63, 21}},
        {NamedColor::White,      "white",      'f', {255, 255, 255}, {63, 63, 63}},
    };
    for (const Row& row : rows) {
        NamedColor c(row.color);
        EXPECT_EQ(c.name(), row.name);
        EXPECT_EQ(c.code(), row.code);
        EXPECT_EQ(c.rgb(), row.rgb);
        // A shadow channel is the color's channel divided by four, rounded down: Gold's 255, 170,
        // 0 gives 63, 42, 0.
        EXPECT_EQ(TextColor(c).shadow_rgb(), row.shadow) << row.name;
    }
    // An RGB color follows the same rule; 3 / 4 = 0 and 7 / 4 = 1 show that nothing is rounded to
    // nearest.
    EXPECT_EQ(rgb(3, 7, 255)->shadow_rgb(), (Rgb{0, 1, 63}));
}

// Either letter case works. The refused letters include k and r, which in the legacy form change
// formatting and not color.
TEST(NamedColor, FromCode) {
    EXPECT_EQ(NamedColor::from_code('A'), NamedColor(NamedColor::Green));
    EXPECT_EQ(NamedColor::from_code('F'), NamedColor(NamedColor::White));
    EXPECT_EQ(NamedColor::from_code('7'), NamedColor(NamedColor::Gray));
    for (char32_t c : {U'g', U'k', U'r', U'\u00A7', U'#', U'\uFF21' /* fullwidth A */})
        EXPECT_EQ(NamedColor::from_code(c), std::nullopt);
}

// Matching ignores case and takes "grey" for "gray", but the input must be the whole name: no
// trimming, no prefix match.
TEST(NamedColor, FromName) {
    struct Case { const char* input; std::optional<NamedColor> expected; };
    const Case cases[] = {
        {"RED", NamedColor::Red},
        {"Red", NamedColor::Red},
        {"red", NamedColor::Red},
        {"GREY", NamedColor::Gray},
        {"Dark_Grey", NamedColor::DarkGray},
        {"light_purple", NamedColor::LightPurple},
        // U+212A KELVIN SIGN lowers to ASCII 'k'; it is the only such character.
        {"DAR\u212A_BLUE", NamedColor::DarkBlue},
        {"dar\u212A_red", NamedColor::DarkRed},
        {"light_gray", std::nullopt},
        {"purple", std::nullopt},
        {"", std::nullopt},
        {" red", std::nullopt},
        {"red ", std::nullopt},
        // U+0130 lowers to "i" plus a combining dot, which is not ASCII.
        {"l\u0130ght_purple", std::nullopt},
        {"r\u00E9d", std::nullopt},
        {"light_purplex", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(NamedColor::from_name(c.input), c.expected) << c.input;
}

TEST(TextColor, ParseAndFromHex) {
    // parse takes a name or "#" with six digits; from_hex takes the digits with or without "#" and
    // never a name. Each pair of characters is read as one number that may carry a plus sign, so
    // "+F" is 15 while "F+" and "-1" fail.
    struct Case { const char* input; std::optional<TextColor> parse; std::optional<TextColor> hex; };
    const Case cases[] = {
        {"#ff5555", rgb(255, 85, 85), rgb(255, 85, 85)},
        {"#FF5555", rgb(255, 85, 85), rgb(255, 85, 85)},
        {"ff5555", std::nullopt, rgb(255, 85, 85)},
        {"Gold", named(NamedColor::Gold), std::nullopt},
        {"#gold", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"#", std::nullopt, std::nullopt},
        {"#12345", std::nullopt, std::nullopt},
        {"#1234567", std::nullopt, std::nullopt},
        {"##12345", std::nullopt, std::nullopt},
        {"#+F+F+F", rgb(15, 15, 15), rgb(15, 15, 15)},
        {"#a\u00E9123", std::nullopt, std::nullopt},  // six bytes, one character not ASCII
        {"#abc\u00E91", std::nullopt, std::nullopt},
        {"#F+0000", std::nullopt, std::nullopt},
        {"#-10000", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextColor::parse(c.input), c.parse) << c.input;
        EXPECT_EQ(TextColor::from_hex(c.input), c.hex) << c.input;
    }
}

TEST(TextColor, NamedAndRgbStayDistinct) {
    // Red has these same channels, so equality must also take in which kind of color it is.
    EXPECT_NE(*named(NamedColor::Red), *rgb(255, 85, 85));
    EXPECT_FALSE(TextColor::parse("#FF5555")->is_named());
}

TEST(TextColor, ToHex) {
    EXPECT_EQ(named(NamedColor::DarkAqua)->to_hex(), "#00AAAA");
    EXPECT_EQ(named(NamedColor::Gold)->to_hex(), "#FFAA00");
    EXPECT_EQ(rgb(1, 2, 255)->to_hex(), "#0102FF");
    EXPECT_EQ(TextColor::parse("#abcdef")->to_hex(), "#ABCDEF");
}

}  // namespace
