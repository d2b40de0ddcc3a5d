/*
 * Splits text with "§" codes into spans of one look each, and writes spans back as legacy codes,
 * plain text, ANSI escapes or HTML. Parsing, stripping and counting share one walk: find the next
 * section sign, take the chunk before it, then step over the sign and the code point after it.
 * Only parsing interprets that code point, folding it into a running colour and style that the
 * next span copies. The writers visit the spans in order and change nothing. A builder holds its
 * newest span apart from the finished ones until it is built.
 */
#include "text.hpp"

#include <cstring>
#include <string>
#include <utility>

namespace quorin {

namespace utf8 {
// The leading byte's high bits give the sequence length and each later byte carries six bits:
// U+00A7 gives C0 | 2 = C2, then 80 | 27 = A7. Nothing is rejected here, so `cp` must be a Unicode
// scalar value; a surrogate would come out as three bytes that are not valid UTF-8.
void append(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Counts the bytes that are not continuation bytes (10xxxxxx), one per code point in valid UTF-8:
// "a§" is 61 C2 A7 and gives 2.
std::size_t count(std::string_view s) noexcept {
    std::size_t n = 0;
    for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}
}  // namespace utf8

namespace {

// "§" is U+00A7, the two bytes C2 A7 in UTF-8. The walks below jump from one
// section sign to the next and copy the text between them in whole chunks.
constexpr char section_lead = '\xC2';
constexpr char section_trail = '\xA7';

// Position of the next "§" at or after `from`, or s.size().
std::size_t find_section(std::string_view s, std::size_t from) noexcept {
    // Searches for the second byte and then checks the one before it, because A7 also ends other
    // characters. In "ç§" (C3 A7 C2 A7) the hit at 1 follows C3 and is passed over; the hit at 3
    // follows C2, so the result is 2. `from` must lie on a code point boundary: between C2 and A7
    // the result would be `from` - 1, and the callers' chunk length would wrap around.
    while (from < s.size()) {
        const void* hit = std::memchr(s.data() + from, section_trail, s.size() - from);
        if (hit == nullptr) return s.size();
        auto at = static_cast<std::size_t>(static_cast<const char*>(hit) - s.data());
        if (at > 0 && s[at - 1] == section_lead) return at - 1;
        from = at + 1;
    }
    return s.size();
}

// Length in bytes of the code point that starts at `i` (i < s.size()).
std::size_t code_point_length(std::string_view s, std::size_t i) noexcept {
    std::size_t next = i;
    utf8::next(s, next);
    return next - i;
}

// Applies one legacy code to the running look.
void apply_code(char32_t code, std::optional<TextColor>& color, Style& style) noexcept {
    if (code >= 'A' && code <= 'Z') code = code - 'A' + 'a';
    // A colour also clears the styles, so a bold code counts only after the colour code, not
    // before it.
    if (auto named = NamedColor::from_code(code)) {
        color = *named;
        style = Style{};
        return;
    }
    switch (code) {
        case 'k': style.obfuscated = true; break;
        case 'l': style.bold = true; break;
        case 'm': style.strikethrough = true; break;
        case 'n': style.underlined = true; break;
        case 'o': style.italic = true; break;
        case 'r':
            color.reset();
            style = Style{};
            break;
        // An unknown code changes nothing, but parse has already consumed it, so it does not
        // appear in the text.
        default: break;
    }
}

}  // namespace

// A span is closed before the code that follows it is applied, so it keeps the look its text was
// read under. "a§lb§r" gives "a" plain and "b" bold, and no third span, as nothing follows the
// reset.
Quorin Quorin::parse(std::string_view s) {
    std::vector<Span> spans;
    std::optional<TextColor> color;
    Style style;
    std::string pending;
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t section = find_section(s, i);
        pending.append(s.data() + i, section - i);
        if (section == s.size()) break;
        std::size_t code_at = section + 2;
        if (code_at == s.size()) {  // a trailing "§" is ordinary text
            pending.append("\xC2\xA7");
            break;
        }
        // Codes in a row, as in "§l§o", add up without leaving empty spans between them.
        if (!pending.empty()) {
            spans.push_back(Span{std::move(pending), color, style});
            // A moved-from string has unspecified contents, so it must be cleared before reuse.
            pending.clear();
        }
        i = code_at;
        // Takes a whole code point, so a multi-byte character after "§" is never split: in "§§a"
        // the second sign is the (unknown) code and "a" remains.
        apply_code(utf8::next(s, i), color, style);
    }
    if (!pending.empty()) spans.push_back(Span{std::move(pending), color, style});
    return Quorin(std::move(spans));
}

std::string Quorin::to_legacy() const {
    std::string out;
    for (const Span& span : spans_) {
        // The colour must come before the style codes, since reading a colour clears them. A
        // colour that is not named is left out.
        if (span.color && span.color->is_named()) {
            out.append("\xC2\xA7");
            out.push_back(span.color->named().code());
        }
        const Style& st = span.style;
        // The letter can share the literal only because it is not a hex digit; one from a to f
        // would be read as part of the \xA7 escape.
        if (st.bold) out.append("\xC2\xA7l");
        if (st.italic) out.append("\xC2\xA7o");
        if (st.underlined) out.append("\xC2\xA7n");
        if (st.strikethrough) out.append("\xC2\xA7m");
        if (st.obfuscated) out.append("\xC2\xA7k");
        out.append(span.text);
    }
    return out;
}

std::string Quorin::plain_text() const {
    std::size_t total = 0;
    for (const Span& span : spans_) total += span.text.size();
    std::string out;
    out.reserve(total);
    for (const Span& span : spans_) out.append(span.text);
    return out;
}

namespace {

// Appends a byte value in decimal.
void append_decimal(std::string& out, std::uint8_t v) {
    if (v >= 100) out.push_back(static_cast<char>('0' + v / 100));
    // Tests the whole value, not the digit, so that 205 keeps its middle zero.
    if (v >= 10) out.push_back(static_cast<char>('0' + v / 10 % 10));
    out.push_back(static_cast<char>('0' + v % 10));
}

}  // namespace

std::string Quorin::to_ansi() const {
    std::string out;
    for (const Span& span : spans_) {
        if (span.text.empty()) continue;
        const Style& st = span.style;
        if (!span.color && !st.bold && !st.italic && !st.underlined && !st.strikethrough) {
            out.append(span.text);
            continue;
        }
        out.append("\x1b[");
        bool first = true;
        auto code = [&](std::string_view c) {
            if (!first) out.push_back(';');
            out.append(c);
            first = false;
        };
        if (span.color) {
            const Rgb c = span.color->rgb();
            // Only this prefix goes through `code`; the components bring their own separators.
            // Bold text in 255, 85, 85 starts with ESC[38;2;255;85;85;1m.
            code("38;2;");
            append_decimal(out, c.r);
            out.push_back(';');
            append_decimal(out, c.g);
            out.push_back(';');
            append_decimal(out, c.b);
        }
        if (st.bold) code("1");
        if (st.italic) code("3");
        if (st.underlined) code("4");
        if (st.strikethrough) code("9");
        // The reset after each styled span lets the next one state just its own look.
        out.append("m").append(span.text).append("\x1b[0m");
    }
    return out;
}

namespace {

// Appends `text` with the five HTML-special characters as entities and line feeds as <br>.
void append_escaped(std::string& out, std::string_view text) {
    // Start of the run not yet copied. For "a<b", the hit at 1 copies "a" and the entity and moves
    // this to 2; the tail "b" is copied after the loop.
    std::size_t plain_from = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char* entity = nullptr;
        switch (text[i]) {
            case '&': entity = "&amp;"; break;
            case '<': entity = "&lt;"; break;
            case '>': entity = "&gt;"; break;
            case '"': entity = "&quot;"; break;
            case '\'': entity = "&#x27;"; break;
            case '\n': entity = "<br>"; break;
            // Continues the for loop, so an ordinary byte stays in the pending run.
            default: continue;
        }
        out.append(text.data() + plain_from, i - plain_from).append(entity);
        plain_from = i + 1;
    }
    out.append(text.data() + plain_from, text.size() - plain_from);
}

}  // namespace

