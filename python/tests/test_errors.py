"""Every kind of refusal: the right exception, a message that says what was
wrong, and the scenario left as it was."""
import os
import struct

import numpy as np

import pytest

import sporavel


@pytest.mark.parametrize(
    "change,error,words",
    [
        (lambda s: s.__setitem__("latentPeriod", 0), ValueError, ["latentPeriod", '"0"', "0.01 to 1e6"]),
        (lambda s: s.__setitem__("mutationRate3", 150), ValueError, ["mutationRate3", "150", "0 to 100"]),
        (lambda s: s.__setitem__("seasonLength", 2.5), ValueError, ["seasonLength", "2.5", "whole number"]),
        (lambda s: s.__setitem__("resistancePercent1", float("nan")), ValueError, ["resistancePercent1", "nan"]),
        (lambda s: s.__setitem__("subpops", 8), ValueError, ["subpops", "4 or 16"]),
        (lambda s: s.__setitem__("select", (5, 1)), ValueError, ["select", "5/1"]),
        (lambda s: s.__setitem__("seasonLength", 300), ValueError, ["300", "profile"]),
        (lambda s: s.set_schedule(3, [(5, -1.0)]), ValueError, ["dose", "0"]),
        (lambda s: s.set_schedule(3, [(1000, 1.0)]), ValueError, ["1000"]),
        (lambda s: s.set_schedule(3, [(0, 1.0)]), ValueError, ["day 0"]),
        (lambda s: s.set_schedule(3, [(5, 1.0), (5, 2.0)]), ValueError, ["5"]),
        (lambda s: s.set_schedule(3, [(d, 1.0) for d in range(1, 23)]), ValueError, ["20"]),
        (lambda s: s.__setattr__("profile", [(0, 100.0), (0, 50.0), (140, 100.0)]), ValueError, ["increase"]),
        (lambda s: s.__setattr__("profile", [(0, 100.0), (140, 120.0)]), ValueError, ["susceptibility"]),
        (lambda s: s.set_fungicide_name(2, "x" * 10 + "\u4e2d"), ValueError, []),
        (lambda s: s.set_colour("resistance_9", "#000000"), KeyError, ["resistance_9"]),
        (lambda s: s.__setitem__("latentPeriod", "12"), TypeError, ["latentPeriod", "str"]),
        (lambda s: s.__setitem__("latentPeriod", True), TypeError, ["latentPeriod"]),
        (lambda s: s.__setitem__("select", 3.5), TypeError, ["select"]),
        (lambda s: s.__setattr__("selected", "3,1"), TypeError, ["selected"]),
        (lambda s: s.__getitem__(3), TypeError, []),
        (lambda s: s.run(years=1.5), TypeError, ["years"]),
        (lambda s: s.__setitem__("latentPerid", 12), KeyError, ["latentPerid", "latentPeriod"]),
        (lambda s: s.__getitem__("dose5"), KeyError, ["dose5", "dose4"]),
        (lambda s: sporavel.sweep(s, {"dosse3": [1]}), KeyError, ["dosse3", "dose3"]),
        (lambda s: sporavel.sweep(s, {"dose3": [0.5, -1]}), ValueError, ["dose3", "-1"]),
        (lambda s: sporavel.sweep(s, {"dose3": "1 to 2 in 1 steps"}), ValueError, ["steps"]),
        (lambda s: sporavel.sweep(s, {"dose3": [1]}, years=0), ValueError, ["seasons"]),
        (lambda s: sporavel.sweep(s, {"dose3": [1]}, until=(7, 50)), ValueError, ["fungicide"]),
        (lambda s: sporavel.sweep(s, {"dose3": 1}, jobs="two"), TypeError, ["jobs"]),
        (lambda s: s.run(years=0), ValueError, ["years"]),
    ],
)
def test_refusals(change, error, words):
    s = sporavel.example("MIXTURE")
    before = s.to_bytes()
    with pytest.raises(error) as caught:
        change(s)
    for word in words:
        assert word in str(caught.value)
    assert s.to_bytes() == before


