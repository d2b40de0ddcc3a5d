#include "unicode.hpp"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorin::py {

namespace {

// The section sign, U+00A7, as a unit of every storage width.
constexpr std::uint32_t section_sign = 0xA7;

// Units of width `Unit` in one 16-byte block.
template <typename Unit>
constexpr std::size_t block = 16 / sizeof(Unit);

#if defined(__SSE2__)
template <typename Unit>
__m128i equal_units(__m128i v, __m128i w) noexcept {
    if constexpr (sizeof(Unit) == 1) return _mm_cmpeq_epi8(v, w);
    if constexpr (sizeof(Unit) == 2) return _mm_cmpeq_epi16(v, w);
    if constexpr (sizeof(Unit) == 4) return _mm_cmpeq_epi32(v, w);
}

template <typename Unit>
__m128i broadcast(std::uint32_t u) noexcept {
    if constexpr (sizeof(Unit) == 1) return _mm_set1_epi8(static_cast<char>(u));
    if constexpr (sizeof(Unit) == 2) return _mm_set1_epi16(static_cast<short>(u));
    if constexpr (sizeof(Unit) == 4) return _mm_set1_epi32(static_cast<int>(u));
}

// True when the block at `p` holds a section sign.
template <typename Unit>
bool block_has_section(const Unit* p) noexcept {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return _mm_movemask_epi8(equal_units<Unit>(v, broadcast<Unit>(section_sign))) != 0;
}
#else
template <typename Unit>
bool block_has_section(const Unit* p) noexcept {
    bool found = false;
    for (std::size_t k = 0; k < block<Unit>; ++k) found |= p[k] == section_sign;
    return found;
}
#endif

// True when `p` holds a lone surrogate (U+D800-U+DFFF), which has no UTF-8 form. A str of
// one-byte units cannot.
template <typename Unit>
bool has_surrogate(const Unit* p, std::size_t n) noexcept {
    if constexpr (sizeof(Unit) == 1) {
        return false;
    } else {
        std::size_t i = 0;
#if defined(__SSE2__)
        const __m128i mask = broadcast<Unit>(0xFFFFF800u), surrogate = broadcast<Unit>(0xD800);
        for (; i + block<Unit> <= n; i += block<Unit>) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            if (_mm_movemask_epi8(equal_units<Unit>(_mm_and_si128(v, mask), surrogate)) != 0) return true;
        }
#endif
        for (; i < n; ++i)
            if ((p[i] & 0xFFFFF800u) == 0xD800) return true;
        return false;
    }
}

// The first section sign at or after `from`, or n.
template <typename Unit>
std::size_t find_section(const Unit* p, std::size_t from, std::size_t n) noexcept {
    if constexpr (sizeof(Unit) == 1) {
        const void* hit = std::memchr(p + from, static_cast<int>(section_sign), n - from);
        return hit == nullptr ? n : static_cast<std::size_t>(static_cast<const Unit*>(hit) - p);
    } else {
        std::size_t i = from;
        for (; i + block<Unit> <= n; i += block<Unit>)
            if (block_has_section(p + i)) break;
        for (; i < n; ++i)
            if (p[i] == section_sign) return i;
        return n;
    }
}

// One bit a unit: which units of the block at `p` are section signs.
template <typename Unit>
unsigned sign_bits(const Unit* p) noexcept {
#if defined(__SSE2__)
    const __m128i equal = equal_units<Unit>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                                            broadcast<Unit>(section_sign));
    if constexpr (sizeof(Unit) == 1) return static_cast<unsigned>(_mm_movemask_epi8(equal));
    if constexpr (sizeof(Unit) == 2) {
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(equal, equal))) & 0xFFu;
    }
    if constexpr (sizeof(Unit) == 4) return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(equal)));
#else
    unsigned bits = 0;
    for (std::size_t k = 0; k < block<Unit>; ++k) bits |= unsigned{p[k] == section_sign} << k;
    return bits;
