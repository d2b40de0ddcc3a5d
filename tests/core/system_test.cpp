// The font system over the embedded fonts: measuring, the font-set facts, slots and drawing.
#include "system.hpp"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace quorin {
namespace {

// Infinite and NaN sizes go through the same arithmetic as ordinary ones, so the tests can demand
// an exact infinity, or a NaN found with std::isnan.
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
// ConcurrentFirstUses walks this array twice and pairs results by position, so the reference pass
// and the threads must both use this order.
constexpr FontStyle all_styles[] = {FontStyle::Regular, FontStyle::Bold, FontStyle::Italic,
                                    FontStyle::BoldItalic};

// Advance in font units at 1200 units per em, computed the way the system does.
float units(float u, float size) { return u * (size / 1200.0f); }

// ---------------------------------------------------------------------------
// Measuring text

struct TextCase {
    const char* text;
    const char* same_as;  // measures exactly like this text
};

TEST(MeasureText, SectionCodesAndControls) {
    const TextCase cases[] = {
        {"", ""},
        {"\u00a7", ""},
        {"\u00a7a", ""},
        {"x\u00a7", "x"},
        {"\u00a7\u00a7x", "x"},
        {"\u00a7abc", "bc"},
        {"\u00a7lbold\u00a7r", "bold"},
        {"a\tb\nc\x7f" "d\u0085e\r", "abcde"},
        {"\u00a7\u00e9x", "x"},  // the code character may be any code point
    };
    const FontSystem fonts = FontSystem::modern();
    for (const auto& c : cases) {
        // Exact float equality is intended: skipped characters must add nothing to the running
        // sum, not even a rounding difference.
        EXPECT_EQ(fonts.measure_text(c.text, 16.0f), fonts.measure_text(c.same_as, 16.0f))
            << c.text;
    }
    // The loop compares measurements with each other, so a wrong width common to both sides would
    // pass it. These two lines tie the empty result to zero.
    EXPECT_EQ(fonts.measure_text("", 16.0f), 0.0f);
    EXPECT_EQ(fonts.measure_text("\u00a7a", 16.0f), 0.0f);
}

// measure_text_family reads no formatting codes, so a section sign has a width of its own here and
// the "c" after it is kept. Control characters are still dropped, as the last check shows.
TEST(MeasureText, FamilyCountsSectionSigns) {
    const FontSystem fonts = FontSystem::modern();
    const float sign = fonts.measure_char(U'\u00a7', FontStyle::Regular, 16.0f);
    const float c = fonts.measure_char(U'c', FontStyle::Regular, 16.0f);
    EXPECT_EQ(fonts.measure_text_family("\u00a7c", FontFamily::Minecraft, 16.0f), sign + c);
    // Without signs or controls, the Minecraft family and the plain text measure must agree, since
    // both come down to the regular game face.
    EXPECT_EQ(fonts.measure_text_family("hello", FontFamily::Minecraft, 16.0f),
              fonts.measure_text("hello", 16.0f));
    EXPECT_EQ(fonts.measure_text_family("a\tb\x7f\u0085", FontFamily::Minecraft, 16.0f),
              fonts.measure_text("ab", 16.0f));
}

TEST(MeasureText, NoBreakSpaceIsMeasuredFromTheFont) {
    const FontSystem fonts = FontSystem::modern();
    // U+0020 is a fixed fraction of the size, but U+00A0 takes its advance from the face like any
    // other character. The expected value is built from the face's font units for that reason.
    const Face& face = fonts.font_for_style(FontStyle::Regular);
    EXPECT_EQ(fonts.measure_text("\u00a0", 12.0f),
              units(face.char_advance_units(0xA0), 12.0f));
    // If the face lacked this character, the comparison above would hold with the width of glyph 0
    // and prove nothing about the no-break space.
    EXPECT_NE(face.glyph_index(0xA0), 0u);
}

TEST(MeasureText, SumsInTextOrder) {
    const FontSystem fonts = FontSystem::modern();
    const std::string text = "Hello, World! 12 \u00e9";
    float sum = 0.0f;
    // The loop has no increment because utf8::next moves i past the character it decodes. Float
    // addition depends on order, so adding from the left, starting at zero, is what makes an exact
    // comparison possible; the size 13.7 gives advances that need rounding.
    for (std::size_t i = 0; i < text.size();) sum += fonts.measure_char(utf8::next(text, i), FontStyle::Regular, 13.7f);
    EXPECT_EQ(fonts.measure_text(text, 13.7f), sum);
}

// ---------------------------------------------------------------------------
// Measuring characters: the space, sizes, glyph 0

TEST(MeasureChar, SpaceIsFourTenthsInEveryStyleAndFamily) {
    const FontSystem fonts = FontSystem::legacy();
    // Zero and negative sizes are included because the space is a plain product with no clamping:
    // size -2 gives a width of -0.8.
    for (float size : {16.0f, 10.0f, 7.3f, 0.0f, -2.0f}) {
        const float want = size * 0.4f;
        for (FontStyle s : all_styles) EXPECT_EQ(fonts.measure_char(U' ', s, size), want);
        for (FontFamily f : {FontFamily::Minecraft, FontFamily::Enchanting, FontFamily::Illager})
            EXPECT_EQ(fonts.measure_char_family(U' ', f, size), want);
    }
    // The literal is the float nearest to 16 × 0.4f written out in full, so the rule is also
    // checked against a number that does not come from the same expression.
    EXPECT_EQ(fonts.measure_text(" ", 16.0f), 6.4000000953674316f);
    EXPECT_EQ(fonts.measure_text(" ", 10.0f), 4.0f);
}

TEST(MeasureChar, Sizes) {
    const FontSystem fonts = FontSystem::modern();
    // The regular "i" is 200 units wide, so at 12 pixels it measures 200 × 12 ÷ 1200 = 2; the bold
    // one is 300 units and measures 3.
    EXPECT_EQ(fonts.measure_char(U'i', FontStyle::Regular, 12.0f), 2.0f);
    EXPECT_EQ(fonts.measure_char(U'i', FontStyle::Bold, 12.0f), 3.0f);
    EXPECT_EQ(fonts.measure_char(U'W', FontStyle::Regular, 0.0f), 0.0f);
    EXPECT_EQ(fonts.measure_text("Wide text", 0.0f), 0.0f);
    // Measuring does not reject odd sizes: a negative size gives a negative width, NaN stays NaN
    // and infinity stays infinite. Callers that need a usable width must check the size
    // themselves.
    EXPECT_EQ(fonts.measure_char(U'i', FontStyle::Regular, -12.0f), -2.0f);
    EXPECT_TRUE(std::isnan(fonts.measure_char(U'i', FontStyle::Regular, nan)));
    EXPECT_EQ(fonts.measure_char(U'i', FontStyle::Regular, inf), inf);
    EXPECT_EQ(fonts.measure_char(U'i', FontStyle::Regular, 1e30f), units(200, 1e30f));
    // The quotient first: 200 × (7 ÷ 1200), not (200 × 7) ÷ 1200.
    EXPECT_EQ(fonts.measure_char(U'i', FontStyle::Regular, 7.0f), 200.0f * (7.0f / 1200.0f));
}

TEST(MeasureChar, UnmappedIsGlyphZero) {
    const FontSystem modern = FontSystem::modern();
    const FontSystem legacy = FontSystem::legacy();
    // The cases hold references to the two systems above, so those must stay alive for the whole
    // loop. The last member is the advance of glyph 0 in font units: 600 gives 6 pixels at size
    // 12, and 700 gives 7.
    struct Case {
        const FontSystem& fonts;
        FontStyle style;
        float units;
    } cases[] = {
        {modern, FontStyle::Regular, 600},    {modern, FontStyle::Italic, 600},
        {modern, FontStyle::Bold, 700},       {modern, FontStyle::BoldItalic, 700},
        {legacy, FontStyle::Regular, 600},    {legacy, FontStyle::Bold, 700},
    };
    for (const auto& c : cases) {
        // The lookup itself must give 0, which shows that the width below comes from the fallback
        // glyph and not from a real glyph that happens to be as wide.
        EXPECT_EQ(c.fonts.font_for_style(c.style).glyph_index(0xE000), 0u);
        EXPECT_EQ(c.fonts.measure_char(0xE000, c.style, 12.0f), units(c.units, 12.0f));
        // The highest code point there is takes the same path, so the lookup has to cope with the
        // very end of the range.
        EXPECT_EQ(c.fonts.measure_char(0x10FFFF, c.style, 12.0f), units(c.units, 12.0f));
    }
    for (FontFamily f : {FontFamily::Enchanting, FontFamily::Illager}) {
        EXPECT_EQ(modern.measure_char_family(0xE9, f, 12.0f), units(600, 12.0f));
    }
    // The Enchanting face has no digits, so each one measures as its glyph 0: 600 × 12 ÷ 1200 = 6.
    for (char32_t digit = U'0'; digit <= U'9'; ++digit) {
        EXPECT_EQ(modern.font_for_family(FontFamily::Enchanting).glyph_index(digit), 0u);
        EXPECT_EQ(modern.measure_char_family(digit, FontFamily::Enchanting, 12.0f), 6.0f);
    }
}

// ---------------------------------------------------------------------------
// Facts of the embedded font set

TEST(FontSet, AscentRatioIsThreeQuarters) {
    for (bool legacy : {false, true}) {
        const FontSystem fonts = legacy ? FontSystem::legacy() : FontSystem::modern();
        // The ratio is a share of the size, so family_ascent at 16 pixels must be 0.75 × 16 = 12,
        // as checked below.
        for (FontStyle s : all_styles) EXPECT_EQ(fonts.ascent_ratio(s), 0.75f);
        EXPECT_EQ(fonts.family_ascent(FontFamily::Minecraft, 16.0f), 12.0f);
        EXPECT_EQ(fonts.family_ascent(FontFamily::Illager, 16.0f), 12.0f);
    }
}

TEST(FontSet, FacesOfEachVariant) {
    for (bool legacy : {false, true}) {
        const FontSystem fonts = legacy ? FontSystem::legacy() : FontSystem::modern();
        // The range starts at 0x21 because the space is 0.4 of the size in every style and would
        // break the rule that bold is wider.
        for (char32_t c = 0x21; c <= 0x7E; ++c) {
            const float regular = fonts.measure_char(c, FontStyle::Regular, 12.0f);
            const float bold = fonts.measure_char(c, FontStyle::Bold, 12.0f);
            // One pixel at size 12 is 100 font units. The comparison can be exact because these
            // advances come out as whole pixels at this size.
            EXPECT_EQ(bold, regular + 1.0f) << "U+" << std::hex << unsigned(c);
            EXPECT_EQ(fonts.measure_char(c, FontStyle::Italic, 12.0f), regular);
            EXPECT_EQ(fonts.measure_char(c, FontStyle::BoldItalic, 12.0f), bold);
        }
        // Beyond ASCII too, italic follows regular and bold italic follows bold.
        for (char32_t c : {0xE9, 0x4E00, 0x3042, 0x0416}) {
            EXPECT_EQ(fonts.measure_char(c, FontStyle::Italic, 12.0f),
                      fonts.measure_char(c, FontStyle::Regular, 12.0f));
            EXPECT_EQ(fonts.measure_char(c, FontStyle::BoldItalic, 12.0f),
                      fonts.measure_char(c, FontStyle::Bold, 12.0f));
        }
    }
}

TEST(FontSet, Variants) {
    const FontSystem modern = FontSystem::modern();
    const FontSystem legacy = FontSystem::legacy();
    const std::string alnum = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // The variants agree on ASCII letters and digits and differ on the accented and the Chinese
    // character below. Text limited to letters and digits therefore cannot tell whether the right
    // variant was loaded.
    EXPECT_EQ(modern.measure_text(alnum, 16.0f), legacy.measure_text(alnum, 16.0f));
    EXPECT_NE(modern.measure_text("\u00e9", 16.0f), legacy.measure_text("\u00e9", 16.0f));
    EXPECT_NE(modern.measure_text("\u4e00", 16.0f), legacy.measure_text("\u4e00", 16.0f));
    EXPECT_NE(modern.font_for_style(FontStyle::Regular).glyph_index(0x1F525), 0u);
    EXPECT_EQ(legacy.font_for_style(FontStyle::Regular).glyph_index(0x1F525), 0u);
    // Two values of one variant measure alike, each from its own faces.
    const FontSystem other = FontSystem::modern();
    EXPECT_EQ(other.measure_text("Hello \u00e9\u4e00\U0001F525", 9.5f),
              modern.measure_text("Hello \u00e9\u4e00\U0001F525", 9.5f));
    // Game faces belong to one FontSystem, so two systems give different addresses. The Illager
    // face is process-wide, so both systems hand out the same object.
    EXPECT_NE(&other.font_for_style(FontStyle::Regular), &modern.font_for_style(FontStyle::Regular));
    EXPECT_EQ(&other.font_for_family(FontFamily::Illager), &modern.font_for_family(FontFamily::Illager));
}

TEST(FontSet, StyleOfSpan) {
    EXPECT_EQ(font_style(Style{}), FontStyle::Regular);
    EXPECT_EQ(font_style(Style{.underlined = true, .strikethrough = true, .obfuscated = true}),
              FontStyle::Regular);
    EXPECT_EQ(font_style(Style{.bold = true}), FontStyle::Bold);
    EXPECT_EQ(font_style(Style{.italic = true}), FontStyle::Italic);
    EXPECT_EQ(font_style(Style{.bold = true, .italic = true}), FontStyle::BoldItalic);
}

// ---------------------------------------------------------------------------
// Slots: parsing on first use, failures and retries

TEST(FontSlots, EachFaceParsedOnFirstUse) {
    const FontSystem fonts = FontSystem::modern();
    // Construction parses nothing. From here on the order of the calls matters, because every
    // expected count depends on which slots the earlier lines have filled.
    EXPECT_EQ(fonts.parse_count(), 0);
    fonts.measure_text("   \t\u00a7a", 16.0f);  // spaces, controls and codes need no font
    EXPECT_EQ(fonts.parse_count(), 0);
    fonts.measure_text("plain text", 16.0f);
    EXPECT_EQ(fonts.parse_count(), 1);
    // Bold italic has a slot of its own, so its first use adds one parse and leaves the regular
    // slot alone.
    fonts.measure_text_styled("bold italic", FontStyle::BoldItalic, 16.0f);
    EXPECT_EQ(fonts.parse_count(), 2);
    fonts.measure_text("again", 16.0f);
    fonts.measure_text_styled("again", FontStyle::BoldItalic, 16.0f);
    // Drawing takes the face from the same slot as measuring, so the count stays at 2.
    fonts.rasterize(U'a', FontStyle::Regular, 16.0f);
    EXPECT_EQ(fonts.parse_count(), 2);

    // The process-wide fonts are parsed once, whatever the number of FontSystems.
    FontSystem::legacy().measure_text_family("abc", FontFamily::Enchanting, 8.0f);
    // The count is read after the Enchanting font has been used once and is then compared with
    // itself. A fixed number would depend on which tests ran earlier in the same process.
    const int shared = shared_font_parse_count();
    FontSystem::modern().measure_text_family("abc", FontFamily::Enchanting, 8.0f);
    EXPECT_EQ(shared_font_parse_count(), shared);
}

TEST(FontSlots, MovedValueKeepsItsFaces) {
    FontSystem a = FontSystem::legacy();
    // Asking for the face fills the slot before the move, so there is an address to compare
    // afterwards.
    const Face* face = &a.font_for_style(FontStyle::Regular);
    FontSystem b = std::move(a);
    EXPECT_TRUE(b.is_legacy());
    // The same address shows that the face was handed over and not parsed again or copied;
    // references taken before a move stay valid. The parse count moves along with it.
    EXPECT_EQ(&b.font_for_style(FontStyle::Regular), face);
    EXPECT_EQ(b.parse_count(), 1);
}

FontSources embedded_sources() {
    // The four game faces are stored in the order of the FontStyle values, which lets the tests
    // below use one number both as an index here and as a style.
    FontSources s{};
    for (int i = 0; i < 4; ++i) s.game[i] = embedded::modern_face(i);
    s.enchanting = embedded::enchanting();
    s.illager = embedded::illager();
    return s;
}

TEST(FontSlots, DamagedFontFailsAndIsRetried) {
    struct Case {
        int damaged;  // 0-3 a game face, 4 Enchanting, 5 Illager
        const char* message;
    } cases[] = {
        {0, "Failed to load font: \"unknown file format\""},
        {3, "Failed to load font: \"unknown file format\""},
        {4, "Failed to load enchanting font: \"unknown file format\""},
        {5, "Failed to load illager font: \"unknown file format\""},
    };
    for (const auto& c : cases) {
        const auto good = c.damaged < 4 ? embedded::modern_face(c.damaged)
                          : c.damaged == 4 ? embedded::enchanting()
                                           : embedded::illager();
        // The junk buffer has the size of the good file so that the good bytes can later be copied
        // over it in place. The sources keep pointing at this buffer, so it must not be
        // reallocated while the FontSystem is in use.
        std::vector<unsigned char> bytes(good.size, 0x5A);
        FontSources sources = embedded_sources();
        embedded::FontFile damaged{bytes.data(), bytes.size()};
        if (c.damaged < 4) sources.game[c.damaged] = damaged;
        else (c.damaged == 4 ? sources.enchanting : sources.illager) = damaged;
        const FontSystem fonts = FontSystem::from_sources(false, sources);
        auto use = [&] {
            if (c.damaged < 4) return fonts.measure_char(U'a', FontStyle(c.damaged), 12.0f);
            // Subtracting 3 turns the case number into a FontFamily: 4 becomes 1 for Enchanting
            // and 5 becomes 2 for Illager. This depends on Minecraft being 0 and on the order of
            // the enumerators.
            return fonts.measure_char_family(U'a', FontFamily(c.damaged - 3), 12.0f);
        };
        // Two attempts show that a failure is not remembered: the second use parses again and
        // reports the same message.
        for (int attempt = 1; attempt <= 2; ++attempt) {
            try {
                use();
                ADD_FAILURE() << "no error for " << c.damaged;
            } catch (const FontLoadError& e) {
                EXPECT_STREQ(e.what(), c.message);
            }
            // A failed parse counts as well, so the count equals the number of attempts so far.
            EXPECT_EQ(fonts.parse_count(), attempt);
        }
        // The other slots are untouched and work.
        EXPECT_EQ(fonts.measure_char(U'i', FontStyle(c.damaged == 0 ? 1 : 0), 12.0f),
                  c.damaged == 0 ? 3.0f : 2.0f);
        // Mended bytes: the next use parses again and succeeds.
        std::copy(good.data, good.data + good.size, bytes.begin());
        // The "a" measures 6 pixels in these faces except bold italic, case 3, where it is one
        // pixel wider.
        EXPECT_EQ(use(), c.damaged == 3 ? 7.0f : 6.0f);
        // Two failures, one parse of an undamaged slot and one successful retry make four.
        EXPECT_EQ(fonts.parse_count(), 4);
    }
}

// ---------------------------------------------------------------------------
// Reading the tables: our checks, FreeType on first drawing, the character map

// A modifiable copy of a font file, addressed through its table records.
struct FontBytes {
    // This vector owns the bytes that file() points into, so the object must outlive every Face or
    // FontSystem built on it.
    std::vector<unsigned char> bytes;