def patched(s, name, raw):
    """The saved-file bytes of `s` with parameter `name` set to a value no
    check would let through (as a hand-made or damaged file may hold it)."""
    marker = 1.2345678125
    probe = s.copy()
    probe[name] = marker
    data = bytearray(probe.to_bytes())
    at = data.find(struct.pack("<d", marker))
    assert at > 0 and s.to_bytes()[at : at + 8] != data[at : at + 8]
    data[at : at + 8] = struct.pack("<d", raw)
    return sporavel.Scenario.from_bytes(bytes(data))


def test_a_scenario_the_model_cannot_run_is_refused_before_a_season():
    bad = patched(sporavel.Scenario(), "latentPeriod", 0.0)
    with pytest.raises(ValueError, match="could not be started.*atent"):
        bad.run()


def test_numbers_out_of_range_stop_the_season_without_a_crash(batch, tmp_path):
    s = sporavel.Scenario()
    s.selected = (3, 0)
    s.run(to_day=20)
    runaway = patched(s, "weatheringRate3", -1e308)
    runaway.save(tmp_path / "runaway.ssn")
    result = runaway.run(years=3)
    assert result.numbers_out_of_range and not result.out_of_control
    assert result.messages == "Numbers out of range on day 21.\nThe season was stopped."
    assert np.isfinite(result.to_dict()["lesions"]).all() and len(result) == 0
    assert batch("--years", 3, "--csv", "days.csv", "--save", "after.ssn", "runaway.ssn") == 4
    assert (tmp_path / "days.csv").read_text() == result.to_csv()
    assert (tmp_path / "after.ssn").read_bytes() == runaway.to_bytes()
    assert "year 1 stopped on day 20, cannot continue" in repr(runaway)
    again = runaway.run()
    assert again.messages.startswith("Can't continue from last season.")  # as sporavel-batch restarts


@pytest.mark.parametrize(
    "content,words",
    [
        (b"hello, this is no saved season file at all" * 3, ["is not a Sporavel document"]),
        (None, ["Cannot open"]),
    ],
)
def test_files_that_cannot_be_read(tmp_path, content, words):
    path = tmp_path / "bad.ssn"
    if content is not None:
        path.write_bytes(content)
    with pytest.raises(sporavel.FileError) as caught:
        sporavel.load(path)
    for word in words:
        assert word in str(caught.value)


def test_damaged_and_foreign_files(tmp_path):
    good = sporavel.example("MIXTURE").to_bytes()
    for data in (good[:-7], good + b"extra", good[:32] + b"\x07\x00" + good[34:], good[:40]):
        (tmp_path / "x.ssn").write_bytes(data)
        with pytest.raises(sporavel.FileError) as caught:
            sporavel.load(tmp_path / "x.ssn")
        assert str(caught.value)
        with pytest.raises(sporavel.FileError):
            sporavel.Scenario.from_bytes(data)
    with pytest.raises(ValueError, match="no example scenario 'NOPE'"):
        sporavel.example("NOPE")


def test_a_failed_save_raises_and_keeps_the_old_file(tmp_path, mixture):
    with pytest.raises(sporavel.FileError) as caught:
        mixture.save(tmp_path / "no" / "such" / "folder.ssn")
    assert "folder.ssn" in str(caught.value)
    # A file that cannot be replaced: the target is a folder.
    (tmp_path / "taken.ssn").mkdir()
    with pytest.raises(sporavel.FileError):
        mixture.save(tmp_path / "taken.ssn")
    assert (tmp_path / "taken.ssn").is_dir()
    old = tmp_path / "old.ssn"
    sporavel.Scenario().save(old)
    before = old.read_bytes()
    # A write that fails halfway (the file size limit stands in for a full
    # disk, and holds for root too): the old file stays as it was.
    import resource
    import signal

    limits = resource.getrlimit(resource.RLIMIT_FSIZE)
    handler = signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    caught = None
    resource.setrlimit(resource.RLIMIT_FSIZE, (len(before) // 2, limits[1]))
    try:
        mixture.save(old)
    except sporavel.FileError as error:
        caught = error
    finally:
        resource.setrlimit(resource.RLIMIT_FSIZE, limits)
        signal.signal(signal.SIGXFSZ, handler)
    assert caught is not None and "old.ssn" in str(caught)
    assert old.read_bytes() == before
    assert sorted(p.name for p in tmp_path.iterdir()) == ["old.ssn", "taken.ssn"]  # no temporary left
