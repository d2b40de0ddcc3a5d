// Test helpers for span lists: spans written as (text, color, legacy format codes),
// and readable failure output for them.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "text.hpp"

namespace quorin {
inline void PrintTo(const Span& s, std::ostream* os) {
    *os << '"' << s.text << '"';
    if (s.color) *os << ' ' << (s.color->is_named() ? std::string(s.color->named().name()) : s.color->to_hex());
    const Style& f = s.style;
    if (f.bold) *os << " bold";
    if (f.italic) *os << " italic";
    if (f.underlined) *os << " underlined";
    if (f.strikethrough) *os << " strikethrough";
    if (f.obfuscated) *os << " obfuscated";
}
}  // namespace quorin

namespace quorin::test_spans {

/// The flags named by legacy codes: "lo" is bold and italic.
inline Style flags(const char* codes) {
    Style s;
    for (const char* c = codes; *c; ++c) {
        switch (*c) {
            case 'l': s.bold = true; break;
            case 'o': s.italic = true; break;
            case 'n': s.underlined = true; break;
            case 'm': s.strikethrough = true; break;
            case 'k': s.obfuscated = true; break;
        }
    }
    return s;
}

inline Span span(std::string text, std::optional<TextColor> color = std::nullopt, const char* style = "") {
    return Span{std::move(text), color, flags(style)};
}

}  // namespace quorin::test_spans