    explicit FontBytes(embedded::FontFile f) : bytes(f.data, f.data + f.size) {}
    // The result is a view and not a copy. Edits in place show through it, but a resize or insert
    // can move the buffer, so call this again after changing the length.
    embedded::FontFile file() const { return {bytes.data(), bytes.size()}; }

    // Font files store numbers with the high byte first: the bytes 0x12 0x34 read as 0x1234. There
    // is no bounds check, so `at` and the byte after it must lie inside the buffer.
    std::uint32_t get16(std::size_t at) const { return (bytes[at] << 8) | bytes[at + 1]; }
    std::uint32_t get32(std::size_t at) const { return (get16(at) << 16) | get16(at + 2); }
    // The casts keep the low eight bits of each part, so a value above 0xFFFF loses its upper half
    // without notice.
    void put16(std::size_t at, std::uint32_t v) {
        bytes[at] = static_cast<unsigned char>(v >> 8);
        bytes[at + 1] = static_cast<unsigned char>(v);
    }
    void put32(std::size_t at, std::uint32_t v) {
        put16(at, v >> 16);
        put16(at + 2, v & 0xFFFF);
    }
    // Offset of the table record for `tag` in a plain (not collection) file.
    std::size_t record(const char* tag) const {
        // The table count is at offset 4 and the 16-byte records start at offset 12, so the third
        // record is at 12 + 16 × 2 = 44.
        for (std::size_t i = 0; i < get16(4); ++i) {
            if (std::memcmp(&bytes[12 + 16 * i], tag, 4) == 0) return 12 + 16 * i;
        }
        // This failure does not stop the test. The 0 returned next makes the other helpers work on
        // the start of the file, so look at this message first when several appear.
        ADD_FAILURE() << "no table " << tag;
        return 0;
    }
    // Within a record the tag is at 0, a checksum at 4, the table's offset at 8 and its length at
    // 12.
    std::size_t table(const char* tag) const { return get32(record(tag) + 8); }
    std::uint32_t length(const char* tag) const { return get32(record(tag) + 12); }
    std::uint32_t size() const { return std::uint32_t(bytes.size()); }
    // This changes what the directory claims and moves no table data. The checksums are not
    // updated by any of these helpers.
    void set_offset(const char* tag, std::uint32_t v) { put32(record(tag) + 8, v); }
    void set_length(const char* tag, std::uint32_t v) { put32(record(tag) + 12, v); }
    // Exactly four bytes are copied, so `to` must have at least four characters. Afterwards the
    // table can be found just by its new tag, which is also how a test undoes the change.
    void rename(const char* tag, const char* to) { std::memcpy(&bytes[record(tag)], to, 4); }
    // Marks the file a collection whose first font starts at `offset`.
    void make_collection(std::uint32_t offset) {
        // The tag and the first font offset are all that is written. The offset lands on the first
        // table record of the plain file, so record() cannot be relied on after this call.
        std::memcpy(bytes.data(), "ttcf", 4);
        put32(12, offset);
    }
};

std::string parse_error(embedded::FontFile file) {
    try {
        // A successful parse returns a fixed word and not an empty string, so one string
        // comparison covers both outcomes. Exceptions of other types pass through and fail the
        // test.
        Face::parse(file, "font");
    } catch (const FontLoadError& e) {
        return e.what();
    }
    return "(parsed)";
}

TEST(FontTables, DamageIsReportedAtParse) {
    // Each damage to a copy of the Illager font, and the text it gives.
    using F = FontBytes&;
    // The lengths sit just below a limit. The directory cut at 40 bytes leaves 28 after the
    // 12-byte header, less than two records. The cut at 14 ends inside the collection's first
    // offset, which takes bytes 12 to 15.
    struct Case {
        const char* damage;
        // A plain function pointer is enough because the lambdas capture nothing. The hmtx offset
        // 0xFFFFFFF0 is there for the bounds check: added to a length of 16 or more in 32 bits it
        // would wrap to a small number and seem to fit.
        void (*apply)(FontBytes&);
        // A full horizontal metric takes 4 bytes, so a table of L bytes holds at most L ÷ 4 of
        // them. The last case asks for one more than that.
        const char* text;  // the message is: Failed to load font: "<text>"
    } cases[] = {
        {"11 bytes", [](F f) { f.bytes.resize(11); }, "unknown file format"},
        {"not sfnt", [](F f) { std::memcpy(f.bytes.data(), "wOFF", 4); }, "unknown file format"},
        {"directory cut", [](F f) { f.bytes.resize(40); }, "table directory out of bounds"},
        {"ttcf cut", [](F f) { f.make_collection(0); f.bytes.resize(14); },
         "collection header out of bounds"},
        {"ttcf far", [](F f) { f.make_collection(0xFFFFFF00); }, "table directory out of bounds"},
        {"no hhea", [](F f) { f.rename("hhea", "hhex"); }, "missing hhea table"},
        {"no maxp", [](F f) { f.rename("maxp", "maxq"); }, "missing maxp table"},
        {"no hmtx", [](F f) { f.rename("hmtx", "hmtz"); }, "missing hmtx table"},
        {"head short", [](F f) { f.set_length("head", 53); }, "head table too short"},
        {"hhea short", [](F f) { f.set_length("hhea", 35); }, "hhea table too short"},
        {"maxp short", [](F f) { f.set_length("maxp", 5); }, "maxp table too short"},
        {"hmtx long", [](F f) { f.set_length("hmtx", f.size()); }, "hmtx table out of bounds"},
        {"hmtx far", [](F f) { f.set_offset("hmtx", 0xFFFFFFF0); }, "hmtx table out of bounds"},
        {"cmap far", [](F f) { f.set_offset("cmap", f.size()); }, "cmap table out of bounds"},
        {"em 0", [](F f) { f.put16(f.table("head") + 18, 0); }, "invalid units per em"},
        {"0 metrics", [](F f) { f.put16(f.table("hhea") + 34, 0); }, "invalid horizontal metrics"},
        {"metrics > hmtx", [](F f) { f.put16(f.table("hhea") + 34, f.length("hmtx") / 4 + 1); },
         "invalid horizontal metrics"},
    };
    for (const auto& c : cases) {
        // Every case starts from a fresh copy, so one damage cannot hide or cause the error of
        // another.
        FontBytes font(embedded::illager());
        c.apply(font);
        EXPECT_EQ(parse_error(font.file()), "Failed to load font: \"" + std::string(c.text) + '"')
            << c.damage;
    }
    // The untouched font must parse, which shows that the errors above come from the damage and
    // not from the font.
    EXPECT_EQ(parse_error(embedded::illager()), "(parsed)");
}

TEST(FontTables, FreeTypeRejectsOnlyAtFirstDrawing) {
    // Without its loca table the file still measures, but FreeType refuses it.
    FontBytes font(embedded::illager());
    font.rename("loca", "locx");
    FontSources sources = embedded_sources();
    sources.illager = font.file();
    const FontSystem fonts = FontSystem::from_sources(false, sources);
    // The widths come from tables that the parser reads without FreeType, so they must equal those
    // of an intact system although the outlines cannot be found.
    EXPECT_EQ(fonts.measure_text_family("A!", FontFamily::Illager, 12.0f),
              FontSystem::modern().measure_text_family("A!", FontFamily::Illager, 12.0f));
    EXPECT_EQ(fonts.family_ascent(FontFamily::Illager, 16.0f), 12.0f);
    EXPECT_EQ(fonts.parse_count(), 1);
    // Sizes that draw nothing need no FreeType.
    EXPECT_TRUE(fonts.rasterize_family(U'A', FontFamily::Illager, 0.0f).coverage.empty());
    // The slot stays filled while the FreeType face is missing, so each drawing tries to make that
    // face again and throws again.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        try {
            fonts.rasterize_family(U'A', FontFamily::Illager, 12.0f);
            ADD_FAILURE() << "no error";
        } catch (const FontLoadError& e) {
            EXPECT_STREQ(e.what(),
                         "Failed to load illager font: \"locations (loca) table missing\"");
        }
    }
    // Mended, the next drawing makes the FreeType face; the slot was never refilled.
    font.rename("locx", "loca");
    // The rename wrote into the buffer that the FontSystem still points to, so the repair is
    // visible without building a new system.
    EXPECT_EQ(fonts.rasterize_family(U'A', FontFamily::Illager, 12.0f).coverage,
              FontSystem::modern().rasterize_family(U'A', FontFamily::Illager, 12.0f).coverage);
    // One parse covers measuring, two failed drawings and the successful one: making the FreeType
    // face is a separate step that does not count.
    EXPECT_EQ(fonts.parse_count(), 1);
}

