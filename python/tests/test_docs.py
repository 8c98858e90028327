"""The docstrings' examples and the getting-started notebook run."""
import doctest
import os
import subprocess
import sys

import pytest

import sporavel
import sporavel._tables
from conftest import SOURCE


@pytest.mark.parametrize("module", [sporavel, sporavel._tables])
def test_docstring_examples(module):
    failures, tried = doctest.testmod(module, optionflags=doctest.ELLIPSIS)
    assert failures == 0
    assert tried > 0 or module is not sporavel


def test_the_notebook_runs(tmp_path):
    pytest.importorskip("nbconvert")
    pytest.importorskip("ipykernel")
    package = os.path.dirname(os.path.dirname(os.path.abspath(sporavel.__file__)))
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(filter(None, [package, os.environ.get("PYTHONPATH")])))
    env.pop("MPLBACKEND", None)  # the kernel draws inline
    notebook = os.path.join(SOURCE, "examples", "notebooks", "getting-started.ipynb")
    done = subprocess.run(
        [sys.executable, "-m", "nbconvert", "--to", "notebook", "--execute", "--output-dir", str(tmp_path),
         "--ExecutePreprocessor.timeout=300", notebook],
        capture_output=True, text=True, env=env,
    )
    assert done.returncode == 0, done.stderr[-3000:]
    import nbformat

    executed = nbformat.read(tmp_path / "getting-started.ipynb", as_version=4)
    outputs = [o for cell in executed.cells if cell.cell_type == "code" for o in cell.outputs]
    assert not [o for o in outputs if o.output_type == "error"]
    assert sum("image/png" in o.get("data", {}) for o in outputs) == 2


def test_the_notebook_is_committed_without_outputs():
    import json

    with open(os.path.join(SOURCE, "examples", "notebooks", "getting-started.ipynb")) as f:
        cells = json.load(f)["cells"]
    assert all(not c.get("outputs") and c.get("execution_count") is None for c in cells if c["cell_type"] == "code")