#endif
}

// Walks `p` dropping each "§" with the unit after it (a trailing "§" alone), as the core's
// strip_codes drops a sign and the code point after it; a sign that is itself the code of
// the sign before it starts nothing. With Write, the kept units go to `out`, which needs
// room for n units and 16 bytes more. Returns the number kept.
//
// A block at a time: from the block's sign bits, the codes they drop; then the kept runs,
// each copied with one 16-byte move (the next run overwrites what a move wrote past its
// own). Only blocks with a whole block after them are taken so, so that no move reads past
// the text; the last units go one by one, without branches.
template <bool Write, typename Unit>
std::size_t keep_visible(const Unit* p, std::size_t n, Unit* out) noexcept {
    constexpr std::size_t units = block<Unit>;
    constexpr unsigned all = (1u << units) - 1;
    std::size_t i = 0, kept = 0;
    unsigned carry = 0;  // 1 when the block's first unit is the code of the last sign before it
    for (; i + 2 * units <= n; i += units) {
        const unsigned signs = sign_bits(p + i);
        unsigned codes = carry;
        // A sign that is not itself a code makes the unit after it one.
        for (unsigned rest = signs; rest != 0; rest &= rest - 1) {
            const auto at = static_cast<unsigned>(__builtin_ctz(rest));
            codes |= ((~codes >> at) & 1u) << (at + 1);
        }
        carry = (codes >> units) & 1u;
        unsigned keep = ~(signs | codes) & all;
        if constexpr (!Write) {
            kept += static_cast<std::size_t>(__builtin_popcount(keep));
        } else if (keep == all) {
            std::memcpy(out + kept, p + i, 16);
            kept += units;
        } else {
            while (keep != 0) {
                const auto start = static_cast<unsigned>(__builtin_ctz(keep));
                const auto run = static_cast<unsigned>(__builtin_ctz(~(keep >> start)));
                std::memcpy(out + kept, p + i + start, 16);
                kept += run;
                keep &= ~(((1u << run) - 1) << start);
            }
        }
    }
    unsigned skip = carry;  // 1 when the unit at i is the code of a sign
    for (; i < n; ++i) {
        const Unit c = p[i];
        const unsigned is_sign = c == section_sign;
        if constexpr (Write) out[kept] = c;
        kept += 1 - (skip | is_sign);
        skip = is_sign & (skip ^ 1);
    }
    return kept;
}

// Raises the UnicodeEncodeError that encoding `text` to UTF-8 raises, as the conversion of
// every other text argument does.
PyObject* raise_encode_error(PyObject* text) noexcept {
    Ref encoded = Ref::steal(PyUnicode_AsUTF8String(text));
    if (encoded) PyErr_SetString(PyExc_SystemError, "a str with a surrogate encoded to UTF-8");
    return nullptr;
}

// `text` itself when it is an exact str; an equal new str for an instance of a subclass.
template <typename Unit>
PyObject* unchanged(PyObject* text, const Unit* p, std::size_t n, int kind) noexcept {
    if (PyUnicode_CheckExact(text)) return Py_NewRef(text);
    return PyUnicode_FromKindAndData(kind, p, static_cast<Py_ssize_t>(n));
}

// The storage width a str of these units needs: 1 (ASCII or Latin-1), 2 or 4. An OR of all
// the units decides it exactly, the limits being powers of two.
template <typename Unit>
Py_UCS4 widest_class(const Unit* p, std::size_t n) noexcept {
    std::uint32_t all = 0;
    for (std::size_t k = 0; k < n; ++k) all |= p[k];
    return all < 0x80 ? 0x7F : all < 0x100 ? 0xFF : all < 0x10000 ? 0xFFFF : 0x10FFFF;
}