// FreeType's reading of the same file, as the reference for ours.
class FreeTypeFace {
public:
    explicit FreeTypeFace(embedded::FontFile file) {
        EXPECT_EQ(FT_Init_FreeType(&lib_), 0);
        // FreeType does not copy a memory font, so the file's bytes must stay in place until the
        // destructor has run.
        EXPECT_EQ(FT_New_Memory_Face(lib_, file.data, FT_Long(file.size), 0, &face_), 0);
        EXPECT_EQ(FT_Select_Charmap(face_, FT_ENCODING_UNICODE), 0);
    }
    ~FreeTypeFace() {
        // The face goes first, because closing the library also destroys the faces it still holds
        // and the handle would then be dangling.
        FT_Done_Face(face_);
        FT_Done_FreeType(lib_);
    }
    std::uint32_t glyph(char32_t ch) const { return FT_Get_Char_Index(face_, ch); }
    FT_Face face() const { return face_; }
    std::uint32_t advance(std::uint32_t glyph) const {
        FT_Fixed units = 0;
        // With FT_LOAD_NO_SCALE the advance comes back in whole font units and not as a 16.16
        // fixed-point number, so no size has to be set and the cast loses no fraction.
        FT_Get_Advance(face_, glyph, FT_LOAD_NO_SCALE, &units);
        return std::uint32_t(units);
    }

private:
    FT_Library lib_ = nullptr;
    FT_Face face_ = nullptr;
};

