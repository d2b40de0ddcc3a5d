// The JSON component reader on any valid UTF-8 text, and the writer read back.
//
// Invariants, for the input read as a document:
//  - a failure's description is one of the reader's fault texts, then " at line L column C"
//    with 1 <= L <= 1 + the number of line feeds and C no more than the bytes of line L
//    (its line feed included: a fault can be seen at the line feed itself); a fault at the
//    end of the input ("EOF while parsing ...") lies exactly at the end;
//  - a document that reads, followed by " !", fails with "trailing characters" right at the
//    "!"; followed by whitespace it reads to the same spans;
//  - a document that reads, written back and read again, gives the spans the reader rule
//    gives the written ones (below).
// And for a span list drawn from the input bytes: its JSON reads, and gives back the same
// spans less those with empty text, each text with "§" in it read again by the rule for
// "§" codes in component texts (when no span has a "§", simply the same spans).
// For every span list written, and one of texts of raw bytes: the writer measures its UTF-8
// size exactly, and for texts of strict UTF-8 also its code points and the width the widest
// needs, and writes those code points in every unit width wide enough.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "fuzz_input.hpp"
#include "json.hpp"
#include "text.hpp"

using namespace quorin;
using quorin::fuzz::fail;

namespace {

constexpr std::array<std::string_view, 19> fault_texts = {
    "EOF while parsing a value",
    "EOF while parsing a list",
    "EOF while parsing an object",
    "EOF while parsing a string",
    "expected value",
    "expected ident",
    "expected `:`",
    "expected `,` or `]`",
    "expected `,` or `}`",
    "key must be a string",
    "trailing comma",
    "trailing characters",
    "invalid escape",
    "unexpected end of hex escape",
    "lone leading surrogate in hex escape",
    "control character (\\u0000-\\u001F) found while parsing a string",
    "invalid number",
    "number out of range",
    "recursion limit exceeded",
};

struct Position {
    std::string_view fault;
    std::size_t line = 0;
    std::size_t column = 0;
};

bool parse_number(std::string_view s, std::size_t& out) {
    if (s.empty() || s.size() > 18) return false;
    out = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        out = out * 10 + static_cast<std::size_t>(c - '0');
    }
    return true;
}

Position split_description(const std::string& description) {
    constexpr std::string_view at_line = " at line ";
    constexpr std::string_view column = " column ";
    std::size_t a = description.rfind(at_line);
    QUORIN_FUZZ_CHECK(a != std::string::npos, description);
    std::size_t c = description.find(column, a + at_line.size());
    QUORIN_FUZZ_CHECK(c != std::string::npos, description);
    Position p;
    p.fault = std::string_view(description).substr(0, a);
    std::string_view view(description);
    QUORIN_FUZZ_CHECK(parse_number(view.substr(a + at_line.size(), c - a - at_line.size()), p.line),
                      description);
    QUORIN_FUZZ_CHECK(parse_number(view.substr(c + column.size()), p.column), description);
    return p;
}

// Bytes of each line, its line feed included.
std::vector<std::size_t> line_lengths(std::string_view s) {
    std::vector<std::size_t> lengths{0};
    for (char ch : s) {
        ++lengths.back();
        if (ch == '\n') lengths.push_back(0);
    }
    return lengths;
}

void check_failure(std::string_view input, const json::ParseError& error) {
    QUORIN_FUZZ_CHECK(error.display() == "invalid JSON: " + error.description, error.description);
    const Position p = split_description(error.description);
    bool known = false;
    for (std::string_view text : fault_texts) known = known || p.fault == text;
    QUORIN_FUZZ_CHECK(known, error.description);

    const std::vector<std::size_t> lines = line_lengths(input);
    QUORIN_FUZZ_CHECK(p.line >= 1 && p.line <= lines.size(), error.description);
    QUORIN_FUZZ_CHECK(p.column <= lines[p.line - 1], error.description);
    if (p.fault.starts_with("EOF while parsing")) {
        QUORIN_FUZZ_CHECK(p.line == lines.size() && p.column == lines.back(), error.description);
    }
}

// The spans that reading one written span gives back: nothing for an empty text; the text
// whole when its legacy reading has no color; else each read span over the written look.
void expect_read_back(const Span& span, std::vector<Span>& out) {
    if (span.text.empty()) return;
    const Quorin parsed = Quorin::parse(span.text);
    bool any_color = false;
    for (const Span& p : parsed.spans()) any_color = any_color || p.color.has_value();
    if (parsed.is_empty() || !any_color) {
        out.push_back(span);
        return;
    }
    for (const Span& p : parsed.spans()) {
        Style s{p.style.bold || span.style.bold, p.style.italic || span.style.italic,
                p.style.underlined || span.style.underlined,
                p.style.strikethrough || span.style.strikethrough,
                p.style.obfuscated || span.style.obfuscated};
        out.push_back(Span{p.text, p.color ? p.color : span.color, s});
    }
}