template <typename Unit>
PyObject* strip_units(PyObject* text, const Unit* p, std::size_t n, int kind) noexcept {
    if (has_surrogate(p, n)) return raise_encode_error(text);
    const std::size_t first = find_section(p, 0, n);
    if (first == n) return unchanged(text, p, n, kind);
    // A short text is stripped on the stack, and CPython makes the str of its width.
    constexpr std::size_t short_text = 256;
    if (n <= short_text) {
        Unit kept[short_text + block<Unit>];
        std::memcpy(kept, p, first * sizeof(Unit));
        const std::size_t count = first + keep_visible<true>(p + first, n - first, kept + first);
        return PyUnicode_FromKindAndData(kind, kept, static_cast<Py_ssize_t>(count));
    }
    // A longer one straight into a str of the argument's width (with room for the last
    // 16-byte move), which is kept, shortened, when the result needs that width; otherwise
    // CPython copies it into the narrower one.
    const Py_UCS4 source_class = PyUnicode_MAX_CHAR_VALUE(text);
    Ref wide = Ref::steal(PyUnicode_New(static_cast<Py_ssize_t>(n + block<Unit>), source_class));
    if (!wide) return nullptr;
    Unit* out = static_cast<Unit*>(PyUnicode_DATA(wide.get()));
    std::memcpy(out, p, first * sizeof(Unit));
    const std::size_t count = first + keep_visible<true>(p + first, n - first, out + first);
    if (widest_class(out, count) != source_class) {
        return PyUnicode_FromKindAndData(kind, out, static_cast<Py_ssize_t>(count));
    }
    PyObject* result = wide.release();
    if (PyUnicode_Resize(&result, static_cast<Py_ssize_t>(count)) < 0) return nullptr;  // freed it
    return result;
}

template <typename Unit>
PyObject* count_units(PyObject* text, const Unit* p, std::size_t n) noexcept {
    if (has_surrogate(p, n)) return raise_encode_error(text);
    const std::size_t first = find_section(p, 0, n);
    if (first == n) return new_uint(n);
    return new_uint(first + keep_visible<false>(p + first, n - first, static_cast<Unit*>(nullptr)));
}

// ---------------------------------------------------------------------------
// Encoding to UTF-8

// True when the block at `p` is all ASCII.
template <typename Unit>
bool block_is_ascii(const Unit* p) noexcept {
#if defined(__SSE2__)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if constexpr (sizeof(Unit) == 1) return _mm_movemask_epi8(v) == 0;
    const __m128i high = _mm_and_si128(v, broadcast<Unit>(sizeof(Unit) == 2 ? 0xFF80u : 0xFFFFFF80u));
    return _mm_movemask_epi8(equal_units<Unit>(high, _mm_setzero_si128())) == 0xFFFF;
#else
    bool ascii = true;
    for (std::size_t k = 0; k < block<Unit>; ++k) ascii &= p[k] < 0x80;
    return ascii;
#endif
}

// Bytes of the UTF-8 form of `p`.
template <typename Unit>
std::size_t utf8_length(const Unit* p, std::size_t n) noexcept {
    std::size_t extra = 0, i = 0;
    while (i < n) {
        if (i + block<Unit> <= n && block_is_ascii(p + i)) {
            i += block<Unit>;
            continue;
        }
        const std::size_t end = i + block<Unit> <= n ? i + block<Unit> : n;
        for (; i < end; ++i) {
            const std::uint32_t c = p[i];
            extra += (c >= 0x80) + (c >= 0x800) + (c >= 0x10000);
        }
    }
    return n + extra;
}

// Stores the ASCII block at `p` as bytes.
template <typename Unit>
void store_ascii_block(const Unit* p, char* out) noexcept {
#if defined(__SSE2__)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if constexpr (sizeof(Unit) == 1) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
    } else if constexpr (sizeof(Unit) == 2) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(v, v));
    } else {
        const __m128i words = _mm_packs_epi32(v, v);
        const __m128i bytes = _mm_packus_epi16(words, words);
        const int four = _mm_cvtsi128_si32(bytes);
        std::memcpy(out, &four, 4);
    }