TEST(CharacterMap, AgreesWithFreeType) {
    // Modern files read format 12; with that subtable's record made non-Unicode, format 4.
    FontBytes bmp_only(embedded::modern_face(0));
    const std::size_t cmap = bmp_only.table("cmap");
    // The cmap table has its record count at offset 2 and 8-byte records from offset 4: platform,
    // encoding, then a 32-bit subtable offset.
    for (std::size_t i = 0; i < bmp_only.get16(cmap + 2); ++i) {
        const std::size_t r = cmap + 4 + 8 * i;
        // The subtable offset counts from the start of cmap, hence the addition; the first field
        // found there is the format. Just the encoding number changes, so the map stays in the
        // file but is no longer offered as Unicode.
        if (bmp_only.get16(bmp_only.get32(r + 4) + cmap) == 12) bmp_only.put16(r + 2, 0);  // 3/0
    }
    const embedded::FontFile files[] = {embedded::modern_face(0), bmp_only.file(),
                                        embedded::legacy_face(1), embedded::enchanting()};
    for (const auto& file : files) {
        const auto face = Face::parse(file, "font");
        const FreeTypeFace reference(file);
        std::size_t mapped = 0;
        // The loop covers all 1,114,112 code points, surrogates included. ASSERT ends the test at
        // the first difference, where EXPECT could print a message for every one.
        for (char32_t ch = 0; ch <= 0x10FFFF; ++ch) {
            const std::uint32_t glyph = face->glyph_index(ch);
            ASSERT_EQ(glyph, reference.glyph(ch)) << "U+" << std::hex << unsigned(ch);
            mapped += glyph != 0;
            if (ch < 0x3000) {
                ASSERT_EQ(face->char_advance_units(ch), reference.advance(glyph)) << unsigned(ch);
            }
        }
        // Two readers that both find nothing would agree everywhere, so this makes sure that a
        // real map was compared.
        EXPECT_GT(mapped, 50u);
    }
    // Above the BMP only format 12 maps anything.
    EXPECT_NE(Face::parse(embedded::modern_face(0), "font")->glyph_index(0x1F525), 0u);
    EXPECT_EQ(Face::parse(bmp_only.file(), "font")->glyph_index(0x1F525), 0u);
}

