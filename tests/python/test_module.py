"""The module frame: registration, import rules, class properties, argument binding."""

import os
import subprocess
import sys
import weakref

import pytest

import quorin

TEXT_NAMES = ["Quorin", "SpanBuilder", "Span", "Color", "Style", "strip_codes", "count_visible_chars", "named_colors"]
RENDERING_NAMES = ["FontFamily", "FontSystem", "LayoutOptions", "RenderResult", "render", "render_family"]
has_rendering = pytest.mark.skipif(not hasattr(quorin, "FontFamily"), reason="rendering group not built")


# ---------------------------------------------------------------------------
# Registration and import


def test_all_begins_with_the_text_names_in_order():
    assert quorin.__all__[: len(TEXT_NAMES)] == TEXT_NAMES


@has_rendering
def test_all_lists_the_fourteen_names_in_order():
    assert quorin.__all__ == TEXT_NAMES + RENDERING_NAMES


def test_every_name_in_all_is_an_attribute():
    for name in quorin.__all__:
        assert hasattr(quorin, name), name


def test_importing_again_gives_the_same_module_and_registers_nothing_again():
    first = sys.modules.pop("quorin")
    try:
        import quorin as again

        assert again is first
        assert again.__all__ == first.__all__
        assert len(again.__all__) == len(set(again.__all__))
    finally:
        sys.modules["quorin"] = first


def test_import_in_a_sub_interpreter_raises_import_error():
    testcapi = pytest.importorskip("_testcapi")
    module_dir = os.path.dirname(quorin.__file__)
    read_fd, write_fd = os.pipe()
    code = f"""
import os, sys
sys.path.insert(0, {module_dir!r})
try:
    import quorin
    outcome = "imported"
except ImportError as e:
    outcome = type(e).__name__ + ("" if str(e) else " without a message")
os.write({write_fd}, outcome.encode())
"""
    try:
        assert testcapi.run_in_subinterp(code) == 0
        os.close(write_fd)
        write_fd = None
        with os.fdopen(read_fd, "rb") as pipe:
            read_fd = None
            assert pipe.read().decode() == "ImportError"
    finally:
        for fd in (read_fd, write_fd):
            if fd is not None:
                os.close(fd)


def test_module_keeps_working_after_a_refused_sub_interpreter_import():
    assert quorin.strip_codes("§ax") == "x"


def test_import_succeeds_with_warnings_as_errors():
    module_dir = os.path.dirname(quorin.__file__)
    run = subprocess.run(
        [sys.executable, "-W", "error", "-c", "import quorin"],
        env={**os.environ, "PYTHONPATH": module_dir},
        capture_output=True,
        text=True,
    )
    assert run.stderr == ""
    assert run.returncode == 0


def test_internal_error_escapes_except_exception():
    assert issubclass(quorin.InternalError, BaseException)
    assert not issubclass(quorin.InternalError, Exception)
    assert "InternalError" not in quorin.__all__


# ---------------------------------------------------------------------------
# Classes


def classes():
    return [getattr(quorin, n) for n in quorin.__all__ if isinstance(getattr(quorin, n), type)]


@pytest.mark.parametrize("cls", classes(), ids=lambda c: c.__name__)
def test_class_is_named_bare_and_reports_builtins(cls):
    assert cls.__module__ == "builtins"
    assert cls.__qualname__ == cls.__name__


@pytest.mark.parametrize("cls", classes(), ids=lambda c: c.__name__)
def test_class_cannot_be_subclassed(cls):
    with pytest.raises(TypeError):
        type("Sub", (cls,), {})


def instances():
    q = quorin.Quorin.parse("§cx")
    span = q.spans()[0]
    made = [q, q.span("y"), span, span.color, span.style]
    if hasattr(quorin, "FontSystem"):
        made += [quorin.FontFamily.Minecraft, quorin.FontSystem.modern(), quorin.LayoutOptions(16)]
    return made


@pytest.mark.parametrize("obj", instances(), ids=lambda o: type(o).__name__)
def test_instances_have_no_dict_and_no_weak_references(obj):
    with pytest.raises(AttributeError):
        obj.extra = 1
    with pytest.raises(TypeError):
        weakref.ref(obj)


# ---------------------------------------------------------------------------
# Argument binding: every message comes from one of four templates.

q = quorin.Quorin()

