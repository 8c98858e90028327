import os
import subprocess

import pytest

import sporavel

BATCH = os.environ.get("SPORAVEL_BATCH_PROGRAM")
BATCH = os.path.abspath(BATCH) if BATCH else None
SOURCE = os.environ.get("SPORAVEL_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
EXAMPLES = os.path.abspath(os.path.join(SOURCE, "examples"))


@pytest.fixture
def batch(tmp_path):
    """Runs sporavel-batch in tmp_path; returns its exit status."""
    if not BATCH:
        pytest.skip("SPORAVEL_BATCH_PROGRAM is not set")

    def run(*args):
        return subprocess.run([BATCH, *map(str, args)], cwd=tmp_path, capture_output=True).returncode

    return run


def example_path(name):
    return os.path.join(EXAMPLES, name + ".SSN")


@pytest.fixture
def mixture():
    return sporavel.example("MIXTURE")
