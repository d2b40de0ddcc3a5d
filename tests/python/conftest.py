"""Shared helpers: a Quorin's spans as plain rows, and a Quorin built from such rows."""

import quorin

# Legacy code letters of the five flags, in the order of Style's properties.
FLAG_LETTERS = (("bold", "l"), ("italic", "o"), ("underlined", "n"), ("strikethrough", "m"), ("obfuscated", "k"))


def color_key(color):
    """None, a named color's name, or an RGB color's (r, g, b): named and RGB stay apart."""
    if color is None:
        return None
    return color.name if color.is_named else color.rgb


def flag_letters(style):
    return "".join(letter for flag, letter in FLAG_LETTERS if getattr(style, flag))


def look(q):
    """A Quorin's spans as (text, color, flags) rows, e.g. ("Hi", "red", "l")."""
    return [(s.text, color_key(s.color), flag_letters(s.style)) for s in q.spans()]


def build(rows):
    """A Quorin built from (text, color, flags) rows; color is a string for the builder or None."""
    builder = None
    for text, color, flags in rows:
        builder = quorin.Quorin().span(text) if builder is None else builder.then(text)
        if color is not None:
            builder = builder.color(color)
        for flag, letter in FLAG_LETTERS:
            if letter in flags:
                builder = getattr(builder, flag)()
    return quorin.Quorin() if builder is None else builder.build()