# fmt: off
BINDING_ERRORS = [
    # call                                                     message
    (lambda: quorin.strip_codes(),                             "strip_codes() missing 1 required positional argument: 'text'"),
    (lambda: quorin.strip_codes("a", "b"),                     "strip_codes() takes 1 positional arguments but 2 were given"),
    (lambda: quorin.strip_codes(txt="a"),                      "strip_codes() got an unexpected keyword argument 'txt'"),
    (lambda: quorin.strip_codes("a", text="b"),                "strip_codes() got multiple values for argument 'text'"),
    (lambda: quorin.count_visible_chars(),                     "count_visible_chars() missing 1 required positional argument: 'text'"),
    (lambda: quorin.count_visible_chars("a", "b", "c"),        "count_visible_chars() takes 1 positional arguments but 3 were given"),
    (lambda: quorin.Quorin.parse(),                            "Quorin.parse() missing 1 required positional argument: 'text'"),
    (lambda: quorin.Quorin.parse_json(text="{}"),              "Quorin.parse_json() got an unexpected keyword argument 'text'"),
    (lambda: q.span(),                                         "Quorin.span() missing 1 required positional argument: 'text'"),
    (lambda: q.concat(q, q),                                   "Quorin.concat() takes 1 positional arguments but 2 were given"),
    (lambda: q.concat(q, other=q),                             "Quorin.concat() got multiple values for argument 'other'"),
    (lambda: q.span("a").color(),                              "SpanBuilder.color() missing 1 required positional argument: 'color'"),
    (lambda: q.span("a").then(txt="b"),                        "SpanBuilder.then() got an unexpected keyword argument 'txt'"),
    (lambda: quorin.Quorin("x"),                               "Quorin() takes 0 positional arguments but 1 was given"),
    (lambda: quorin.Quorin(text="x"),                          "Quorin() got an unexpected keyword argument 'text'"),
]

CONVERSION_ERRORS = [
    (lambda: quorin.strip_codes(5),                            "argument 'text': 'int' object cannot be converted to 'str'"),
    (lambda: quorin.count_visible_chars(b"x"),                 "argument 'text': 'bytes' object cannot be converted to 'str'"),
    (lambda: quorin.Quorin.parse(None),                        "argument 'text': 'NoneType' object cannot be converted to 'str'"),
    (lambda: quorin.Quorin.parse_json({}),                     "argument 'json': 'dict' object cannot be converted to 'str'"),
    (lambda: q.concat("x"),                                    "argument 'other': 'str' object cannot be converted to 'Quorin'"),
    (lambda: q.concat(other=q.spans),                          "argument 'other': 'builtin_function_or_method' object cannot be converted to 'Quorin'"),
    (lambda: q.span(1.5),                                      "argument 'text': 'float' object cannot be converted to 'str'"),
    (lambda: q.span("a").color(0xFF0000),                      "argument 'color': 'int' object cannot be converted to 'str'"),
    (lambda: q.span("a").then(q),                              "argument 'text': 'Quorin' object cannot be converted to 'str'"),
]
# fmt: on


@pytest.mark.parametrize("call, message", BINDING_ERRORS + CONVERSION_ERRORS)
def test_argument_errors(call, message):
    with pytest.raises(TypeError) as caught:
        call()
    assert type(caught.value) is TypeError
    assert str(caught.value) == message


@has_rendering
@pytest.mark.parametrize(
    "call, message",
    [
        (lambda: quorin.FontSystem.modern().measure("x"),
         "FontSystem.measure() missing 1 required positional argument: 'size'"),
        (lambda: quorin.FontSystem.modern().measure_family("x"),
         "FontSystem.measure_family() missing 2 required positional arguments: 'size' and 'family'"),
        (lambda: quorin.render_family(),
         "render_family() missing 6 required positional arguments: "
         "'font_system', 'text', 'width', 'height', 'size', and 'family'"),
        (lambda: quorin.render(None, None, 1, 1, None, None),
         "render() takes 5 positional arguments but 6 were given"),
        (lambda: quorin.FontSystem.modern().measure("x", 8, size=8),
         "FontSystem.measure() got multiple values for argument 'size'"),
    ],
)
def test_missing_names_are_joined_as_a_list(call, message):
    with pytest.raises(TypeError) as caught:
        call()
    assert str(caught.value) == message


KEYWORD_CALLS = [
    (lambda: quorin.strip_codes(text="§ax"), "x"),
    (lambda: quorin.count_visible_chars(text="§ax"), 1),
    (lambda: quorin.Quorin.parse(text="§cHi").plain_text(), "Hi"),
    (lambda: q.span(text="a").then(text="b").color(color="red").build().to_legacy(), "a§cb"),
    (lambda: q.concat(other=quorin.Quorin.parse("z")).plain_text(), "z"),
]


@pytest.mark.parametrize("call, expected", KEYWORD_CALLS)
def test_every_parameter_may_be_passed_by_keyword(call, expected):
    assert call() == expected


LONE_SURROGATE_CALLS = [
    lambda: quorin.strip_codes("a\ud800"),
    lambda: quorin.count_visible_chars("\udfff"),
    lambda: quorin.Quorin.parse("§c\ud83d"),
    lambda: quorin.Quorin.parse_json('"\ud800"'),
    lambda: q.span("\ud800"),
    lambda: q.span("a").then("\udc00"),
    lambda: q.span("a").color("\ud800"),
]


@pytest.mark.parametrize("call", LONE_SURROGATE_CALLS)
def test_lone_surrogate_raises_unicode_encode_error(call):
    with pytest.raises(UnicodeEncodeError):
        call()


@pytest.mark.parametrize("name", ["Span", "Color", "Style", "SpanBuilder"])
def test_classes_without_constructor(name):
    for args, kwargs in [((), {}), (("x",), {}), ((), {"text": "x"})]:
        with pytest.raises(TypeError) as caught:
            getattr(quorin, name)(*args, **kwargs)
        assert str(caught.value) == f"No constructor defined for {name}"