// The tables the build read from each embedded font are those the parser reads from its bytes,
// and a face made from them measures, maps and reads outlines as the parsed face does.
TEST(BuildTables, MatchTheParserOnEveryEmbeddedFont) {
    std::vector<embedded::FontFile> files = {embedded::enchanting(), embedded::illager()};
    for (int s = 0; s < 4; ++s) {
        files.push_back(embedded::modern_face(s));
        files.push_back(embedded::legacy_face(s));
    }
    // Two shared fonts and four faces of each variant make ten files, and the build must have made
    // tables for exactly that many.
    EXPECT_EQ(embedded::all_face_tables().size(), files.size());
    for (const auto& file : files) {
        ASSERT_NE(file.tables, nullptr);
        const auto parsed = Face::parse(file, "font");
        // This compares contents, while the pointer check below shows that a face built from a
        // file with tables uses those very tables and keeps no copy. They must therefore outlive
        // the face.
        EXPECT_TRUE(parsed->tables() == *file.tables);
        const Face built(file, "font");
        EXPECT_EQ(&built.tables(), file.tables);
        EXPECT_EQ(built.units_per_em(), parsed->units_per_em());
        EXPECT_EQ(built.ascent(), parsed->ascent());
        EXPECT_EQ(built.num_glyphs(), parsed->num_glyphs());
        const FontBox a = built.box(), b = parsed->box();
        EXPECT_TRUE(a.x_min == b.x_min && a.y_min == b.y_min && a.x_max == b.x_max && a.y_max == b.y_max);
        UnitOutline mine, theirs;
        // Every character below U+0800 is checked, then every 97th up to U+30000: 0x800, 0x861,
        // 0x8C2 and so on. This samples the large blocks without visiting them all.
        for (char32_t ch = 0; ch < 0x30000; ch += (ch < 0x800 ? 1 : 97)) {
            const std::uint32_t glyph = built.glyph_index(ch);
            ASSERT_EQ(glyph, parsed->glyph_index(ch)) << unsigned(ch);
            ASSERT_EQ(built.char_advance_units(ch), parsed->char_advance_units(ch)) << unsigned(ch);
            // The two readers must also agree on whether an outline can be read at all, not just
            // on its points.
            ASSERT_EQ(built.read_outline(glyph, mine), parsed->read_outline(glyph, theirs));
            ASSERT_EQ(mine.points.size(), theirs.points.size());
        }
    }
}