std::string Quorin::to_html() const {
    std::string out;
    for (const Span& span : spans_) {
        if (span.text.empty()) continue;
        const Style& st = span.style;
        std::string style;
        auto add = [&style](std::string_view property) {
            if (!style.empty()) style.push_back(';');
            style.append(property);
        };
        if (span.color) add("color:" + span.color->to_hex());
        if (st.bold) add("font-weight:bold");
        if (st.italic) add("font-style:italic");
        // Both lines must share one property, because a second text-decoration would override the
        // first.
        if (st.underlined || st.strikethrough) {
            add(st.underlined && st.strikethrough ? "text-decoration:underline line-through"
                : st.underlined                   ? "text-decoration:underline"
                                                  : "text-decoration:line-through");
        }
        if (style.empty() && !st.obfuscated) {
            append_escaped(out, span.text);
            continue;
        }
        out.append("<span");
        if (st.obfuscated) out.append(" class=\"obfuscated\"");
        if (!style.empty()) out.append(" style=\"").append(style).append("\"");
        out.push_back('>');
        append_escaped(out, span.text);
        out.append("</span>");
    }
    return out;
}

Quorin Quorin::concat(Quorin first, Quorin second) {
    auto& spans = first.spans_;
    spans.reserve(spans.size() + second.spans_.size());
    for (Span& span : second.spans_) spans.push_back(std::move(span));
    return first;
}

// Spans may exist and all hold empty text, so the number of spans does not decide this.
bool Quorin::is_empty() const noexcept {
    for (const Span& span : spans_)
        if (!span.text.empty()) return false;
    return true;
}

SpanBuilder Quorin::span(std::string text) const { return SpanBuilder(spans_, std::move(text)); }

// The new span starts without colour or style; nothing carries over from the one before.
SpanBuilder&& SpanBuilder::then(std::string text) && {
    spans_.push_back(std::move(current_));
    current_ = Span{std::move(text), std::nullopt, Style{}};
    return std::move(*this);
}

// The newest span joins the others only here. The spans are moved out, which uses up the builder.
Quorin SpanBuilder::build() && {
    spans_.push_back(std::move(current_));
    return Quorin(std::move(spans_));
}

std::string strip_codes(std::string_view s) {
    std::string out;
    // The output is never longer than the input, so one allocation is enough.
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t section = find_section(s, i);
        out.append(s.data() + i, section - i);
        if (section == s.size()) break;
        i = section + 2;
        // A trailing "§" has no code to skip and is dropped, whereas parse keeps it as text.
        if (i < s.size()) i += code_point_length(s, i);
    }
    return out;
}

// Counts code points outside the codes, control characters included: "§aé!" skips three bytes and
// gives 2.
std::size_t count_visible_chars(std::string_view s) noexcept {
    std::size_t visible = 0;
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t section = find_section(s, i);
        visible += utf8::count(s.substr(i, section - i));
        if (section == s.size()) break;
        i = section + 2;
        if (i < s.size()) i += code_point_length(s, i);
    }
    return visible;
}

}  // namespace quorin
