#include "unicode.hpp"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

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

// Walks `p` dropping each "§" with the unit after it (a trailing "§" alone), as the core's
// strip_codes drops a sign and the code point after it; a sign that is itself the code of
// the sign before it starts nothing. With Write, the kept units go to `out` (room for n).
// Returns the number kept. Blocks without a sign are taken whole; the rest unit by unit,
// without branches.
template <bool Write, typename Unit>
std::size_t keep_visible(const Unit* p, std::size_t n, Unit* out) noexcept {
    std::size_t i = 0, kept = 0;
    unsigned skip = 0;  // 1 when the unit at i is the code of a sign
    while (i < n) {
        if (skip == 0 && i + block<Unit> <= n && !block_has_section(p + i)) {
            if constexpr (Write) std::memcpy(out + kept, p + i, 16);
            i += block<Unit>;
            kept += block<Unit>;
            continue;
        }
        const std::size_t end = i + block<Unit> <= n ? i + block<Unit> : n;
        for (; i < end; ++i) {
            const Unit c = p[i];
            const unsigned is_sign = c == section_sign;
            if constexpr (Write) out[kept] = c;
            kept += 1 - (skip | is_sign);
            skip = is_sign & (skip ^ 1);
        }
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

template <typename Unit>
PyObject* strip_units(PyObject* text, const Unit* p, std::size_t n, int kind) noexcept {
    if (has_surrogate(p, n)) return raise_encode_error(text);
    const std::size_t first = find_section(p, 0, n);
    if (first == n) return Py_NewRef(text);
    std::unique_ptr<Unit[]> kept(new (std::nothrow) Unit[n]);
    if (!kept) return PyErr_NoMemory();
    std::memcpy(kept.get(), p, first * sizeof(Unit));
    const std::size_t count = first + keep_visible<true>(p + first, n - first, kept.get() + first);
    // CPython finds the widest kept code point and stores the result in that width.
    return PyUnicode_FromKindAndData(kind, kept.get(), static_cast<Py_ssize_t>(count));
}

template <typename Unit>
PyObject* count_units(PyObject* text, const Unit* p, std::size_t n) noexcept {
    if (has_surrogate(p, n)) return raise_encode_error(text);
    const std::size_t first = find_section(p, 0, n);
    if (first == n) return new_uint(n);
    return new_uint(first + keep_visible<false>(p + first, n - first, static_cast<Unit*>(nullptr)));
}

}  // namespace

PyObject* strip_codes_of_str(PyObject* text) noexcept {
    if (PyUnicode_READY(text) < 0) return nullptr;
    // An ASCII str holds no "§".
    if (PyUnicode_IS_ASCII(text)) return Py_NewRef(text);
    const auto n = static_cast<std::size_t>(PyUnicode_GET_LENGTH(text));
    const void* data = PyUnicode_DATA(text);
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