// Our outline reader against FreeType's unscaled, unhinted loading, glyph by glyph over every
// embedded font: the same points, tags and contours reach the rasterizer, so drawing is the
// same. Every outline that text can reach also lies within the head table's box, which drawing
// trusts to skip glyphs that cannot reach the canvas.
TEST(Outlines, OurReaderAgreesWithFreeTypeOnEveryGlyph) {
    std::vector<embedded::FontFile> files = {embedded::enchanting(), embedded::illager()};
    for (int s = 0; s < 4; ++s) {
        files.push_back(embedded::modern_face(s));
        files.push_back(embedded::legacy_face(s));
    }
    for (const auto& file : files) {
        const auto face = Face::parse(file, "font");
        const FreeTypeFace reference(file);
        const FontBox box = face->box();
        // The glyphs text can reach: glyph 0 and those the character map gives. (The parts that
        // composites share are stored where they first occurred and may lie outside the box.)
        std::vector<bool> reachable(face->num_glyphs(), false);
        // Glyph 0 is marked by hand because unmapped characters are drawn with it, though the walk
        // over the map below does not report it.
        reachable[0] = true;
        FT_UInt mapped = 0;
        // FreeType signals the end of the map by setting the glyph index to 0, so the loop tests
        // that and not the character code, which may itself be 0.
        for (FT_ULong ch = FT_Get_First_Char(reference.face(), &mapped); mapped != 0;
             ch = FT_Get_Next_Char(reference.face(), ch, &mapped)) {
            reachable[mapped] = true;
        }
        // One object serves all glyphs. read_outline has to replace its contents, since points
        // left over from the previous glyph would break the size checks.
        UnitOutline ours;
        std::size_t with_outline = 0;
        for (std::uint32_t glyph = 0; glyph < face->num_glyphs(); ++glyph) {
            // A glyph with no outline, such as the space, must also return true with empty lists;
            // false is kept for outlines that cannot be read.
            ASSERT_TRUE(face->read_outline(glyph, ours)) << glyph;
            ASSERT_EQ(FT_Load_Glyph(reference.face(), glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP),
                      0);
            // The outline belongs to the face's single glyph slot and is overwritten by the next
            // FT_Load_Glyph, so the reference is used within this pass alone.
            const FT_Outline& o = reference.face()->glyph->outline;
            ASSERT_EQ(ours.points.size(), std::size_t(o.n_points)) << glyph;
            ASSERT_EQ(ours.contour_ends.size(), std::size_t(o.n_contours)) << glyph;
            // The flag must be clear because it asks for even-odd filling; without it overlapping
            // contours are filled by winding number.
            ASSERT_EQ(o.flags & FT_OUTLINE_EVEN_ODD_FILL, 0) << glyph;
            for (std::size_t k = 0; k < ours.points.size(); ++k) {
                ASSERT_EQ(ours.points[k].x, o.points[k].x) << glyph << " point " << k;
                ASSERT_EQ(ours.points[k].y, o.points[k].y) << glyph << " point " << k;
                // The cast makes the comparison independent of whether FreeType declares its tags
                // as signed characters.
                ASSERT_EQ(ours.tags[k], static_cast<unsigned char>(o.tags[k])) << glyph << " point " << k;
                // This skips the box check alone. Points and tags of unreachable glyphs have
                // already been compared above.
                if (!reachable[glyph]) continue;
                ASSERT_TRUE(ours.points[k].x >= box.x_min && ours.points[k].x <= box.x_max) << glyph;
                ASSERT_TRUE(ours.points[k].y >= box.y_min && ours.points[k].y <= box.y_max) << glyph;
            }
            for (std::size_t k = 0; k < ours.contour_ends.size(); ++k) {
                ASSERT_EQ(ours.contour_ends[k], static_cast<unsigned>(o.contours[k])) << glyph;
            }
            with_outline += !ours.points.empty();
        }
        EXPECT_GT(with_outline, 20u);
    }
}

TEST(Outlines, DamagedRecordsAreLeftToFreeType) {
    // Without a loca table the reader declines, and drawing asks FreeType (which refuses).
    FontBytes font(embedded::illager());
    font.rename("loca", "locx");
    UnitOutline outline;
    const auto face = Face::parse(font.file(), "font");
    // The character map is intact, so the lookup still finds the glyph and the refusal comes from
    // the missing loca table. The reader reports it with false and does not throw.
    EXPECT_FALSE(face->read_outline(face->glyph_index(U'A'), outline));
    // A glyph index beyond the font is no outline of ours either.
    const auto good = Face::parse(embedded::illager(), "font");
    EXPECT_TRUE(good->read_outline(good->glyph_index(U'A'), outline));
    EXPECT_FALSE(outline.points.empty());
    // Indices run from 0 to num_glyphs() - 1, so this is the first one out of range.
    EXPECT_FALSE(good->read_outline(good->num_glyphs(), outline));
}

