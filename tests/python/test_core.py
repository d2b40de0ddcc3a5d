"""The core's GoogleTest suite (tests/core), built with CMake into build/core and run by ctest.

Without GoogleTest the suite is reported as skipped, naming the package that provides it;
with QUORIN_REQUIRE_CORE_TESTS=1 (as CI sets it) that is a failure instead. Any other
configure, build or test failure fails here with CMake's or ctest's output.
"""

import os
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

REPO = Path(__file__).resolve().parents[2]
BUILD = REPO / "build" / "core"
# The first words of the top-level CMakeLists.txt's message when find_package(GTest) fails.
NO_GTEST = "GoogleTest not found"
INSTALL_HINT = "install libgtest-dev (Debian, Ubuntu) or gtest-devel (Fedora) to run the core tests"


def cmake():
    found = shutil.which("cmake")
    if found is None:
        pytest.fail("cmake is not on PATH; it comes with the test extra: pip install '.[test]'")
    return found


def run(*command):
    """Runs a command from the repository root; its output is shown if it fails."""
    done = subprocess.run(command, cwd=REPO, capture_output=True, text=True)
    if done.returncode != 0:
        pytest.fail(f"{' '.join(command)} exited {done.returncode}\n{done.stdout}\n{done.stderr}", pytrace=False)
    return done


def test_core_googletest_suite():
    configure = subprocess.run(
        [cmake(), "-S", ".", "-B", str(BUILD), "-DQUORIN_BUILD_TESTS=ON", "-DQUORIN_BUILD_PYTHON=OFF",
         f"-DPython3_EXECUTABLE={sys.executable}"],
        cwd=REPO, capture_output=True, text=True,
    )
    if configure.returncode != 0 and NO_GTEST in configure.stderr:
        if os.environ.get("QUORIN_REQUIRE_CORE_TESTS") == "1":
            pytest.fail(f"GoogleTest not found and QUORIN_REQUIRE_CORE_TESTS=1: {INSTALL_HINT}", pytrace=False)
        pytest.skip(f"GoogleTest not found: {INSTALL_HINT}")
    if configure.returncode != 0:
        pytest.fail(f"cmake configure exited {configure.returncode}\n{configure.stdout}\n{configure.stderr}",
                    pytrace=False)
    jobs = str(min(8, os.cpu_count() or 1))
    run(cmake(), "--build", str(BUILD), "-j", jobs)
    ctest = str(Path(cmake()).with_name("ctest"))
    tests = run(ctest, "--test-dir", str(BUILD), "--output-on-failure", "-j", jobs)
    assert "100% tests passed" in tests.stdout, tests.stdout