template <typename Unit>
void check_width(const json::JsonWriter& writer, const std::u32string& expected, const std::string& written) {
    std::vector<Unit> units(expected.size());
    const Unit* end = writer.write(units.data());
    QUORIN_FUZZ_CHECK(end == units.data() + units.size(), written);
    QUORIN_FUZZ_CHECK(std::u32string(units.begin(), units.end()) == expected, written);
}

void check_writer(const Quorin& q, const std::string& written) {
    const json::JsonWriter writer(q);
    const json::JsonExtent& extent = writer.extent();
    QUORIN_FUZZ_CHECK(extent.bytes == written.size(), written);
    bool strict = true;
    for (const Span& span : q.spans()) strict = strict && quorin::fuzz::to_utf8(span.text) == span.text;
    QUORIN_FUZZ_CHECK(extent.strict == strict, written);
    if (!strict) return;
    std::u32string expected;
    char32_t all = 0;
    for (std::size_t i = 0; i < written.size();) {
        expected.push_back(utf8::next(written, i));
        all |= expected.back();
    }
    const char32_t widest_class = all < 0x80 ? 0x7F : all < 0x100 ? 0xFF : all < 0x10000 ? 0xFFFF : 0x10FFFF;
    QUORIN_FUZZ_CHECK(extent.code_points == expected.size() && extent.widest_class() == widest_class,
                      written);
    if (all < 0x100) check_width<std::uint8_t>(writer, expected, written);
    if (all < 0x10000) check_width<std::uint16_t>(writer, expected, written);
    check_width<std::uint32_t>(writer, expected, written);
}

void check_round_trip(const Quorin& q) {
    const std::string written = json::to_json(q);
    check_writer(q, written);
    const json::ParseResult back = json::try_parse_json_component(written);
    if (const auto* error = std::get_if<json::ParseError>(&back))
        fail("the writer's output does not read", written + "  ->  " + error->description);
    std::vector<Span> expected;
    for (const Span& span : q.spans()) expect_read_back(span, expected);
    if (!(std::get<Quorin>(back) == Quorin(expected)))
        fail("written spans read back differently", written);
}

void check_document(std::string_view input) {
    const json::ParseResult result = json::try_parse_json_component(input);
    if (const auto* error = std::get_if<json::ParseError>(&result)) {
        check_failure(input, *error);
        return;
    }
    const Quorin& q = std::get<Quorin>(result);

    const std::string padded = std::string(input) + " \t\r\n ";
    const json::ParseResult again = json::try_parse_json_component(padded);
    QUORIN_FUZZ_CHECK(std::holds_alternative<Quorin>(again) && std::get<Quorin>(again) == q,
                      "trailing whitespace changed the reading");

    const std::string trailing = std::string(input) + " !";
    const json::ParseResult bad = json::try_parse_json_component(trailing);
    const auto* error = std::get_if<json::ParseError>(&bad);
    QUORIN_FUZZ_CHECK(error != nullptr, "a document followed by \" !\" read");
    const std::vector<std::size_t> lines = line_lengths(trailing);
    const std::string expected = "trailing characters at line " + std::to_string(lines.size()) +
                                 " column " + std::to_string(lines.back());
    QUORIN_FUZZ_CHECK(error->description == expected, error->description);

    check_round_trip(q);
}

Quorin spans_from(quorin::fuzz::Reader& in) {
    std::vector<Span> spans;
    std::size_t n = in.byte() % 8;
    for (std::size_t k = 0; k < n; ++k) {
        std::optional<TextColor> color = quorin::fuzz::color_from(in);
        Style style = quorin::fuzz::style_from(in);
        spans.push_back(Span{in.text(64), color, style});
    }
    return Quorin(std::move(spans));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input =
        quorin::fuzz::to_utf8(std::string_view(reinterpret_cast<const char*>(data), size));
    check_document(input);

    quorin::fuzz::Reader in(data, size);
    check_round_trip(spans_from(in));

    // Texts of the raw bytes, valid UTF-8 or not.
    std::vector<Span> raw;
    for (std::size_t at = 0; at < size; at += 24)
        raw.push_back(
            Span{std::string(reinterpret_cast<const char*>(data) + at, std::min<std::size_t>(24, size - at)),
                 std::nullopt, Style{}});
    const Quorin raw_spans(std::move(raw));
    check_writer(raw_spans, json::to_json(raw_spans));
    return 0;
}