TEST(CharacterMap, OtherFormatsAreReadThroughFreeType) {
    // The Enchanting font with one map, in format 6 (a dense array), for U+0020-U+007A.
    const auto good = Face::parse(embedded::enchanting(), "font");
    FontBytes font(embedded::enchanting());
    // The new table is appended at the old end of the file, so no existing table moves and no
    // other offset needs changing.
    const auto at = std::uint32_t(font.bytes.size());
    // The length adds a 4-byte cmap header, one 8-byte record, a 10-byte subtable header and 2
    // bytes per character. With 91 characters that is 4 + 8 + 10 + 182 = 204.
    const std::uint32_t first = 0x20, count = 0x7A - 0x20 + 1, length = 4 + 8 + 10 + 2 * count;
    font.bytes.resize(at + length);
    font.put16(at, 0);                    // cmap version
    font.put16(at + 2, 1);                // one encoding record:
    font.put16(at + 4, 3);                //   Windows,
    font.put16(at + 6, 1);                //   Unicode BMP,
    // The offset counts from the start of the new cmap table: 4 + 8 = 12, right behind the single
    // record.
    font.put32(at + 8, 12);               //   subtable offset
    font.put16(at + 12, 6);               // format
    font.put16(at + 14, 10 + 2 * count);  // length
    font.put16(at + 16, 0);               // language
    font.put16(at + 18, first);
    font.put16(at + 20, count);
    for (std::uint32_t k = 0; k < count; ++k) {
        // The array starts at 4 + 8 + 10 = 22 and is indexed by character minus `first`. The glyph
        // numbers come from the original map, so the two faces must agree inside this range.
        font.put16(at + 22 + 2 * k, good->glyph_index(first + k));
    }
    // The old map stays in the file but nothing points to it any more. Both the offset and the
    // length have to change, as they describe one table together.
    font.set_offset("cmap", at);
    font.set_length("cmap", length);

    const auto face = Face::parse(font.file(), "font");
    for (char32_t ch = 0; ch < 0x300; ++ch) {
        // Outside the range the answer must be 0, even where the original font maps the character.
        const std::uint32_t want = ch >= first && ch < first + count ? good->glyph_index(ch) : 0;
        EXPECT_EQ(face->glyph_index(ch), want) << unsigned(ch);
        EXPECT_EQ(face->char_advance_units(ch), face->glyph_advance_units(want)) << unsigned(ch);
    }
    EXPECT_NE(good->glyph_index(0x200C), 0u);  // mapped in the file's own map, not in ours
    EXPECT_EQ(face->glyph_index(0x200C), 0u);
}

TEST(CharacterMap, CollectionUsesItsFirstFont) {
    // A collection of one font: a 16-byte header, then the file, its table offsets moved on.
    const auto plain = embedded::illager();
    FontBytes ttc(plain);
    // This shifts the whole file by 16 bytes, so record() and table() no longer fit it and the
    // code below works out its positions itself.
    ttc.bytes.insert(ttc.bytes.begin(), 16, 0);
    std::memcpy(ttc.bytes.data(), "ttcf", 4);
    ttc.put32(4, 0x00010000);
    ttc.put32(8, 1);
    ttc.put32(12, 16);
    // Table offsets in a collection count from the start of the whole file, so each grows by the
    // 16 bytes put in front. The first offset field is at 16 + 12 + 8 = 36.
    for (std::size_t i = 0; i < ttc.get16(16 + 4); ++i) {
        const std::size_t r = 16 + 12 + 16 * i + 8;
        ttc.put32(r, ttc.get32(r) + 16);
    }
    FontSources sources = embedded_sources();
    sources.illager = ttc.file();
    const FontSystem fonts = FontSystem::from_sources(false, sources);
    const FontSystem reference = FontSystem::modern();
    const char* text = "Zz!?09";
    // Measuring goes through our own parser and drawing, below, through the outlines, so offsets
    // left unmoved would show up in one or the other.
    EXPECT_EQ(fonts.measure_text_family(text, FontFamily::Illager, 12.0f),
              reference.measure_text_family(text, FontFamily::Illager, 12.0f));
    EXPECT_EQ(fonts.rasterize_family(U'Z', FontFamily::Illager, 12.0f).coverage,
              reference.rasterize_family(U'Z', FontFamily::Illager, 12.0f).coverage);
}

// ---------------------------------------------------------------------------
// Rasterizing

