/*
 * Pins down the JSON side of styled text: spans written as component JSON, component JSON read
 * into spans, the exact message for a malformed document, and the value tree. Many tests are
 * tables whose rows go through spans_of or error_of, which both call try_parse_json_component and
 * pick out one half of its result. The writer tests also compare the plain string form with a
 * writer that measures first and then fills a caller's buffer, and one test sends spans out and
 * back in.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "json.hpp"
#include "spans.hpp"

using namespace quorin;
using quorin::test_spans::flags;
using quorin::test_spans::span;
using namespace std::string_literals;
using namespace std::string_view_literals;

namespace {

const TextColor red = NamedColor(NamedColor::Red);
const TextColor gold = NamedColor(NamedColor::Gold);
const TextColor aqua = NamedColor(NamedColor::Aqua);
const TextColor gray = NamedColor(NamedColor::Gray);
const TextColor white = NamedColor(NamedColor::White);
// Lets a table row give flags without a color, since the color comes before the flags in span's
// arguments.
const std::nullopt_t none = std::nullopt;

// The spans of a document that must read; an error fails the test.
std::vector<Span> spans_of(std::string_view json) {
    auto result = json::try_parse_json_component(json);
    if (auto* error = std::get_if<json::ParseError>(&result)) {
        // Records the failure without stopping the test, so the empty list that follows cannot
        // pass for a good result even where no spans are expected.
        ADD_FAILURE() << json << " -> " << error->display();
        return {};
    }
    return std::get<Quorin>(result).spans();
}

// The displayed error of a document that must not read.
std::string error_of(std::string_view json) {
    auto result = json::try_parse_json_component(json);
    // A document that reads after all falls through to a text that no expected message equals, so
    // the comparison fails and prints it.
    if (auto* error = std::get_if<json::ParseError>(&result)) return error->display();
    return "(read without error)";
}

// `piece` n times, between `before` and `after`.
std::string repeat(std::string_view piece, std::size_t n, std::string_view before = "", std::string_view after = "") {
    std::string out(before);
    out.reserve(before.size() + piece.size() * n + after.size());
    for (std::size_t k = 0; k < n; ++k) out.append(piece);
    out.append(after);
    return out;
}

// ---------------------------------------------------------------------------
// Writer

TEST(JsonWriter, Cases) {
    // No spans and one empty span give the same object, one span gives a bare object, and two or
    // more give an array led by an empty text object. Keys come in a fixed order and unset ones
    // are left out. RGB channels become two lower-case hex digits each, so 18, 171, 239 is
    // "#12abef", and an RGB value equal to a named color keeps its hex form.
    struct Case { std::vector<Span> spans; std::string expected; };
    const Case cases[] = {
        {{}, R"({"text":""})"},
        {{span("")}, R"({"text":""})"},
        {{span("Hello", red, "l")}, R"({"text":"Hello","color":"red","bold":true})"},
        {{span("Hello ", gold), span("world", TextColor(Rgb{18, 171, 239}), "o")},
         R"([{"text":""},{"text":"Hello ","color":"gold"},{"text":"world","color":"#12abef","italic":true}])"},
        {{span("x", white, "lonmk")},
         R"({"text":"x","color":"white","bold":true,"italic":true,"underlined":true,"strikethrough":true,"obfuscated":true})"},
        {{span("x", none, "km")}, R"({"text":"x","strikethrough":true,"obfuscated":true})"},
        {{span("a\"b\\c\nd")}, R"({"text":"a\"b\\c\nd"})"},
        {{span("§cRed")}, R"({"text":"§cRed"})"},
        {{span("a\tb\r\x01\x1f\x7f")}, R"({"text":"a\u0009b\u000d\u0001\u001f)" "\x7f" R"("})"},
        {{span("\0"s)}, R"({"text":"\u0000"})"},
        {{span("é\U0001F600")}, R"({"text":"é😀"})"},
        // Escapes around the eight-byte boundaries of the fast scan.
        {{span("0123456\"89abcdef\\\n")}, R"({"text":"0123456\"89abcdef\\\n"})"},
        {{span("x", TextColor(Rgb{10, 11, 12})), span("y", TextColor(Rgb{255, 85, 85}))},
         R"([{"text":""},{"text":"x","color":"#0a0b0c"},{"text":"y","color":"#ff5555"}])"},
        // Empty spans and equal neighbours are written as they are.
        {{span("", red), span("a"), span("a")},
         R"([{"text":""},{"text":"","color":"red"},{"text":"a"},{"text":"a"}])"},
        {{span("a", NamedColor(NamedColor::LightPurple)), span("b", NamedColor(NamedColor::DarkAqua))},
         R"([{"text":""},{"text":"a","color":"light_purple"},{"text":"b","color":"dark_aqua"}])"},
    };
    for (const Case& c : cases) EXPECT_EQ(json::to_json(Quorin(c.spans)), c.expected);
    EXPECT_EQ(json::span_to_json(span("Hi", gray, "n")), R"({"text":"Hi","color":"gray","underlined":true})");
}

// The code points of strict UTF-8, for comparing the wide writers with the UTF-8 one.
std::u32string code_points(std::string_view utf8) {
    // next moves i on by itself, so the loop has no step of its own. The parameter shares the
    // namespace's name, but a variable is ignored in the lookup before ::, so utf8::next still
    // finds the function.
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) out.push_back(utf8::next(utf8, i));
    return out;
}

// Runs the writer into units of the given width. The buffer holds exactly the measured number of
// code points and write is given no size, so a measure that is too small would let it run past the
// end. Unit must be wide enough for the text's widest code point.
template <typename Unit>
std::u32string written_in(const json::JsonWriter& writer) {
    std::vector<Unit> units(writer.extent().code_points);
    Unit* end = writer.write(units.data());
    EXPECT_EQ(end, units.data() + units.size());
    return {units.begin(), units.end()};
}

TEST(JsonWriter, MeasuresAndWritesEachWidth) {
    // A text kept outside the string object although it is short.
    std::string outside;
    outside.reserve(100);
    outside = "short";
    // widest is the top of a class and not the code point itself: U+00E9 gives 0xFF, U+2014 gives
    // 0xFFFF and U+1F600 gives 0x10FFFF. Lengths of 7, 8, 9 and 15, 16, 17 lie on both sides of
    // eight-byte steps.
    struct Case {
        std::string text;
        char32_t widest;
    };
    // clang-format off
    const Case cases[] = {
        {"", 0x7F}, {"a", 0x7F}, {"abcdefg", 0x7F}, {"abcdefgh", 0x7F}, {"abcdefghi", 0x7F},
        {std::string(15, 'x'), 0x7F}, {std::string(16, 'x'), 0x7F}, {std::string(17, 'x'), 0x7F},
        {"q\"b\\\n\t\x01", 0x7F}, {outside, 0x7F}, {"\x7f", 0x7F}, {"caf\xC3\xA9", 0xFF}, {"\xC3\xBF", 0xFF},
        {"\xC4\x80", 0xFFFF}, {"\xE2\x80\x94 dash", 0xFFFF},
        {"0123456\xC3\xA9" "abcdefgh\xE4\xB8\xAD\"", 0xFFFF},
        {"\xF0\x9F\x98\x80", 0x10FFFF},
    };
    // clang-format on
    const TextColor colors[] = {red, TextColor(Rgb{1, 2, 254}), NamedColor(NamedColor::LightPurple)};
    for (const Case& c : cases) {
        for (std::size_t count : {1, 3, 40}) {
            std::vector<Span> spans;
            // Looks vary by position: k = 3, 7, 11 have no color, odd k have all five flags, and
            // an even k has strikethrough unless 3 divides it. So k = 0 is red without flags, k =
            // 2 is light purple with strikethrough, and k = 3 is colorless with every flag.
            for (std::size_t k = 0; k < count; ++k) {
                Span s{c.text, std::nullopt, {}};
                if (k % 4 != 3) s.color = colors[k % 3];
                s.style = flags(k % 2 ? "lonmk" : k % 3 ? "m" : "");
                spans.push_back(s);
            }
            const Quorin q(spans);
            const std::string utf8 = json::to_json(q);
            const json::JsonWriter writer(q);
            const json::JsonExtent& extent = writer.extent();
            SCOPED_TRACE(utf8);
            // Stops the test on failure, because the buffers below are sized from this extent.
            ASSERT_TRUE(extent.strict);
            EXPECT_EQ(extent.bytes, utf8.size());
            // Bytes and code points part ways as soon as a text goes beyond ASCII: "é" adds two to
            // the first and one to the second.
            EXPECT_EQ(extent.code_points, utf8::count(utf8));
            EXPECT_EQ(extent.widest_class(), c.widest);
            const std::u32string expected = code_points(utf8);
            // A unit narrower than the widest code point would cut it, so only fitting widths run:
            // texts up to 0xFF go through all three, 0xFFFF through two and 0x10FFFF through the
            // 32-bit one alone.
            if (c.widest <= 0xFF) {
                EXPECT_EQ(written_in<std::uint8_t>(writer), expected);
            }
            if (c.widest <= 0xFFFF) {
                EXPECT_EQ(written_in<std::uint16_t>(writer), expected);
            }
            EXPECT_EQ(written_in<std::uint32_t>(writer), expected);
        }
    }
}

TEST(JsonWriter, TextsNotStrictUtf8AreWrittenAsBytes) {
    // Stray, cut short, overlong, surrogate and beyond U+10FFFF; then a quote to escape.
    for (std::string text : {"\xFF", "a\xE2\x82", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80"}) {
        // The quote follows a broken sequence: after E2 82 it stands where a third byte is due,
        // and it must be escaped all the same and not swallowed.
        text += "\"";
        const Quorin q({span(text)});
        const json::JsonWriter writer(q);
        EXPECT_FALSE(writer.extent().strict) << text;
        // The broken bytes pass through unchanged and only the added quote gains a backslash; the
        // byte measure must match this output even though strict is false.
        EXPECT_EQ(json::to_json(q), "{\"text\":\"" + text.substr(0, text.size() - 1) + "\\\"\"}");
        EXPECT_EQ(writer.extent().bytes, json::to_json(q).size());
    }
}

TEST(JsonWriter, ReadsBackLessEmptySpans) {
    std::string every_byte;
    // Covers NUL, the quote, the backslash and every control character at once. A "§" in this text
    // would not be sure to survive, since the reader can take it and the next character as a color
    // code.
    for (int c = 0; c < 0x80; ++c) every_byte.push_back(static_cast<char>(c));
    every_byte += "é\U0001F600 and some more text after it";
    const std::vector<Span> written = {
        span(every_byte, red, "l"),
        span(""),
        span("tab\there", TextColor(Rgb{0, 128, 255}), "onmk"),
        span("quote \" backslash \\", none, "m"),
        span("", gold, "l"),
        span("plain"),
    };
    // Spans 1 and 4 are missing because the reader makes no span from an empty text, whatever its
    // look. The same rule removes the empty object that leads the array.
    const std::vector<Span> expected = {written[0], written[2], written[3], written[5]};
    EXPECT_EQ(spans_of(json::to_json(Quorin(written))), expected);
    // A single span is written without the array and reads back the same.
    EXPECT_EQ(spans_of(json::to_json(Quorin({written[2]}))), std::vector<Span>{written[2]});
}

// ---------------------------------------------------------------------------
// Component reader

TEST(JsonReader, Components) {
    // A bare number, boolean or null is a valid component but gives no span. Empty text gives none
    // either, while an empty translate gives one. A value of the wrong type is ignored, a color
    // that cannot be read leaves the inherited one in place, and an explicit false switches an
    // inherited flag off. Of duplicate keys the last counts.
    struct Case { std::string_view json; std::vector<Span> expected; };
    // In the rows with legacy codes, a color code drops flags set by earlier codes but keeps those
    // of the component: "§lA§cB" with underlined gives A bold and underlined, then B red and only
    // underlined. "§r" goes back to the component's own look, so "§cA§rB" in gold ends with a gold
    // B. Neighbours of equal look stay separate, as X and Y do.
    const Case cases[] = {
        {R"("hello")", {span("hello")}},
        {R"(42)", {}},
        {R"(true)", {}},
        {R"(null)", {}},
        {R"({})", {}},
        {R"([])", {}},
        {R"([1,false,null,{}])", {}},
        {" \t\r\n{\"text\":\"x\"} \n", {span("x")}},
        {R"({"text":""})", {}},
        {R"({"translate":""})", {span("")}},
        {R"({"text":"Hi","color":"red","bold":true,"extra":["a",{"text":"b","bold":false,"color":"nonsense"}]})",
         {span("Hi", red, "l"), span("a", red, "l"), span("b", red)}},
        // Array elements share the array's inherited look, never each other's.
        {R"([{"text":"a","color":"red"},"b"])", {span("a", red), span("b")}},
        {R"({"color":"aqua","extra":[[{"text":"a","bold":true},"b"]]})", {span("a", aqua, "l"), span("b", aqua)}},
        // Text, then translate, then extra, whatever the key order.
        {R"({"extra":["y"],"translate":"chat.type","text":"x"})", {span("x"), span("chat.type"), span("y")}},
        {R"({"text":"a","extra":[{"text":"b","extra":["c"]},"d"]})", {span("a"), span("b"), span("c"), span("d")}},
        {R"({"text":"a","text":"b"})", {span("b")}},
        {R"({"text":"a","bold":true,"bold":false})", {span("a")}},
        {R"({"Text":"x"})", {}},
        {R"({"text":"x","bold":"true","italic":1,"underlined":null})", {span("x")}},
        {R"({"text":5})", {}},
        {R"({"text":"a","extra":{"text":"b"},"translate":7,"with":["z"]})", {span("a")}},
        {R"({"text":"x","color":"#FF0000"})", {span("x", TextColor(Rgb{255, 0, 0}))}},
        {R"({"text":"x","color":"#GG0000"})", {span("x")}},
        {R"({"text":"x","color":"GOLD"})", {span("x", gold)}},
        {R"({"text":"x","color":"grey"})", {span("x", gray)}},
        {R"({"text":"x","color":"ff0000"})", {span("x")}},
        {R"({"text":"x","color":""})", {span("x")}},
        {R"({"color":"red","extra":[{"text":"x","color":"bogus"},{"text":"y","color":5}]})",
         {span("x", red), span("y", red)}},
        {R"({"bold":true,"extra":[{"text":"x","bold":false},{"text":"y"}]})", {span("x"), span("y", none, "l")}},
        // Legacy codes count only when some parsed span has a color.
        {R"({"text":"§cRed","bold":true})", {span("Red", red, "l")}},
        {R"({"text":"§cA§rB","color":"gold"})", {span("A", red), span("B", gold)}},
        {R"({"text":"Hello §cWorld","color":"gold"})", {span("Hello ", gold), span("World", red)}},
        {R"({"text":"§lBold"})", {span("§lBold")}},
        {R"({"text":"§c"})", {span("§c")}},
        {R"({"text":"§l§cX§oY","italic":true})", {span("X", red, "o"), span("Y", red, "o")}},
        {R"({"text":"§lA§cB","underlined":true})", {span("A", none, "ln"), span("B", red, "n")}},
        {R"("§9Top")", {span("Top", NamedColor(NamedColor::Blue))}},
        {R"({"translate":"§cX"})", {span("§cX")}},
        // Escapes decode before the text is read.
        {R"({"text":"a\nb\u00e9\ud83d\ude00\/\"\\\b\f\r\t"})", {span("a\nbé\U0001F600/\"\\\b\f\r\t")}},
        {R"({"text":"\u00a7cX"})", {span("X", red)}},
        {R"(["\u0000"])", {span("\0"s)}},
    };
    for (const Case& c : cases) EXPECT_EQ(spans_of(c.json), c.expected) << c.json;
}

TEST(JsonReader, InheritanceHelpers) {
    // The three calls append to one list. The empty text adds nothing, "§r" alone yields no
    // colored span and so stays as text, and "a§eb" splits in two, with the bold flag passed on to
    // both parts.
    std::vector<Span> out;
    json::push_text_with_inheritance("", red, flags("l"), out);
    json::push_text_with_inheritance("§r", red, flags("l"), out);
    json::push_text_with_inheritance("a§eb", red, flags("l"), out);
    EXPECT_EQ(out, (std::vector<Span>{span("§r", red, "l"), span("a", red, "l"),
                                      span("b", NamedColor(NamedColor::Yellow), "l")}));
}

// ---------------------------------------------------------------------------
// Malformed documents: the whole message, fault text and position.

TEST(JsonErrors, EndOfInput) {
    // The column counts every byte of the last line.
    struct Case { std::string_view json; std::string_view expected; };
    const Case cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"   ", "EOF while parsing a value at line 1 column 3"},
        {"\n\n", "EOF while parsing a value at line 3 column 0"},
        {"tru", "EOF while parsing a value at line 1 column 3"},
        {"[1,", "EOF while parsing a value at line 1 column 3"},
        {R"({"a":)", "EOF while parsing a value at line 1 column 5"},
        {"[", "EOF while parsing a list at line 1 column 1"},
        {"[1", "EOF while parsing a list at line 1 column 2"},
        {"[\n1,\n2\n", "EOF while parsing a list at line 4 column 0"},
        {"{", "EOF while parsing an object at line 1 column 1"},
        {R"({"a")", "EOF while parsing an object at line 1 column 4"},
        {R"({"a":1)", "EOF while parsing an object at line 1 column 6"},
        {R"({"a":1, )", "EOF while parsing an object at line 1 column 8"},
        {R"(")", "EOF while parsing a string at line 1 column 1"},
        {R"("abc)", "EOF while parsing a string at line 1 column 4"},
        {R"("ab\)", "EOF while parsing a string at line 1 column 4"},
        {R"("a\nb)", "EOF while parsing a string at line 1 column 5"},
        {R"("\u12)", "EOF while parsing a string at line 1 column 5"},
        {R"("\uD800)", "EOF while parsing a string at line 1 column 7"},
        {R"("\uD800\)", "EOF while parsing a string at line 1 column 8"},
        {"-", "invalid number at line 1 column 1"},
        {"1.", "invalid number at line 1 column 2"},
        {"1e+", "invalid number at line 1 column 3"},
    };
    // += is used because it accepts a string_view. It returns a reference to the temporary, which
    // lives until the comparison is done.
    for (const Case& c : cases) EXPECT_EQ(error_of(c.json), "invalid JSON: "s += c.expected) << c.json;
}

TEST(JsonErrors, AtAByte) {
    // The column is that of the byte marked below each input.
    struct Case { std::string_view json; std::string_view expected; };
    const Case cases[] = {
        {R"(x)", "expected value at line 1 column 1"},
        //  ^
        {R"(.5)", "expected value at line 1 column 1"},
        //  ^
        {R"(+1)", "expected value at line 1 column 1"},
        //  ^
        {R"(['a'])", "expected value at line 1 column 2"},
        //   ^
        {R"([,1])", "expected value at line 1 column 2"},
        //   ^
        {R"([1,}])", "expected value at line 1 column 4"},
        //     ^
        {R"(True)", "expected value at line 1 column 1"},
        //  ^
        {R"(trux)", "expected ident at line 1 column 4"},
        //     ^
        {R"([nul])", "expected ident at line 1 column 5"},
        //      ^
        {R"(fals e)", "expected ident at line 1 column 5"},
        //      ^
        {R"({"a" 1})", "expected `:` at line 1 column 6"},
        //       ^
        {R"({"a",1})", "expected `:` at line 1 column 5"},
        //      ^
        {R"([1 2])", "expected `,` or `]` at line 1 column 4"},
        //     ^
        {R"([1})", "expected `,` or `]` at line 1 column 3"},
        //    ^
        {R"({"a":1 "b":2})", "expected `,` or `}` at line 1 column 8"},
        //         ^
        {R"({"a":1])", "expected `,` or `}` at line 1 column 7"},
        //        ^
        {R"({a:1})", "key must be a string at line 1 column 2"},
        //   ^
        {R"({,})", "key must be a string at line 1 column 2"},
        //   ^
        {R"({"a":1,,})", "key must be a string at line 1 column 8"},
        //         ^
        {R"({"a":1,])", "key must be a string at line 1 column 8"},
        //         ^
        {R"([1,])", "trailing comma at line 1 column 4"},
        //     ^
        {R"([1, ])", "trailing comma at line 1 column 5"},
        //      ^
        {R"({"a":1,})", "trailing comma at line 1 column 8"},
        //         ^
        {R"({} x)", "trailing characters at line 1 column 4"},
        //     ^
        {R"(1 2)", "trailing characters at line 1 column 3"},
        //    ^
        {R"("a""b")", "trailing characters at line 1 column 4"},
        //     ^
        {R"(truex)", "trailing characters at line 1 column 5"},
        //      ^
        {R"("\x")", "invalid escape at line 1 column 3"},
        //    ^
        {R"("\U0041")", "invalid escape at line 1 column 3"},
        //    ^
        {R"("\u12G4")", "invalid escape at line 1 column 6"},
        //       ^
        {R"("\u")", "invalid escape at line 1 column 4"},
        //     ^
        {R"("\uD800\uDC0G")", "invalid escape at line 1 column 13"},
        //              ^
        {R"("\uD800")", "unexpected end of hex escape at line 1 column 8"},
        //         ^
        {R"("\uD800x\uDC00")", "unexpected end of hex escape at line 1 column 8"},
        //         ^
        {R"("\uD800\n")", "unexpected end of hex escape at line 1 column 9"},
        //          ^
        {R"("\uDC00")", "lone leading surrogate in hex escape at line 1 column 7"},
        //        ^
        {R"("\uD800\u0041")", "lone leading surrogate in hex escape at line 1 column 13"},
        //              ^
        {R"("\uDBFF\uDBFF")", "lone leading surrogate in hex escape at line 1 column 13"},
        //              ^
        {R"(-x)", "invalid number at line 1 column 2"},
        //   ^
        {R"([-])", "invalid number at line 1 column 3"},
        //    ^
        {R"(01)", "invalid number at line 1 column 2"},
        //   ^
        {R"(-01)", "invalid number at line 1 column 3"},
        //    ^
        {R"(1.e3)", "invalid number at line 1 column 3"},
        //    ^
        {R"([1e])", "invalid number at line 1 column 4"},
        //     ^
        {R"(1E-x)", "invalid number at line 1 column 4"},
        //     ^
        {R"(1e400)", "number out of range at line 1 column 5"},
        //      ^
        {R"([-1e400])", "number out of range at line 1 column 7"},
        //        ^
        {R"(1.7976931348623159e308)", "number out of range at line 1 column 22"},
        //                       ^
        {R"(0.001e312)", "number out of range at line 1 column 9"},
        //          ^
    };
    for (const Case& c : cases) EXPECT_EQ(error_of(c.json), "invalid JSON: "s += c.expected) << c.json;
}

TEST(JsonErrors, ControlCharactersAndLines) {
    const std::string control = "control character (\\u0000-\\u001F) found while parsing a string";
    struct Case { std::string_view json; std::string expected; };
    // Positions count source bytes, not decoded characters: in the fifth row two escapes fill
    // columns 2 to 9, so the 0x01 is at 10. A carriage return alone takes a column and starts no
    // line. Form feed and a byte order mark do not count as blanks, so they are faults. The row
    // with a NUL needs the sv suffix, as a plain literal would be cut at that byte.
    const Case cases[] = {
        {"\"a\tb\"", control + " at line 1 column 3"},
        {"\"\x1f\"", control + " at line 1 column 2"},
        {"[\"a\0\"]"sv, control + " at line 1 column 4"},
        // A raw line feed is the fault itself, so it still lies on the first line.
        {"\"a\nb\"", control + " at line 1 column 3"},
        {"\"\\n\\u0041\x01\"", control + " at line 1 column 10"},
        {"{\n  \"a\": 1,\n  \"b\" 2\n}", "expected `:` at line 3 column 7"},
        {"[1,\r\n]", "trailing comma at line 2 column 1"},
        {"\r\n\r\nx", "expected value at line 3 column 1"},
        {"1 \r x", "trailing characters at line 1 column 5"},
        {"{}\f", "trailing characters at line 1 column 3"},
        {"[1,\n\n  1e999]", "number out of range at line 3 column 7"},
        {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
    };
    for (const Case& c : cases) EXPECT_EQ(error_of(c.json), "invalid JSON: " + c.expected) << c.json;
}

TEST(JsonErrors, RecursionLimit) {
    EXPECT_EQ(spans_of(repeat("[", 127) + R"("x")" + repeat("]", 127)), std::vector<Span>{span("x")});
    EXPECT_EQ(error_of(repeat("[", 128) + R"("x")" + repeat("]", 128)),
              "invalid JSON: recursion limit exceeded at line 1 column 128");
    // Objects and arrays count alike; the 128th bracket is the `{` at column 5 * 127 + 1.
    std::string mixed = repeat(R"({"a":)", 64) + repeat("[", 63) + "1" + repeat("]", 63) + repeat("}", 64);
    // The depth is 64 + 63 = 127, just within the limit. The reader takes nothing from a key "a",
    // so the document reads but gives no spans.
    EXPECT_EQ(spans_of(mixed), std::vector<Span>{});
    EXPECT_EQ(error_of(repeat(R"({"a":)", 128)), "invalid JSON: recursion limit exceeded at line 1 column 636");
    // Far too deep fails at the same bracket without running the stack out.
    EXPECT_EQ(error_of(repeat("[", 1'000'000)), "invalid JSON: recursion limit exceeded at line 1 column 128");
    // Closed levels no longer count: siblings may each reach the limit.
    std::string siblings = repeat(repeat("[", 126) + repeat("]", 126) + ",", 3, "[", "0]");
    // The outer bracket and 126 inner ones reach 127 three times over; a count that did not drop
    // at closing brackets would fail in the second sibling. The 0 fills the place after the last
    // comma.
    EXPECT_EQ(spans_of(siblings), std::vector<Span>{});
}

// ---------------------------------------------------------------------------
// Value tree

TEST(JsonDocument, Numbers) {
    // Only overflow is refused: 1e-400 is too small for a double yet accepted, and a zero takes an
    // exponent of any length. 1.7976931348623158e308 lies just above the largest double but rounds
    // down to it, while the same number ending in 9 is among the errors. 100e306 and 0.00001e313
    // both equal 1e308, so neither the digits nor the exponent decide alone.
    const std::string_view accepted[] = {
        "0", "-0", "1E+2", "1e-2", "-12.5e3", "1e-400", "-1e-400", "0e999999999999999999999",
        "1e308", "-1.7976931348623157e308", "1.7976931348623158e308", "100e306", "0.00001e313",
        "123456789012345678901234567890",
    };
    for (std::string_view n : accepted) {
        auto parsed = json::Document::parse(n);
        // Fatal, since std::get below would throw if the result held an error.
        ASSERT_TRUE(std::holds_alternative<json::Document>(parsed)) << n;
        EXPECT_EQ(std::get<json::Document>(parsed).root().kind(), json::Kind::Number) << n;
    }
    EXPECT_EQ(error_of(repeat("9", 309)), "invalid JSON: number out of range at line 1 column 309");
    // After 300 zeros the 1 is worth 1e-301, so an exponent of 610 gives 1e309 and one of 609
    // gives 1e308, which fits. The column is the full length, 2 + 300 + 1 + 4 = 307.
    EXPECT_EQ(error_of("0." + repeat("0", 300) + "1e610"), "invalid JSON: number out of range at line 1 column 307");
    EXPECT_EQ(spans_of(repeat("9", 308) + ".5"), std::vector<Span>{});
    EXPECT_EQ(spans_of("0." + repeat("0", 300) + "1e609"), std::vector<Span>{});
}

TEST(JsonDocument, Tree) {
    // Kept in a named string because the tree's unescaped strings point into it, so it must
    // outlive them.
    const std::string input = R"( {"k":"plain","k2":[true,null,-1],"k":"esc\u00e9","":{}} )";
    auto parsed = json::Document::parse(input);
    ASSERT_TRUE(std::holds_alternative<json::Document>(parsed));
    json::Value root = std::get<json::Document>(parsed).root();
    ASSERT_EQ(root.kind(), json::Kind::Object);

    std::vector<std::string_view> keys;
    // children walks the members in document order and keeps duplicates, unlike find, which picks
    // one; the empty key is a key like the others.
    for (auto [key, value] : root.children()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string_view>{"k", "k2", "k", ""}));

    // The last duplicate wins; unescaped strings are views into the input.
    EXPECT_EQ(root.find("k")->as_string(), "escé");
    std::string_view first = (*root.children().begin()).value.as_string();
    EXPECT_EQ(first, "plain");
    // Equal addresses, and not just equal text, prove that no copy was made.
    EXPECT_EQ(first.data(), input.data() + input.find("plain"));
    EXPECT_FALSE(root.find("K").has_value());
    EXPECT_EQ(root.find("")->kind(), json::Kind::Object);

    std::vector<json::Kind> kinds;
    for (auto [unused, element] : root.find("k2")->children()) kinds.push_back(element.kind());
    EXPECT_EQ(kinds, (std::vector<json::Kind>{json::Kind::Bool, json::Kind::Null, json::Kind::Number}));
    EXPECT_TRUE((*root.find("k2")->children().begin()).value.as_bool());
}

TEST(JsonDocument, LargeInputs) {
    // Long strings, with and without escapes, and long arrays read in linear time.
    std::string text(10'000'000, 'a');
    EXPECT_EQ(spans_of('"' + text + '"'), std::vector<Span>{span(text)});
    // Each piece is ten source bytes with two escapes and decodes to the five bytes of "ab\né".
    std::string escaped = repeat(R"(ab\n\u00e9)", 1'000'000);
    EXPECT_EQ(spans_of('"' + escaped + '"'), std::vector<Span>{span(repeat("ab\né", 1'000'000))});

    std::string many = repeat(R"("x",)", 1'000'000, "[", R"("y"])");
    std::vector<Span> spans = spans_of(many);
    // Fatal, because back on an empty list is undefined.
    ASSERT_EQ(spans.size(), 1'000'001u);
    EXPECT_EQ(spans.back(), span("y"));
    // One "[" and a million pieces of two bytes make 2000001 bytes, so the "]" stands at column
    // 2000002.
    EXPECT_EQ(error_of(repeat("1,", 1'000'000, "[", "]")),
              "invalid JSON: trailing comma at line 1 column 2000002");
}

}  // namespace