#else
    for (std::size_t k = 0; k < block<Unit>; ++k) out[k] = static_cast<char>(p[k]);
#endif
}

// Writes the UTF-8 form of `p` to `out`, ASCII blocks at once; returns its end. `p` holds no
// surrogate, or with `Checked` may hold one, which gives null.
template <bool Checked = false, typename Unit>
char* encode_units(const Unit* p, std::size_t n, char* out) noexcept {
    std::size_t i = 0;
    while (i < n) {
        if (i + block<Unit> <= n && block_is_ascii(p + i)) {
            store_ascii_block(p + i, out);
            out += block<Unit>;
            i += block<Unit>;
            continue;
        }
        const std::size_t end = i + block<Unit> <= n ? i + block<Unit> : n;
        for (; i < end; ++i) {
            const std::uint32_t c = p[i];
            if (c < 0x80) {
                *out++ = static_cast<char>(c);
            } else if (c < 0x800) {
                *out++ = static_cast<char>(0xC0 | (c >> 6));
                *out++ = static_cast<char>(0x80 | (c & 0x3F));
            } else if (c < 0x10000) {
                if constexpr (Checked && sizeof(Unit) > 1)
                    if ((c & 0xF800) == 0xD800) return nullptr;
                *out++ = static_cast<char>(0xE0 | (c >> 12));
                *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                *out++ = static_cast<char>(0x80 | (c & 0x3F));
            } else {
                *out++ = static_cast<char>(0xF0 | (c >> 18));
                *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
                *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                *out++ = static_cast<char>(0x80 | (c & 0x3F));
            }
        }
    }
    return out;
}

template <typename Unit>
PyObject* utf8_bytes_of_units(PyObject* text, const Unit* p, std::size_t n) noexcept {
    if (has_surrogate(p, n)) return raise_encode_error(text);
    const std::size_t size = utf8_length(p, n);
    PyObject* bytes = PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(size));
    if (bytes == nullptr) return nullptr;
    encode_units(p, n, PyBytes_AS_STRING(bytes));
    return bytes;
}

// ---------------------------------------------------------------------------
// Decoding from UTF-8

// What a strict scan of UTF-8 text finds: its code points and the widest of them, as a
// storage width (1, 2 or 4); width 0 when the text is not strictly valid.
struct Utf8Scan {
    std::size_t code_points = 0;
    int width = 1;
};

Utf8Scan scan_utf8(const unsigned char* s, std::size_t n) noexcept {
    Utf8Scan scan;
    std::size_t i = 0;
    std::uint32_t widest = 0;
    while (i < n) {
        if (i + 16 <= n && block_is_ascii(s + i)) {
            i += 16;
            scan.code_points += 16;
            continue;
        }
        const unsigned b = s[i];
        if (b < 0x80) {
            ++i;
            ++scan.code_points;
            continue;
        }
        std::size_t len;
        std::uint32_t c;
        if (b >= 0xC2 && b <= 0xDF) {
            len = 2;
            c = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3;
            c = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4;
            c = b & 0x07;
        } else {
            return {0, 0};
        }
        if (n - i < len) return {0, 0};
        for (std::size_t k = 1; k < len; ++k) {
            const unsigned t = s[i + k];
            if ((t & 0xC0) != 0x80) return {0, 0};
            c = (c << 6) | (t & 0x3F);
        }
        // Overlong forms, surrogates and values beyond U+10FFFF are not strict UTF-8.
        if ((len == 3 && c < 0x800) || (len == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
            (c >= 0xD800 && c <= 0xDFFF)) {
            return {0, 0};
        }
        widest = c > widest ? c : widest;
        i += len;
        ++scan.code_points;
    }
    scan.width = widest < 0x100 ? 1 : widest < 0x10000 ? 2 : 4;
    return scan;
}

// Stores 16 ASCII bytes as 16 units of `Unit`.
template <typename Unit>
void widen_ascii_block(const unsigned char* s, Unit* out) noexcept {
#if defined(__SSE2__)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i zero = _mm_setzero_si128();
    if constexpr (sizeof(Unit) == 1) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
    } else {
        const __m128i low = _mm_unpacklo_epi8(v, zero), high = _mm_unpackhi_epi8(v, zero);
        if constexpr (sizeof(Unit) == 2) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), low);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), high);
        } else {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(low, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), _mm_unpackhi_epi16(low, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpacklo_epi16(high, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 12), _mm_unpackhi_epi16(high, zero));
        }
    }