// A bitmap drawn as rows of '#' (255), '.' (0) and '+' (anything between).
std::vector<std::string> picture(const GlyphBitmap& b) {
    // Coverage is stored row by row from the top, so the strings read like the glyph on screen.
    // The rows have no padding between them: pixel (x, y) is at y × width + x.
    std::vector<std::string> rows;
    for (std::size_t y = 0; y < b.height; ++y) {
        std::string row;
        for (std::size_t x = 0; x < b.width; ++x) {
            auto c = b.coverage[y * b.width + x];
            row += c == 255 ? '#' : c == 0 ? '.' : '+';
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(Rasterize, TwelvePixelsIsThePixelDesign) {
    const FontSystem fonts = FontSystem::modern();
    // At 12 pixels, one pixel is 100 font units and the design falls on whole pixels, so no '+'
    // may appear. ymin is the height of the bottom row above the baseline: the quotation mark has
    // 2 rows and starts at 5, so it ends at 7 like the capital A.
    struct Case {
        char32_t ch;
        std::int32_t ymin;
        std::vector<std::string> rows;
    } cases[] = {
        {U'!', 0, {"#", "#", "#", "#", "#", ".", "#"}},
        {U'"', 5, {"#.#", "#.#"}},
        {U'A', 0, {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
        {0xE000, 0, {"#####", "#...#", "#...#", "#...#", "#...#", "#...#", "#####"}},
    };
    for (const auto& c : cases) {
        const GlyphBitmap b = fonts.rasterize(c.ch, FontStyle::Regular, 12.0f);
        EXPECT_EQ(picture(b), c.rows) << unsigned(c.ch);
        EXPECT_EQ(b.xmin, 0);
        EXPECT_EQ(b.ymin, c.ymin);
        // The advance is more than the bitmap's width: glyph 0 for U+E000 covers 5 columns but
        // advances 6 pixels, which leaves the gap to the next character.
        EXPECT_EQ(b.advance_width, fonts.measure_char(c.ch, FontStyle::Regular, 12.0f));
    }
}

TEST(Rasterize, UnmappedIsGlyphZero) {
    const FontSystem fonts = FontSystem::legacy();
    const Face& face = fonts.font_for_style(FontStyle::Bold);
    for (float size : {12.0f, 17.3f}) {
        // This draws glyph 0 directly, without a character lookup, so it is an independent
        // reference for what the fallback should give.
        const GlyphBitmap zero = ScaledGlyph(face, 0, size).to_bitmap();
        const GlyphBitmap b = fonts.rasterize(0x1F525, FontStyle::Bold, size);
        EXPECT_EQ(b.coverage, zero.coverage);
        EXPECT_EQ(b.width, zero.width);
        EXPECT_EQ(b.height, zero.height);
        EXPECT_EQ(b.xmin, zero.xmin);
        EXPECT_EQ(b.ymin, zero.ymin);
        EXPECT_EQ(b.advance_width, zero.advance_width);
        // Two empty bitmaps would pass all the comparisons above, so glyph 0 must really have
        // drawn something.
        EXPECT_FALSE(b.coverage.empty());
    }
}

TEST(Rasterize, FractionalSizes) {
    const FontSystem fonts = FontSystem::modern();
    // At 18 pixels "!" is 1.5 pixels wide and its top edge lies at 10.5 pixels: the top row
    // is half covered, and the right column half again.
    const GlyphBitmap half = fonts.rasterize(U'!', FontStyle::Regular, 18.0f);
    ASSERT_EQ(half.width, 2u);
    ASSERT_EQ(half.height, 11u);
    // The bitmap is 2 wide, so the first four bytes are its top two rows. Half coverage is 127.5,
    // stored as 128. The top right corner is half of a half, 63.75, stored as 64.
    const std::vector<std::uint8_t> top_rows(half.coverage.begin(), half.coverage.begin() + 4);
    EXPECT_EQ(top_rows, (std::vector<std::uint8_t>{128, 64, 255, 128}));
    // Below one pixel a glyph is not clamped to one pixel per em: it stays faint.
    const GlyphBitmap tiny = fonts.rasterize(U'M', FontStyle::Regular, 0.25f);
    // At this size even a solid square one em wide would cover 0.25 × 0.25, a sixteenth of the
    // pixel, or about 16 of 255. The limit of 40 leaves room above that but rules out a size
    // raised to one pixel.
    ASSERT_EQ(tiny.width * tiny.height, 1u);
    EXPECT_LT(tiny.coverage[0], 40);
}

TEST(Rasterize, ConcurrentFirstUses) {
    // Threads race to fill slots and to make FreeType faces: in a FontSystem they share, in
    // one each, and in the process-wide Illager font. Each gets what a lone thread gets.
    const FontSystem lone = FontSystem::legacy();
    constexpr char32_t chars[] = {U'A', U'g', U'\u4e00'};
    std::vector<std::vector<std::uint8_t>> want;
    for (FontStyle s : all_styles) {
        // The results are stored style by style and, within a style, character by character: 4 × 3
        // = 12 entries. The threads read them back in the same order.
        for (char32_t c : chars) want.push_back(lone.rasterize(c, s, 13.0f).coverage);
    }
    const auto illager = lone.rasterize_family(U'Q', FontFamily::Illager, 13.0f).coverage;
    const float width = lone.measure_text("Width \u00e9\u4e00", 13.0f);

    // This system is not used before the threads start, so its slots are still empty and the first
    // uses really overlap.
    const FontSystem shared = FontSystem::legacy();
    // The threads just add to this counter and the test checks it once after they finish; it must
    // be atomic because all eight write to it.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // The lambda captures everything by reference, which works because the threads are joined
        // before any of those variables goes out of scope.
        threads.emplace_back([&] {
            const FontSystem own = FontSystem::legacy();
            for (const FontSystem* fonts : {&shared, &own}) {
                // The index starts again for each system, since both are compared with the same
                // twelve bitmaps.
                std::size_t k = 0;
                for (FontStyle s : all_styles) {
                    for (char32_t c : chars) {
                        // The comparison gives true or false, which adds 1 or 0, so a mismatch is
                        // counted and the thread carries on.
                        wrong += fonts->rasterize(c, s, 13.0f).coverage != want[k++];
                    }
                }
                const auto q = fonts->rasterize_family(U'Q', FontFamily::Illager, 13.0f);
                wrong += q.coverage != illager;
                wrong += fonts->measure_text("Width \u00e9\u4e00", 13.0f) != width;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
    // Eight threads asked for every style at about the same time, yet each of the four slots was
    // parsed once: the losers of a race must wait for the winner's face and not parse their own.
    EXPECT_EQ(shared.parse_count(), 4);
}

TEST(Rasterize, OddSizesGiveEmptyBitmapsWithTheArithmeticAdvance) {
    const FontSystem fonts = FontSystem::modern();
    const float sizes[] = {0.0f, -1.0f, -0.0f, nan, inf, -inf, 1e30f, 65536.0f, 3e38f};
    for (float size : sizes) {
        // The time limit catches a drawing that allocates or scans a huge bitmap before giving up;
        // the empty result alone would not reveal that.
        const auto start = std::chrono::steady_clock::now();
        const GlyphBitmap b = fonts.rasterize(U'W', FontStyle::Regular, size);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
        EXPECT_EQ(b.width, 0u) << size;
        EXPECT_EQ(b.height, 0u) << size;
        EXPECT_EQ(b.xmin, 0);
        EXPECT_EQ(b.ymin, 0);
        EXPECT_TRUE(b.coverage.empty());
        const float want = fonts.measure_char(U'W', FontStyle::Regular, size);
        // NaN is not equal to itself, so this case needs its own check. For the other sizes the
        // advance must equal the measured width exactly, infinities included.
        if (std::isnan(want)) {
            EXPECT_TRUE(std::isnan(b.advance_width));
        } else {
            EXPECT_EQ(b.advance_width, want) << size;
        }
    }
    // Within the drawing limit but beyond the bitmap limit: empty as well, found quickly.
    const GlyphBitmap big = fonts.rasterize(U'W', FontStyle::Regular, 60000.0f);
    EXPECT_TRUE(big.coverage.empty());
    // The bitmap is dropped but the advance is kept: 600 × (60000 ÷ 1200) = 30000 pixels, so
    // layout still works for text that is not drawn.
    EXPECT_EQ(big.advance_width, units(600, 60000.0f));
    // The space glyph has no outline at any size.
    EXPECT_TRUE(fonts.rasterize(U' ', FontStyle::Regular, 12.0f).coverage.empty());
}

}  // namespace
}  // namespace quorin
