"""Isolated sub-interpreters (Python 3.12 and later: their own GIL, and only extension modules
that declare support for them may load). quorin uses single-phase initialisation, so the
interpreter itself refuses it there, before quorin's own check (test_module.py covers that
one, in a legacy sub-interpreter that shares the main GIL)."""

import os
import sys

import pytest

import quorin

pytestmark = pytest.mark.skipif(sys.version_info < (3, 12), reason="isolated sub-interpreters came in 3.12")


def interpreters():
    name = "_interpreters" if sys.version_info >= (3, 13) else "_xxsubinterpreters"
    return pytest.importorskip(name)


def run_isolated(code):
    """Runs code in a fresh isolated sub-interpreter; returns what it wrote to fd `out`."""
    api = interpreters()
    read_fd, write_fd = os.pipe()
    interp = api.create()
    try:
        api.run_string(interp, f"out = {write_fd}\n{code}")
    finally:
        api.destroy(interp)
        os.close(write_fd)
    with os.fdopen(read_fd, "rb") as pipe:
        return pipe.read().decode()


def test_import_in_an_isolated_sub_interpreter_is_refused_by_the_interpreter():
    module_dir = os.path.dirname(quorin.__file__)
    outcome = run_isolated(f"""
import os, sys
sys.path.insert(0, {module_dir!r})
try:
    import quorin
    os.write(out, b"imported")
except ImportError as e:
    os.write(out, f"{{type(e).__name__}}: {{e}}".encode())
""")
    assert outcome == "ImportError: module quorin does not support loading in subinterpreters"
    assert quorin.strip_codes("§ax") == "x"