#else
    for (std::size_t k = 0; k < 16; ++k) out[k] = s[k];
#endif
}

// Decodes strictly valid UTF-8 into units of `Unit`, each code point fitting one.
template <typename Unit>
void decode_units(const unsigned char* s, std::size_t n, Unit* out) noexcept {
    std::size_t i = 0;
    while (i < n) {
        if (i + 16 <= n && block_is_ascii(s + i)) {
            widen_ascii_block(s + i, out);
            out += 16;
            i += 16;
            continue;
        }
        const unsigned b = s[i];
        if (b < 0x80) {
            *out++ = static_cast<Unit>(b);
            ++i;
        } else if (b < 0xE0) {
            *out++ = static_cast<Unit>(((b & 0x1F) << 6) | (s[i + 1] & 0x3F));
            i += 2;
        } else if (b < 0xF0) {
            *out++ = static_cast<Unit>(((b & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F));
            i += 3;
        } else {
            *out++ = static_cast<Unit>(((b & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) |
                                       ((s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F));
            i += 4;
        }
    }
}

}  // namespace

PyObject* utf8_bytes_of_str(PyObject* text) noexcept {
    if (PyUnicode_READY(text) < 0) return nullptr;
    const auto n = static_cast<std::size_t>(PyUnicode_GET_LENGTH(text));
    const void* data = PyUnicode_DATA(text);
    switch (PyUnicode_KIND(text)) {
        case PyUnicode_1BYTE_KIND: return utf8_bytes_of_units(text, static_cast<const Py_UCS1*>(data), n);
        case PyUnicode_2BYTE_KIND: return utf8_bytes_of_units(text, static_cast<const Py_UCS2*>(data), n);
        default: return utf8_bytes_of_units(text, static_cast<const Py_UCS4*>(data), n);
    }
}

namespace {

// The buffer that call_text_of_str encodes into, one per thread, kept between calls.
struct Scratch {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
};
thread_local Scratch scratch;

// Texts whose UTF-8 form can take at most this many bytes are encoded into the thread's
// buffer; longer ones get a bytes object of their own, so the buffer stays small.
constexpr std::size_t scratch_limit = 1024 * 1024;

// The most bytes the UTF-8 form of `n` units of a str's storage `kind` can take: two a
// character of Latin-1, three of two-byte storage, four of four-byte storage.
std::size_t utf8_bound(std::size_t n, int kind) noexcept {
    return n * (kind == PyUnicode_1BYTE_KIND ? 2 : kind == PyUnicode_2BYTE_KIND ? 3 : 4);
}

template <typename Unit>
std::optional<TextArg> scratch_text_of_units(PyObject* text, const Unit* p, std::size_t n,
                                             std::size_t bound) noexcept {
    if (scratch.size < bound) {
        char* grown = new (std::nothrow) char[bound];
        if (grown == nullptr) {
            PyErr_NoMemory();
            return std::nullopt;
        }
        scratch.data.reset(grown);
        scratch.size = bound;
    }
    char* end = encode_units<true>(p, n, scratch.data.get());
    if (end == nullptr) {
        raise_encode_error(text);
        return std::nullopt;
    }
    return TextArg({scratch.data.get(), static_cast<std::size_t>(end - scratch.data.get())}, Ref());
}

}  // namespace

std::optional<TextArg> call_text_of_str(PyObject* text) noexcept {
    if (PyUnicode_READY(text) < 0) return std::nullopt;
    const auto n = static_cast<std::size_t>(PyUnicode_GET_LENGTH(text));
    const int kind = PyUnicode_KIND(text);
    const std::size_t bound = utf8_bound(n, kind);
    // ASCII and a cached UTF-8 copy are borrowed as Text borrows them; a long text is encoded
    // as Text encodes it.
    auto* compact = reinterpret_cast<PyCompactUnicodeObject*>(text);
    if (PyUnicode_IS_ASCII(text) || bound > scratch_limit || (PyUnicode_IS_COMPACT(text) && compact->utf8))
        return Text::convert(text);
    const void* data = PyUnicode_DATA(text);
    switch (kind) {
        case PyUnicode_1BYTE_KIND:
            return scratch_text_of_units(text, static_cast<const Py_UCS1*>(data), n, bound);
        case PyUnicode_2BYTE_KIND:
            return scratch_text_of_units(text, static_cast<const Py_UCS2*>(data), n, bound);
        default: return scratch_text_of_units(text, static_cast<const Py_UCS4*>(data), n, bound);
    }
}

PyObject* str_from_utf8(std::string_view text) noexcept {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    const Utf8Scan scan = scan_utf8(s, n);
    if (scan.width == 0) {
        return PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(n), "surrogatepass");
    }
    const Py_UCS4 widest = scan.code_points == n ? 0x7F
                           : scan.width == 1     ? 0xFF
                           : scan.width == 2     ? 0xFFFF
                                                 : 0x10FFFF;
    // The str's maximum only chooses its width; CPython keeps no other use of it.
    PyObject* str = PyUnicode_New(static_cast<Py_ssize_t>(scan.code_points), widest);
    if (str == nullptr) return nullptr;
    void* data = PyUnicode_DATA(str);
    if (scan.code_points == n) {
        std::memcpy(data, s, n);
    } else if (scan.width == 1) {
        decode_units(s, n, static_cast<Py_UCS1*>(data));
    } else if (scan.width == 2) {
        decode_units(s, n, static_cast<Py_UCS2*>(data));
    } else {
        decode_units(s, n, static_cast<Py_UCS4*>(data));
    }
    return str;
}

PyObject* strip_codes_of_str(PyObject* text) noexcept {
    if (PyUnicode_READY(text) < 0) return nullptr;
    const auto n = static_cast<std::size_t>(PyUnicode_GET_LENGTH(text));
    const void* data = PyUnicode_DATA(text);
    // An ASCII str holds no "§".
    if (PyUnicode_IS_ASCII(text))
        return unchanged(text, static_cast<const Py_UCS1*>(data), n, PyUnicode_1BYTE_KIND);
    switch (PyUnicode_KIND(text)) {
        case PyUnicode_1BYTE_KIND:
            return strip_units(text, static_cast<const Py_UCS1*>(data), n, PyUnicode_1BYTE_KIND);
        case PyUnicode_2BYTE_KIND:
            return strip_units(text, static_cast<const Py_UCS2*>(data), n, PyUnicode_2BYTE_KIND);
        default: return strip_units(text, static_cast<const Py_UCS4*>(data), n, PyUnicode_4BYTE_KIND);
    }
}

PyObject* count_visible_chars_of_str(PyObject* text) noexcept {
    if (PyUnicode_READY(text) < 0) return nullptr;
    const auto n = static_cast<std::size_t>(PyUnicode_GET_LENGTH(text));
    if (PyUnicode_IS_ASCII(text)) return new_uint(n);
    const void* data = PyUnicode_DATA(text);
    switch (PyUnicode_KIND(text)) {
        case PyUnicode_1BYTE_KIND: return count_units(text, static_cast<const Py_UCS1*>(data), n);
        case PyUnicode_2BYTE_KIND: return count_units(text, static_cast<const Py_UCS2*>(data), n);
        default: return count_units(text, static_cast<const Py_UCS4*>(data), n);
    }
}

}  // namespace quorin::py
