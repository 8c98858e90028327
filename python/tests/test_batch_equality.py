"""The package's numbers and files are the batch runner's, byte for byte."""
import pytest

import sporavel
from conftest import example_path

EXAMPLES = sporavel.examples()


@pytest.mark.parametrize("name", EXAMPLES)
@pytest.mark.parametrize("years,to_day", [(3, None), (2, 45)])
def test_day_records_history_and_saved_file(batch, tmp_path, name, years, to_day):
    args = ["--years", years, "--csv", "day.csv", "--history-csv", "history.csv", "--save", "saved.ssn"]
    if to_day is not None:
        args += ["--to-day", to_day]
    status = batch(*args, example_path(name))
    s = sporavel.example(name)
    result = s.run(years=years, to_day=to_day)
    assert status == (3 if result.out_of_control else 0)
    assert result.to_csv().encode() == (tmp_path / "day.csv").read_bytes()
    assert s.history().to_csv().encode() == (tmp_path / "history.csv").read_bytes()
    s.save(tmp_path / "mine.ssn")
    assert (tmp_path / "mine.ssn").read_bytes() == (tmp_path / "saved.ssn").read_bytes()
    assert s.to_bytes() == (tmp_path / "saved.ssn").read_bytes()


def test_columns_hold_the_csv_numbers(tmp_path):
    s = sporavel.example("ALTERNAT")
    result = s.run(years=2)
    lines = result.to_csv().splitlines()
    assert lines[0].split(",") == result.columns
    assert len(lines) - 1 == len(result) == 2 * 140
    for row in (0, 139, 140, 279):
        fields = lines[row + 1].split(",")
        for column, text in zip(result.columns, fields):
            value = result[column][row]
            assert (value if column == "date" else float(value)) == (text if column == "date" else float(text))
    frame = result.to_dataframe()
    assert list(frame.columns) == result.columns and len(frame) == len(result)


def test_seasons_run_one_call_at_a_time_like_one_run(tmp_path):
    """Runs split across calls (to_day, then the rest) give the same seasons."""
    whole = sporavel.example("MIXTURE")
    split = whole.copy()
    one = whole.run(years=2)
    a = split.run(years=1, to_day=60)
    b = split.run(years=2)
    assert a.to_csv() + b.to_csv().split("\n", 1)[1] == one.to_csv()
    assert whole.to_bytes() == split.to_bytes()


@pytest.mark.parametrize(
    "name,vary,years,until",
    [
        ("MIXTURE", {"dose3": [0.125, 0.25, 0.5], "latentPeriod": "5 to 12 in 8 steps"}, 15, (3, 50)),
        ("ALONE", {"select": [(3, 0), (3, 1), (1, 3)], "interval3": [7, 14]}, 6, None),
        ("FITNESS", {"subpops": [4, 16], "seasonLength": [100, 140]}, 3, (3, 10.5)),
    ],
)
def test_sweep_csv(batch, tmp_path, name, vary, years, until):
    args = ["--years", years, "--sweep-csv", "sweep.csv"]
    for key, values in vary.items():
        args += ["--vary", key + "=" + sporavel._values_text(key, values)]
    if until:
        args += ["--until", f"{until[0]}:{until[1]}"]
    assert batch(*args, example_path(name)) == 0
    result = sporavel.sweep(sporavel.example(name), vary, years=years, until=until, jobs=2)
    assert result.to_csv().encode() == (tmp_path / "sweep.csv").read_bytes()
    result.to_csv(tmp_path / "mine.csv")
    assert (tmp_path / "mine.csv").read_bytes() == (tmp_path / "sweep.csv").read_bytes()
    assert not result.partial and len(result) == result.total


@pytest.mark.parametrize("select,subpops", [((3, 1), 16), ((2, 0), 4), ((4, 4), 16)])
def test_select_and_subpops_as_the_batch_options(batch, tmp_path, select, subpops):
    status = batch("--years", 2, "--select", f"{select[0]},{select[1]}", "--subpops", subpops,
                   "--csv", "day.csv", "--save", "saved.ssn", example_path("ALONE"))
    s = sporavel.example("ALONE")
    s.selected = select
    s.subpopulations = subpops
    result = s.run(years=2)
    assert status == (3 if result.out_of_control else 0)
    assert result.to_csv().encode() == (tmp_path / "day.csv").read_bytes()
    assert s.to_bytes() == (tmp_path / "saved.ssn").read_bytes()


@pytest.mark.parametrize("name,years", [("MIXTURE", 3), ("ALONE", 6), ("FITNESS", 2)])
def test_printed_result_has_the_batch_runners_season_lines(name, years):
    """print(result) shows one line a season, as sporavel-batch prints it."""
    import subprocess

    from conftest import BATCH

    if not BATCH:
        pytest.skip("SPORAVEL_BATCH_PROGRAM is not set")
    printed = subprocess.run([BATCH, "--years", str(years), example_path(name)], capture_output=True, text=True)
    expected = [line for line in (printed.stdout + printed.stderr).splitlines() if line.startswith("Year ")]
    shown = str(sporavel.example(name).run(years=years)).splitlines()
    assert [line for line in shown if line.startswith("Year ")] == expected
    assert shown[0].startswith("<RunResult: ")
