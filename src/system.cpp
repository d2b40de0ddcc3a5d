#include "system.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

namespace quorin {

// ---------------------------------------------------------------------------
// FreeType error texts. FreeType's own FT_Error_String is compiled out of most builds, so
// the table is made from its error list.

namespace {

struct FtErrorText {
    int code;
    const char* text;
};

#undef FTERRORS_H_
#define FT_ERRORDEF(e, v, s) {v, s},
#define FT_ERROR_START_LIST {
#define FT_ERROR_END_LIST \
    { 0, nullptr }        \
    }                     \
    ;
constexpr FtErrorText ft_error_texts[] =
#include FT_ERRORS_H

    std::string ft_error_text(FT_Error error) {
    int base = FT_ERROR_BASE(error);
    for (const auto& e : ft_error_texts) {
        if (e.text != nullptr && e.code == base) return e.text;
    }
    return "error " + std::to_string(error);
}

FontLoadError load_error(std::string_view what, std::string_view text) {
    std::string message = "Failed to load ";
    message += what;
    message += ": \"";
    message += text;
    message += '"';
    return FontLoadError(message);
}

// Big-endian reads from font tables.
std::uint16_t be16(const unsigned char* p) noexcept { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }
std::uint32_t be32(const unsigned char* p) noexcept {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

struct TableRef {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
};

// The table directory of face 0 (of a collection, its first font). `error` is set, and no
// table found, when the file is not an sfnt font or its directory lies outside the file.
class TableDirectory {
public:
    explicit TableDirectory(embedded::FontFile file) noexcept : file_(file) {
        if (file.size < 12) {
            error_ = "unknown file format";
            return;
        }
        if (std::memcmp(file.data, "ttcf", 4) == 0) {
            if (file.size < 16) {
                error_ = "collection header out of bounds";
                return;
            }
            base_ = be32(file.data + 12);
            if (base_ > file.size || file.size - base_ < 12) {
                error_ = "table directory out of bounds";
                return;
            }
        }
        // TrueType outlines (version 1.0, or Apple's "true") or CFF outlines ("OTTO").
        const unsigned char* version = file.data + base_;
        if (be32(version) != 0x00010000 && std::memcmp(version, "true", 4) != 0 &&
            std::memcmp(version, "OTTO", 4) != 0) {
            error_ = "unknown file format";
            return;
        }
        num_tables_ = be16(file.data + base_ + 4);
        if ((file.size - base_ - 12) / 16 < num_tables_) {
            num_tables_ = 0;
            error_ = "table directory out of bounds";
        }
    }

    const char* error() const noexcept { return error_; }

    // The table `tag`; `out_of_bounds` is set when its record points outside the file.
    TableRef find(const char (&tag)[5], bool& out_of_bounds) const noexcept {
        out_of_bounds = false;
        const unsigned char* records = file_.data + base_ + 12;
        for (std::uint32_t i = 0; i < num_tables_; ++i) {
            const unsigned char* r = records + 16 * std::size_t{i};
            if (std::memcmp(r, tag, 4) != 0) continue;
            std::uint32_t offset = be32(r + 8), length = be32(r + 12);
            if (offset > file_.size || file_.size - offset < length) {
                out_of_bounds = true;
                return {};
            }
            return {file_.data + offset, length};
        }
        return {};
    }

private:
    embedded::FontFile file_;
    std::size_t base_ = 0;
    std::uint32_t num_tables_ = 0;
    const char* error_ = nullptr;
};

// A Unicode subtable of a cmap table in a format read in place.
struct Subtable {
    const unsigned char* data = nullptr;
    std::size_t size = 0;     // bytes a lookup may read from `data`
    int format = 0;           // 12, 4, or 0 when there is none
    std::uint32_t count = 0;  // groups (format 12) or segments (format 4)
};

// The Unicode subtable of `cmap`: format 12 preferred (it covers every plane), else 4. Only
// headers are read, so the cost does not grow with the map; a subtable whose arrays do not
// fit in the table is passed over.
Subtable find_unicode_subtable(TableRef cmap) noexcept {
    if (cmap.size < 4) return {};
    std::uint32_t count = be16(cmap.data + 2);
    if ((cmap.size - 4) / 8 < count) return {};
    auto is_unicode = [](std::uint16_t platform, std::uint16_t encoding) {
        return platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
    };
    for (int wanted : {12, 4}) {
        for (std::uint32_t i = 0; i < count; ++i) {
            const unsigned char* r = cmap.data + 4 + 8 * std::size_t{i};
            if (!is_unicode(be16(r), be16(r + 2))) continue;
            std::uint32_t offset = be32(r + 4);
            if (offset > cmap.size || cmap.size - offset < 4) continue;
            const unsigned char* p = cmap.data + offset;
            std::size_t avail = cmap.size - offset;
            if (be16(p) != wanted) continue;
            if (wanted == 12) {
                if (avail < 16) continue;
                std::uint64_t groups = be32(p + 12);
                if ((avail - 16) / 12 < groups) continue;
                return {p, static_cast<std::size_t>(16 + 12 * groups), 12,
                        static_cast<std::uint32_t>(groups)};
            }
            if (avail < 14) continue;
            std::size_t seg_x2 = be16(p + 6);
            if (seg_x2 == 0 || (seg_x2 & 1) != 0 || avail < 16 + 4 * seg_x2) continue;
            // The glyph id array is addressed from the range offsets, so a lookup may read
            // up to the end of the cmap table (a format 4 length field often overflows).
            return {p, avail, 4, static_cast<std::uint32_t>(seg_x2 / 2)};
        }
    }
    return {};
}

inline bool is_control(char32_t c) noexcept { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

}  // namespace

// ---------------------------------------------------------------------------
// The FreeType library: one per process, with the lock that serialises every FreeType call.

namespace {

struct FreeType {
    std::mutex mutex;
    FT_Library lib = nullptr;  // made on first use, never freed: faces may outlive statics
};

FreeType& freetype() noexcept {
    static FreeType* ft = new FreeType();
    return *ft;
}

// The library, made on first use. Requires the lock held.
FT_Library freetype_library(std::string_view what) {
    FreeType& ft = freetype();
    if (ft.lib == nullptr) {
        FT_Error error = FT_Init_FreeType(&ft.lib);
        if (error != 0) {
            ft.lib = nullptr;
            throw load_error(what, ft_error_text(error));
        }
    }
    return ft.lib;
}

}  // namespace

// ---------------------------------------------------------------------------
// Face

Face::~Face() {
    if (ft_ != nullptr) {
        std::lock_guard guard(freetype().mutex);
        FT_Done_Face(ft_);
    }
}

FT_FaceRec_* Face::freetype_face() const {
    if (ft_ == nullptr) {
        FT_Face ft = nullptr;
        FT_Error error =
            FT_New_Memory_Face(freetype_library(what_), file_.data, static_cast<FT_Long>(file_.size), 0, &ft);
        if (error != 0) throw load_error(what_, ft_error_text(error));
        ft_ = ft;
    }
    return ft_;
}

std::unique_ptr<Face> Face::parse(embedded::FontFile file, std::string_view what) {
    auto fail = [&](const std::string& text) { return load_error(what, text); };
    TableDirectory dir(file);
    if (dir.error() != nullptr) throw fail(dir.error());
    // A table that measuring needs, at least `min_size` bytes long.
    auto table = [&](const char(&tag)[5], std::size_t min_size) {
        bool out_of_bounds = false;
        TableRef t = dir.find(tag, out_of_bounds);
        if (out_of_bounds) throw fail(std::string(tag) + " table out of bounds");
        if (t.data == nullptr) throw fail("missing " + std::string(tag) + " table");
        if (t.size < min_size) throw fail(std::string(tag) + " table too short");
        return t;
    };

    std::unique_ptr<Face> face(new Face());
    face->file_ = file;
    face->what_ = what;
    TableRef head = table("head", 54);
    TableRef hhea = table("hhea", 36);
    TableRef maxp = table("maxp", 6);
    TableRef hmtx = table("hmtx", 0);
    std::uint16_t units_per_em = be16(head.data + 18);
    if (units_per_em == 0) throw fail("invalid units per em");
    face->units_per_em_ = static_cast<float>(units_per_em);
    face->num_glyphs_ = std::max<std::uint32_t>(be16(maxp.data + 4), 1);
    face->has_line_metrics_ = true;
    face->ascent_ = static_cast<float>(static_cast<std::int16_t>(be16(hhea.data + 4)));
    face->num_hmetrics_ = be16(hhea.data + 34);
    if (face->num_hmetrics_ == 0 || hmtx.size / 4 < face->num_hmetrics_) {
        throw fail("invalid horizontal metrics");
    }
    face->hmtx_ = hmtx.data;

    bool out_of_bounds = false;
    const Subtable sub = find_unicode_subtable(dir.find("cmap", out_of_bounds));
    if (out_of_bounds) throw fail("cmap table out of bounds");
    face->cmap_ = sub.data;
    face->cmap_size_ = sub.size;
    face->cmap_format_ = sub.format;
    face->cmap_count_ = sub.count;
    if (face->cmap_format_ == 0) {
        // Another format, or none: FreeType decodes the map once, into sorted pairs.
        std::lock_guard guard(freetype().mutex);
        FT_Face ft = face->freetype_face();
        if (FT_Select_Charmap(ft, FT_ENCODING_UNICODE) == 0) {
            FT_UInt glyph = 0;
            FT_ULong ch = FT_Get_First_Char(ft, &glyph);
            while (glyph != 0) {
                face->cmap_pairs_.emplace_back(static_cast<char32_t>(ch), glyph);
                ch = FT_Get_Next_Char(ft, ch, &glyph);
            }
            std::sort(face->cmap_pairs_.begin(), face->cmap_pairs_.end());
        }
    }
    face->fill_latin1_advances();
    return face;
}

std::uint16_t Face::glyph_advance_units(std::uint32_t glyph) const noexcept {
    std::uint32_t record = std::min(glyph, num_hmetrics_ - 1);
    return be16(hmtx_ + 4 * std::size_t{record});
}

std::uint32_t Face::glyph_index(char32_t ch) const noexcept {
    std::uint32_t glyph = cmap_lookup(ch);
    return glyph < num_glyphs_ ? glyph : 0;
}

// Reading the character map subtable `sub` (bounds checked at parse). Format 12: `count`
// groups of 12 bytes from offset 16 (start code, end code, start glyph). Format 4: arrays of
// `count` 16-bit values from offset 14: end codes, then (after a pad) start codes, deltas and
// range offsets, then the glyph id array. Both list their segments in ascending code order.

namespace {

std::uint32_t group_end(const unsigned char* sub, std::uint32_t i) noexcept {
    return be32(sub + 20 + 12 * std::size_t{i});
}

std::uint32_t segment_end(const unsigned char* sub, std::uint32_t i) noexcept {
    return be16(sub + 14 + 2 * std::size_t{i});
}

// The glyph group `i` gives `ch`, which is at most the group's end code.
std::uint32_t group_glyph(const unsigned char* sub, std::uint32_t i, char32_t ch) noexcept {
    const unsigned char* g = sub + 16 + 12 * std::size_t{i};
    std::uint32_t start = be32(g);
    return ch < start ? 0 : be32(g + 8) + (ch - start);
}

// The glyph segment `i` of `count` gives `ch`, which is at most the segment's end code;
// `size` bounds the glyph id array.
inline std::uint32_t segment_glyph(const unsigned char* sub, std::size_t size, std::uint32_t count,
                                   std::uint32_t i, char32_t ch) noexcept {
    const std::size_t starts = 16 + 2 * std::size_t{count};
    const std::size_t deltas = starts + 2 * std::size_t{count};
    const std::size_t ranges = deltas + 2 * std::size_t{count};
    std::uint32_t start = be16(sub + starts + 2 * std::size_t{i});
    if (ch < start) return 0;
    std::uint32_t delta = be16(sub + deltas + 2 * std::size_t{i});
    std::uint32_t range = be16(sub + ranges + 2 * std::size_t{i});
    if (range == 0) return (ch + delta) & 0xFFFF;
    std::size_t at = ranges + 2 * std::size_t{i} + range + 2 * std::size_t{ch - start};
    if (at + 2 > size) return 0;
    std::uint32_t glyph = be16(sub + at);
    return glyph == 0 ? 0 : (glyph + delta) & 0xFFFF;
}

// The first of `count` segments whose end code `End` gives is at least `ch`, or `count`.
template <auto End>
std::uint32_t first_ending_at(const unsigned char* sub, std::uint32_t count, char32_t ch) noexcept {
    std::uint32_t lo = 0, hi = count;
    while (lo < hi) {
        std::uint32_t mid = lo + (hi - lo) / 2;
        if (End(sub, mid) < ch)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

}  // namespace

std::uint32_t Face::cmap_lookup(char32_t ch) const noexcept {
    if (cmap_format_ == 12) {
        std::uint32_t i = first_ending_at<group_end>(cmap_, cmap_count_, ch);
        return i < cmap_count_ ? group_glyph(cmap_, i, ch) : 0;
    }
    if (cmap_format_ == 4) {
        if (ch > 0xFFFF) return 0;
        std::uint32_t i = first_ending_at<segment_end>(cmap_, cmap_count_, ch);
        return i < cmap_count_ ? segment_glyph(cmap_, cmap_size_, cmap_count_, i, ch) : 0;
    }
    auto it = std::lower_bound(cmap_pairs_.begin(), cmap_pairs_.end(), ch,
                               [](const auto& pair, char32_t c) { return pair.first < c; });
    return it != cmap_pairs_.end() && it->first == ch ? it->second : 0;
}

void Face::fill_latin1_advances() noexcept {
    // One walk along the segments instead of a search per character; for a map in
    // ascending order, as both formats require, it finds what the search finds.
    std::uint32_t i = 0;
    for (char32_t c = 0; c < latin1_advance_.size(); ++c) {
        std::uint32_t glyph = 0;
        if (cmap_format_ == 12) {
            while (i < cmap_count_ && group_end(cmap_, i) < c) ++i;
            if (i < cmap_count_) glyph = group_glyph(cmap_, i, c);
        } else if (cmap_format_ == 4) {
            while (i < cmap_count_ && segment_end(cmap_, i) < c) ++i;
            if (i < cmap_count_) glyph = segment_glyph(cmap_, cmap_size_, cmap_count_, i, c);
        } else {
            glyph = cmap_lookup(c);
        }
        latin1_advance_[c] = glyph_advance_units(glyph < num_glyphs_ ? glyph : 0);
    }
}

// ---------------------------------------------------------------------------
// Scaled glyphs and drawing

namespace {

std::int64_t floor_div64(std::int64_t v) noexcept { return v >= 0 ? v / 64 : -((-v + 63) / 64); }
std::int64_t ceil_div64(std::int64_t v) noexcept { return -floor_div64(-v); }

}  // namespace

ScaledGlyph::ScaledGlyph(ScaledGlyph&&) noexcept = default;
ScaledGlyph& ScaledGlyph::operator=(ScaledGlyph&&) noexcept = default;
ScaledGlyph::~ScaledGlyph() = default;

ScaledGlyph::ScaledGlyph(const Face& face, std::uint32_t glyph, float size) : face_(&face) {
    advance_ = static_cast<float>(face.glyph_advance_units(glyph)) * (size / face.units_per_em());
    // Also false for NaN; sizes above the limit would make coordinates that FreeType's
    // rasterizer cannot hold.
    if (!(size > 0.0f && size <= max_draw_size)) return;

    std::lock_guard guard(freetype().mutex);
    FT_Face ft = face.freetype_face();
    // Font units, no hinting: the outline is scaled here, exactly, instead of by FreeType,
    // which would quantise the size to 1/64 pixel and clamp it to at least 1 pixel.
    if (FT_Load_Glyph(ft, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return;
    if (ft->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return;
    const FT_Outline& o = ft->glyph->outline;
    if (o.n_points <= 0 || o.n_contours <= 0) return;

    const double scale = static_cast<double>(size) * 64.0 / face.units_per_em();
    const auto n = static_cast<std::size_t>(o.n_points);
    points_.resize(n);
    std::int64_t x_lo = INT64_MAX, x_hi = INT64_MIN, y_lo = INT64_MAX, y_hi = INT64_MIN;
    for (std::size_t k = 0; k < n; ++k) {
        auto x = static_cast<std::int64_t>(std::llround(o.points[k].x * scale));
        auto y = static_cast<std::int64_t>(std::llround(o.points[k].y * scale));
        points_[k].x = static_cast<FT_Pos>(x);
        points_[k].y = static_cast<FT_Pos>(y);
        x_lo = std::min(x_lo, x);
        x_hi = std::max(x_hi, x);
        y_lo = std::min(y_lo, y);
        y_hi = std::max(y_hi, y);
    }
    std::int64_t left = floor_div64(x_lo), bottom = floor_div64(y_lo);
    std::int64_t right = ceil_div64(x_hi), top = ceil_div64(y_hi);
    if (right <= left || top <= bottom) {
        points_.clear();
        return;
    }
    for (auto& p : points_) {
        p.x -= static_cast<FT_Pos>(left * 64);
        p.y -= static_cast<FT_Pos>(bottom * 64);
    }
    tags_.assign(reinterpret_cast<const unsigned char*>(o.tags),
                 reinterpret_cast<const unsigned char*>(o.tags) + n);
    const auto* contours = reinterpret_cast<const unsigned short*>(o.contours);
    contours_.assign(contours, contours + o.n_contours);
    outline_flags_ = o.flags;
    width_ = static_cast<std::size_t>(right - left);
    height_ = static_cast<std::size_t>(top - bottom);
    xmin_ = static_cast<std::int32_t>(left);
    ymin_ = static_cast<std::int32_t>(bottom);
}

namespace {

// An FT_Outline over `points` with the glyph's tags and contours.
FT_Outline outline_over(std::vector<FT_Vector>& points, const std::vector<unsigned char>& tags,
                        const std::vector<unsigned short>& contours, int flags) {
    FT_Outline o{};
    o.n_points = static_cast<decltype(o.n_points)>(points.size());
    o.n_contours = static_cast<decltype(o.n_contours)>(contours.size());
    o.points = points.data();
    o.tags = reinterpret_cast<decltype(o.tags)>(const_cast<unsigned char*>(tags.data()));
    o.contours = reinterpret_cast<decltype(o.contours)>(const_cast<unsigned short*>(contours.data()));
    o.flags = flags & ~FT_OUTLINE_OWNER;
    return o;
}

}  // namespace

GlyphBitmap ScaledGlyph::to_bitmap() const {
    GlyphBitmap bitmap;
    bitmap.advance_width = advance_;
    if (empty() || std::uint64_t{width_} * height_ > max_bitmap_pixels) return bitmap;
    bitmap.width = width_;
    bitmap.height = height_;
    bitmap.xmin = xmin_;
    bitmap.ymin = ymin_;
    bitmap.coverage.assign(width_ * height_, 0);

    std::vector<FT_Vector> points = points_;
    FT_Outline outline = outline_over(points, tags_, contours_, outline_flags_);
    FT_Bitmap target{};
    target.rows = static_cast<unsigned>(height_);
    target.width = static_cast<unsigned>(width_);
    target.pitch = static_cast<int>(width_);  // positive pitch: first row is the top row
    target.buffer = bitmap.coverage.data();
    target.num_grays = 256;
    target.pixel_mode = FT_PIXEL_MODE_GRAY;
    FT_Raster_Params params{};
    params.target = &target;
    params.source = &outline;
    params.flags = FT_RASTER_FLAG_AA;
    // A glyph with pixels was loaded through FreeType, so the library exists.
    std::lock_guard guard(freetype().mutex);
    FT_Outline_Render(freetype().lib, &outline, &params);
    return bitmap;
}

struct ClippedDraw {
    CoverageSink* sink;
    std::int64_t column;  // canvas column of the tile's local x 0
    std::int64_t row;     // canvas row of the tile's local y 0 (rows grow downward)

    static void spans(int y, int count, const FT_Span* spans, void* user) {
        auto* self = static_cast<ClippedDraw*>(user);
        auto py = static_cast<std::int32_t>(self->row - y);
        for (int k = 0; k < count; ++k) {
            // FreeType can report cells of coverage 0; they are no pixels of the glyph.
            if (spans[k].coverage == 0) continue;
            self->sink->span(static_cast<std::int32_t>(self->column + spans[k].x), py, spans[k].len,
                             spans[k].coverage);
        }
    }

    static void draw(const ScaledGlyph& g, std::int32_t x0, std::int32_t y0, std::uint64_t canvas_width,
                     std::uint64_t canvas_height, CoverageSink& sink, std::int64_t tile) {
        if (g.empty()) return;
        // Pixels beyond the signed 32-bit range are never drawn.
        constexpr std::uint64_t limit = std::uint64_t{1} << 31;
        const auto cw = static_cast<std::int64_t>(std::min(canvas_width, limit));
        const auto ch = static_cast<std::int64_t>(std::min(canvas_height, limit));
        const auto w = static_cast<std::int64_t>(g.width_);
        const auto h = static_cast<std::int64_t>(g.height_);
        // Visible bitmap columns [i0, i1) and rows [j0, j1), rows counted from the top.
        const std::int64_t i0 = std::max<std::int64_t>(0, -std::int64_t{x0});
        const std::int64_t i1 = std::min(w, cw - x0);
        const std::int64_t j0 = std::max<std::int64_t>(0, -std::int64_t{y0});
        const std::int64_t j1 = std::min(h, ch - y0);
        if (i0 >= i1 || j0 >= j1) return;
        // FreeType counts rows from the bottom: bitmap row j is row h - 1 - j there.
        const std::int64_t b0 = h - j1, b1 = h - j0;

        std::vector<FT_Vector> points(g.points_.size());
        FT_Outline outline = outline_over(points, g.tags_, g.contours_, g.outline_flags_);
        std::lock_guard guard(freetype().mutex);
        for (std::int64_t ty = b0; ty < b1; ty += tile) {
            for (std::int64_t tx = i0; tx < i1; tx += tile) {
                // Shift by whole pixels so the tile starts at FreeType's (0, 0): span
                // coordinates are 16-bit.
                for (std::size_t k = 0; k < points.size(); ++k) {
                    points[k].x = g.points_[k].x - static_cast<FT_Pos>(tx * 64);
                    points[k].y = g.points_[k].y - static_cast<FT_Pos>(ty * 64);
                }
                ClippedDraw ctx{&sink, std::int64_t{x0} + tx, std::int64_t{y0} + (h - 1 - ty)};
                FT_Raster_Params params{};
                params.source = &outline;
                params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
                params.gray_spans = &ClippedDraw::spans;
                params.user = &ctx;
                params.clip_box.xMin = 0;
                params.clip_box.yMin = 0;
                params.clip_box.xMax = static_cast<FT_Pos>(std::min(tile, i1 - tx));
                params.clip_box.yMax = static_cast<FT_Pos>(std::min(tile, b1 - ty));
                FT_Outline_Render(freetype().lib, &outline, &params);
            }
        }
    }
};

void draw_clipped(const ScaledGlyph& glyph, std::int32_t x0, std::int32_t y0, std::uint64_t canvas_width,
                  std::uint64_t canvas_height, CoverageSink& sink) {
    ClippedDraw::draw(glyph, x0, y0, canvas_width, canvas_height, sink, 16384);
}

void detail::draw_clipped_tiled(const ScaledGlyph& glyph, std::int32_t x0, std::int32_t y0,
                                std::uint64_t canvas_width, std::uint64_t canvas_height, CoverageSink& sink,
                                std::int64_t tile) {
    ClippedDraw::draw(glyph, x0, y0, canvas_width, canvas_height, sink, std::max<std::int64_t>(tile, 1));
}

// ---------------------------------------------------------------------------
// Slots

namespace detail {

const Face& FontSlot::get(embedded::FontFile file, std::string_view what, std::atomic<int>& parses) {
    if (const Face* face = face_.load(std::memory_order_acquire)) return *face;
    std::lock_guard guard(fill_);
    if (const Face* face = face_.load(std::memory_order_relaxed)) return *face;
    parses.fetch_add(1, std::memory_order_relaxed);
    owner_ = Face::parse(file, what);  // on failure the slot stays empty
    face_.store(owner_.get(), std::memory_order_release);
    return *owner_;
}

struct FamilyFonts {
    embedded::FontFile enchanting_file;
    embedded::FontFile illager_file;
    FontSlot enchanting;
    FontSlot illager;
    std::atomic<int> parses{0};

    FamilyFonts(embedded::FontFile e, embedded::FontFile i) : enchanting_file(e), illager_file(i) {}

    const Face& get(FontFamily family) {
        if (family == FontFamily::Enchanting) {
            return enchanting.get(enchanting_file, "enchanting font", parses);
        }
        return illager.get(illager_file, "illager font", parses);
    }
};

namespace {
// The process-wide fonts, kept until the process ends.
FamilyFonts& process_families() {
    static FamilyFonts* fonts = new FamilyFonts(embedded::enchanting(), embedded::illager());
    return *fonts;
}
}  // namespace

}  // namespace detail

int shared_font_parse_count() noexcept {
    return detail::process_families().parses.load(std::memory_order_relaxed);
}

// ---------------------------------------------------------------------------
// FontSystem

struct FontSystem::State {
    bool legacy = false;
    std::array<embedded::FontFile, 4> game{};
    std::array<detail::FontSlot, 4> slots;
    std::atomic<int> parses{0};
    std::unique_ptr<detail::FamilyFonts> own_families;
    detail::FamilyFonts* families = nullptr;
};

FontSystem::FontSystem(std::unique_ptr<State> state) noexcept : state_(std::move(state)) {}
FontSystem::FontSystem(FontSystem&&) noexcept = default;
FontSystem& FontSystem::operator=(FontSystem&&) noexcept = default;
FontSystem::~FontSystem() = default;

FontSystem FontSystem::embedded_set(bool legacy) {
    auto state = std::make_unique<State>();
    state->legacy = legacy;
    for (int s = 0; s < 4; ++s) {
        state->game[s] = legacy ? embedded::legacy_face(s) : embedded::modern_face(s);
    }
    state->families = &detail::process_families();
    return FontSystem(std::move(state));
}

FontSystem FontSystem::modern() { return embedded_set(false); }
FontSystem FontSystem::legacy() { return embedded_set(true); }

FontSystem FontSystem::from_sources(bool legacy, const FontSources& sources) {
    auto state = std::make_unique<State>();
    state->legacy = legacy;
    state->game = sources.game;
    state->own_families = std::make_unique<detail::FamilyFonts>(sources.enchanting, sources.illager);
    state->families = state->own_families.get();
    return FontSystem(std::move(state));
}

bool FontSystem::is_legacy() const noexcept { return state_->legacy; }

int FontSystem::parse_count() const noexcept {
    int own = state_->parses.load(std::memory_order_relaxed);
    if (state_->own_families) own += state_->own_families->parses.load(std::memory_order_relaxed);
    return own;
}

const Face& FontSystem::font_for_style(FontStyle style) const {
    auto s = static_cast<std::size_t>(style) & 3;
    return state_->slots[s].get(state_->game[s], "font", state_->parses);
}

const Face& FontSystem::font_for_family(FontFamily family) const {
    if (family == FontFamily::Enchanting || family == FontFamily::Illager) {
        return state_->families->get(family);
    }
    return font_for_style(FontStyle::Regular);
}

namespace {
inline float advance_of(const Face& face, char32_t ch, float size) noexcept {
    return static_cast<float>(face.char_advance_units(ch)) * (size / face.units_per_em());
}
}  // namespace

float FontSystem::measure_char(char32_t ch, FontStyle style, float size) const {
    if (ch == U' ') return size * 0.4f;
    return advance_of(font_for_style(style), ch, size);
}

float FontSystem::measure_char_family(char32_t ch, FontFamily family, float size) const {
    if (ch == U' ') return size * 0.4f;
    return advance_of(font_for_family(family), ch, size);
}

float FontSystem::measure_text_styled(std::string_view text, FontStyle style, float size) const {
    float sum = 0.0f;
    const Face* face = nullptr;  // asked for at the first character that needs it
    float scale = 0.0f;
    for (std::size_t i = 0; i < text.size();) {
        char32_t ch = utf8::next(text, i);
        if (ch == utf8::section_sign) {
            if (i < text.size()) utf8::next(text, i);
            continue;
        }
        if (is_control(ch)) continue;
        if (ch == U' ') {
            sum += size * 0.4f;
            continue;
        }
        if (face == nullptr) {
            face = &font_for_style(style);
            scale = size / face->units_per_em();
        }
        sum += static_cast<float>(face->char_advance_units(ch)) * scale;
    }
    return sum;
}

float FontSystem::measure_text(std::string_view text, float size) const {
    return measure_text_styled(text, FontStyle::Regular, size);
}

float FontSystem::measure_text_family(std::string_view text, FontFamily family, float size) const {
    float sum = 0.0f;
    const Face* face = nullptr;
    float scale = 0.0f;
    for (std::size_t i = 0; i < text.size();) {
        char32_t ch = utf8::next(text, i);
        if (is_control(ch)) continue;
        if (ch == U' ') {
            sum += size * 0.4f;
            continue;
        }
        if (face == nullptr) {
            face = &font_for_family(family);
            scale = size / face->units_per_em();
        }
        sum += static_cast<float>(face->char_advance_units(ch)) * scale;
    }
    return sum;
}

float FontSystem::ascent_ratio(FontStyle style) const {
    const Face& face = font_for_style(style);
    if (!face.has_line_metrics()) return 0.8f;
    return ((16.0f / face.units_per_em()) * face.ascent()) * 0.0625f;
}

float FontSystem::family_ascent(FontFamily family, float size) const {
    const Face& face = font_for_family(family);
    if (!face.has_line_metrics()) return 0.8f * size;
    return (size / face.units_per_em()) * face.ascent();
}

ScaledGlyph FontSystem::scale_glyph(char32_t ch, FontStyle style, float size) const {
    const Face& face = font_for_style(style);
    return ScaledGlyph(face, face.glyph_index(ch), size);
}

ScaledGlyph FontSystem::scale_glyph_family(char32_t ch, FontFamily family, float size) const {
    const Face& face = font_for_family(family);
    return ScaledGlyph(face, face.glyph_index(ch), size);
}

GlyphBitmap FontSystem::rasterize(char32_t ch, FontStyle style, float size) const {
    return scale_glyph(ch, style, size).to_bitmap();
}

GlyphBitmap FontSystem::rasterize_family(char32_t ch, FontFamily family, float size) const {
    return scale_glyph_family(ch, family, size).to_bitmap();
}

}  // namespace quorin
