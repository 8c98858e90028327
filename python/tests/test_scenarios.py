"""Scenarios: defaults, copies, parameters by name, selection, schedules,
profile, names and colours."""
import copy
import pickle

import pytest

import sporavel


def test_defaults_and_mapping_view():
    s = sporavel.Scenario()
    assert s.year == 0 and not s.in_progress and s.selected == (0, 0) and s.subpopulations == 4
    assert s["seasonLength"] == 140 and s["latentPeriod"] == 10.0
    names = list(sporavel.parameters()["name"])
    assert list(s.keys()) == names and len(s) == len(names)
    values = dict(s)
    assert values == s.parameters and values["subpops"] == 4 and values["select"] == (0, 0)
    assert "dose3" in s and "dose5" not in s
    # Every value reads back as it is set.
    other = sporavel.Scenario()
    for name, value in values.items():
        if value is not None:
            other[name] = value
    assert dict(other) == values


@pytest.mark.parametrize("make", [copy.copy, copy.deepcopy, lambda s: s.copy(),
                                  lambda s: pickle.loads(pickle.dumps(s))])
def test_copies_are_independent(make, mixture):
    mixture.run(years=1, to_day=20)
    twin = make(mixture)
    assert twin.to_bytes() == mixture.to_bytes()
    twin["dose3"] = 0.125
    twin.run(years=1)
    assert mixture["dose3"] == 0.5 and mixture.current_day == 20 and mixture.in_progress
    assert twin.year == 1 and not twin.in_progress


def test_parameters_change_what_runs(mixture):
    low = mixture.copy()
    low["dose3"] = 0.125
    assert [d for _, d in low.schedule(3)] == [0.125] * len(mixture.schedule(3))
    high = mixture.run(years=4).seasons[-1]["resistance"]["Benzimidazole"]
    assert low.run(years=4).seasons[-1]["resistance"]["Benzimidazole"] < high
    s = sporavel.Scenario()
    s["interval1"] = 21
    assert [d for d, _ in s.schedule(1)] == [1, 22, 43, 64, 85, 106, 127]
    s["inoculumReleaseDays"] = 12.0  # a whole float is a whole number
    assert s["inoculumReleaseDays"] == 12


def test_selection_and_subpopulations(tmp_path):
    s = sporavel.Scenario()
    s.selected = (3, 1)
    assert s.selected == (3, 1) and s["select"] == (3, 1)
    s.selected = (2, 2)  # as the selection dialog: equal entries make the second none
    assert s.selected == (2, 0)
    s["select"] = "4/1"
    assert s.selected == (4, 1)
    s.subpopulations = 16
    assert s.subpopulations == 16 and s["subpops"] == 16
    s.run(years=1, to_day=5)
    for change in (lambda: setattr(s, "selected", (1, 2)), lambda: setattr(s, "subpopulations", 4),
                   lambda: s.__setitem__("seasonLength", 100)):
        with pytest.raises(ValueError, match="season"):
            change()
    assert s.selected == (4, 1) and s.subpopulations == 16 and s["seasonLength"] == 140


def test_schedules_profile_names_and_colours(tmp_path):
    s = sporavel.Scenario()
    s.set_schedule(2, [(30, 1.5), (10, 0.75)])
    assert s.schedule(2) == [(10, 0.75), (30, 1.5)] and s.schedules[2] == s.schedule(2)
    s.set_schedule(2, [])
    assert s.schedule(2) == []
    s.profile = [(0, 100.0), (70, 40.0), (140, 100.0)]
    assert s.profile == [(0, 100.0), (70, 40.0), (140, 100.0)]
    s.set_fungicide_name(4, "Strobilurin")
    assert s.fungicide_names[3] == "Strobilurin"
    s.set_colour("resistance_3", "#123456")
    s.set_colour("lesions", (1, 2, 3))
    assert s.colours["resistance_3"] == "#123456" and s.colours["lesions"] == "#010203"
    s.save(tmp_path / "edited.ssn")
    back = sporavel.load(tmp_path / "edited.ssn")
    assert back.to_bytes() == s.to_bytes()
    assert back.profile == s.profile and back.fungicide_names == s.fungicide_names and back.colours == s.colours
    s.selected = (4, 0)
    s.run(years=1)
    assert "Strobilurin" in s.run(years=1).seasons[0]["resistance"]


def test_repr_says_what_a_scenario_is(mixture):
    assert repr(mixture) == (
        "<sporavel.Scenario MIXTURE.SSN: before the first season, Benzimidazole + Dithiocarbamate sprayed, "
        "4 subpopulations>"
    )
    mixture.run(years=1, to_day=12)
    assert "year 1, day 12 of 140" in str(mixture)
    mixture.run()
    assert "after year 1" in repr(mixture)
    assert repr(sporavel.Scenario()).endswith("before the first season, nothing sprayed, 4 subpopulations>")


def test_run_reports_out_of_control_and_stops():
    s = sporavel.example("ALONE")
    result = s.run(years=10)
    assert result.out_of_control and not result.numbers_out_of_range
    assert result.seasons_run == s.year < 10
    history = s.history()
    # The season out of control keeps its last day and its money.
    assert history["season"][-1] == "out_of_control"
    assert history["loss_percent"][-1] > 90 and history["profit"][-1] < 0
    assert abs(sum(history["profit"]) - 1993) < 1
    assert list(history["year"]) == list(range(1, s.year + 1))


def test_history_of_a_season_in_progress(mixture):
    mixture.run(years=2, to_day=10)
    h = mixture.history()
    assert list(h["season"]) == ["ended", "in_progress"]
    assert h["fungicide_1"][0] == "Benzimidazole" and h["fungicide_3"][0] == ""
    import math
    assert math.isnan(h["profit"][1]) and math.isnan(h["resistance_3"][0])


def test_everything_but_data_frames_works_without_pandas():
    import subprocess
    import sys

    code = """
import sys
sys.modules["pandas"] = None  # as if pandas were not installed
import sporavel
s = sporavel.example("MIXTURE")
r = s.run(years=1)
assert len(r) == 140 and r.to_csv().startswith("year,day,date")
t = sporavel.sweep(s, {"dose3": [0.25, 0.5]})
assert len(t) == 2
try:
    r.to_dataframe()
except ImportError as e:
    print(e)
"""
    done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    assert "pandas" in done.stdout
