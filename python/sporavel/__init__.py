"""Sporavel from Python: scenarios, seasons and strategy sweeps.

The same model, saved season files, day records, history and sweeps as the
desktop program and ``sporavel-batch``, with numbers that agree bit for bit.

>>> import sporavel
>>> s = sporavel.example("MIXTURE")
>>> s.selected
(3, 1)
>>> result = s.run(years=2)
>>> len(result.seasons), s.year
(2, 2)
>>> round(float(result["resistance_3"][-1]), 4) == round(result.seasons[-1]["resistance"]["Benzimidazole"], 4)
True
"""

import difflib as _difflib
import numbers as _numbers
import os as _os

import numpy as _np

from . import _core
from . import _paths
from ._tables import Lazy as _Lazy, Table, objects as _objects

__all__ = [
    "FileError",
    "Scenario",
    "RunResult",
    "SweepResult",
    "Table",
    "example",
    "examples",
    "load",
    "parameters",
    "sweep",
]

FileError = _core.FileError
FileError.__module__ = __name__
FileError.__doc__ = (
    "A saved season file could not be read or written; the message is the program's own."
)

CURVES = (
    "residue_1", "residue_2", "residue_3", "residue_4",
    "resistance_1", "resistance_2", "resistance_3", "resistance_4",
    "lesions", "loss_percent",
)  # fmt: skip

DAY_COLUMNS = (
    "year", "day", "date", "susceptibility", "lesions", "loss_percent",
    "residue_1", "residue_2", "residue_3", "residue_4",
    "resistance_1", "resistance_2", "resistance_3", "resistance_4",
)  # fmt: skip


# ---------------------------------------------------------------------------
# Parameters


def _table_rows():
    return _core.Session().parameter_table()


_KINDS = {row["name"]: row["kind"] for row in _table_rows()}


def parameters():
    """The parameters that can be read, set and swept, as a Table.

    Columns: name (as ``s[name]`` and ``vary`` take it), label, meaning,
    range (what a value may be), kind (real, integer, dose, interval, select,
    subpops).

    >>> table = parameters()
    >>> list(table["name"][:3])
    ['initialInoculum', 'inoculumReleaseDays', 'immigrantSporesPerDay']
    >>> i = list(table["name"]).index("latentPeriod")
    >>> table["label"][i], table["range"][i]
    ('Latent Period, days (latentPeriod)', 'a number from 0.01 to 1e6')
    """
    rows = _table_rows()
    columns = {
        "name": _objects([r["name"] for r in rows]),
        "label": _objects([r["label"] for r in rows]),
        "meaning": _objects([r["meaning"] for r in rows]),
        "range": _objects([r["range"] for r in rows]),
        "kind": _objects([r["kind"] for r in rows]),
    }

    def csv():
        import csv as csvmodule
        import io

        out = io.StringIO()
        writer = csvmodule.writer(out, lineterminator="\n")
        writer.writerow(columns)
        writer.writerows(zip(*columns.values()))
        return out.getvalue().encode("utf-8")

    return Table(columns, csv)


def _unknown(name):
    close = _difflib.get_close_matches(str(name), list(_KINDS), n=3, cutoff=0.6)
    hint = f"; did you mean {', '.join(close)}?" if close else "; sporavel.parameters() lists the names"
    return KeyError(f"unknown parameter {name!r}{hint}")


def _kind(name):
    if not isinstance(name, str):
        raise TypeError(f"parameter names are strings, not {type(name).__name__}")
    try:
        return _KINDS[name]
    except KeyError:
        raise _unknown(name) from None


def _value_text(name, value):
    """A Python value as the text the core's value parser reads."""
    kind = _kind(name)
    if kind == "select":
        if isinstance(value, str):
            return value
        if isinstance(value, (tuple, list)) and len(value) == 2:
            a, b = value
            if all(isinstance(x, _numbers.Integral) and not isinstance(x, bool) for x in (a, b)):
                return f"{int(a)}/{int(b)}"
        raise TypeError(f"{name} takes a pair of fungicide numbers such as (3, 1), not {value!r}")
    if isinstance(value, bool) or not isinstance(value, _numbers.Real):
        raise TypeError(f"{name} takes a number, not {type(value).__name__}")
    if kind in ("integer", "interval", "subpops"):
        if isinstance(value, _numbers.Integral):
            return str(int(value))
        value = float(value)
        if value.is_integer():
            return str(int(value))
        return repr(value)  # refused by the core with the range
    if isinstance(value, _numbers.Integral):
        return str(int(value))
    return repr(float(value))


def _value_from_text(kind, text):
    if kind == "select":
        a, b = text.split("/")
        return (int(a), int(b))
    if kind in ("integer", "interval", "subpops"):
        return int(text) if text else None
    return float(text)


def _values_text(name, values):
    """The values of a swept parameter as the core reads them: a string as it
    is ("5 to 12 in 8 steps"), else each value of a list."""
    if isinstance(values, str):
        _kind(name)
        return values
    if isinstance(values, (tuple, list)) and _kind(name) == "select" and len(values) == 2 and all(
        isinstance(x, _numbers.Integral) for x in values
    ):
        values = [values]
    try:
        items = list(values)
    except TypeError:
        items = [values]
    if not items:
        raise ValueError(f"{name} has no values")
    return ", ".join(_value_text(name, v) for v in items)


# ---------------------------------------------------------------------------
# Scenarios


class Scenario:
    """A whole scenario: every parameter, the season in progress, the history.

    ``Scenario()`` holds the built-in defaults; ``sporavel.load(path)`` and
    ``sporavel.example(name)`` read saved season files. Parameters go by the
    names sweeps vary them by, with the checks of the program's dialogs:

    >>> s = Scenario()
    >>> s["latentPeriod"]
    10.0
    >>> s["dose3"] = 0.25
    >>> s["dose3"]
    0.25
    >>> s["latentPeriod"] = 0
    Traceback (most recent call last):
    ...
    ValueError: bad value "0" for latentPeriod: it must be positive; latentPeriod takes a number from 0.01 to 1e6
    >>> s["latentPeriod"]
    10.0
    """

    __slots__ = ("_session",)

    def __init__(self):
        self._session = _core.Session()

    @classmethod
    def _wrap(cls, session):
        s = cls.__new__(cls)
        s._session = session
        return s

    @classmethod
    def from_bytes(cls, data):
        """A scenario from the bytes of a saved season file."""
        return cls._wrap(_core.from_bytes(bytes(data)))

    # Copies and pickling (as the saved file's bytes).
    def copy(self):
        """An independent copy."""
        return Scenario._wrap(self._session.copy())

    __copy__ = copy

    def __deepcopy__(self, memo):
        return self.copy()

    def __reduce__(self):
        return (Scenario.from_bytes, (self.to_bytes(),))

    def to_bytes(self):
        """The saved season file's bytes."""
        return self._session.to_bytes()

    def save(self, path):
        """Writes the saved season file (the bytes ``sporavel-batch --save``
        writes). An existing file is replaced only once every byte is written;
        a failure raises FileError and leaves it as it was."""
        self._session.save(_os.fspath(path))

    # Parameters as a mapping.
    def __getitem__(self, name):
        kind = _kind(name)
        return _value_from_text(kind, self._session.get(name))

    def __setitem__(self, name, value):
        text = _value_text(name, value)
        self._session.set(name, text)

    def __delitem__(self, name):
        raise TypeError("parameters cannot be deleted")

    def keys(self):
        """The parameter names (see sporavel.parameters())."""
        return list(_KINDS)

    def __iter__(self):
        return iter(_KINDS)

    def __len__(self):
        return len(_KINDS)

    def __contains__(self, name):
        return name in _KINDS

    def items(self):
        return [(name, self[name]) for name in _KINDS]

    def values(self):
        return [self[name] for name in _KINDS]

    @property
    def parameters(self):
        """The parameters as a dict of name -> value (a snapshot)."""
        return dict(self.items())

    def update(self, values=(), **more):
        """Sets several parameters; stops at the first refused one."""
        for name, value in dict(values, **more).items():
            self[name] = value

    # The selection, subpopulations, schedules, profile, names and colours.
    @property
    def selected(self):
        """The two sprayed fungicides (0 = none): ``s.selected = (3, 1)``."""
        return self._state()["selected"]

    @selected.setter
    def selected(self, pair):
        if isinstance(pair, _numbers.Integral) and not isinstance(pair, bool):
            pair = (pair, 0)
        if not (isinstance(pair, (tuple, list)) and len(pair) == 2):
            raise TypeError("selected takes a pair of fungicide numbers such as (3, 1)")
        for x in pair:
            if isinstance(x, bool) or not isinstance(x, _numbers.Integral):
                raise TypeError("selected takes a pair of fungicide numbers such as (3, 1)")
        self._session.select(int(pair[0]), int(pair[1]))

    @property
    def subpopulations(self):
        """4 (the two sprayed fungicides tracked) or 16 (all four)."""
        return self._state()["subpopulations"]

    @subpopulations.setter
    def subpopulations(self, n):
        self["subpops"] = n

    def schedule(self, fungicide):
        """The spray schedule of fungicide 1..4 as (day, dose) pairs."""
        return self._session.schedule(_fungicide_number(fungicide))

    def set_schedule(self, fungicide, pairs):
        """Replaces the schedule of fungicide 1..4 with (day, dose) pairs:
        at most 20, on different days from 1 on, with the doses the schedule
        dialog takes. A spray on or after the season's last day is never
        applied."""
        try:
            rows = [(int(d), float(x)) for d, x in pairs]
        except (TypeError, ValueError) as error:
            raise TypeError("a schedule is a list of (day, dose) pairs") from error
        self._session.set_schedule(_fungicide_number(fungicide), rows)

    @property
    def schedules(self):
        """Every fungicide's schedule: {1: [(day, dose), ...], ..., 4: [...]}."""
        return {f: self.schedule(f) for f in range(1, 5)}

    @property
    def profile(self):
        """The susceptibility profile as (day, percent) points."""
        return self._session.profile()

    @profile.setter
    def profile(self, points):
        try:
            rows = [(int(d), float(v)) for d, v in points]
        except (TypeError, ValueError) as error:
            raise TypeError("a profile is a list of (day, percent) points") from error
        self._session.set_profile(rows)

    @property
    def fungicide_names(self):
        """The names of fungicides 1..4."""
        return tuple(self._session.fungicide_names()[1:])

    def set_fungicide_name(self, fungicide, name):
        """Renames fungicide 1..4 (at most 20 characters are kept)."""
        if not isinstance(name, str):
            raise TypeError("a fungicide's name is a string")
        self._session.set_fungicide_name(_fungicide_number(fungicide), name)

    @property
    def colours(self):
        """The curves' colours as '#rrggbb', by the day-record column names
        (residue_1..4, resistance_1..4, lesions, loss_percent); fungicide f is
        drawn in the colour of residue_f."""
        return {name: "#%02x%02x%02x" % c for name, c in zip(CURVES, self._session.colours())}

    def set_colour(self, curve, colour):
        """Sets a curve's colour: '#rrggbb' or (red, green, blue)."""
        if curve not in CURVES:
            raise KeyError(f"unknown curve {curve!r}; the curves are {', '.join(CURVES)}")
        if isinstance(colour, str):
            if len(colour) != 7 or colour[0] != "#":
                raise ValueError("a colour is written '#rrggbb'")
            rgb = tuple(int(colour[i : i + 2], 16) for i in (1, 3, 5))
        else:
            rgb = tuple(colour)
            if len(rgb) != 3 or not all(isinstance(v, _numbers.Integral) for v in rgb):
                raise TypeError("a colour is '#rrggbb' or (red, green, blue)")
        self._session.set_colour(CURVES.index(curve), *rgb)

    # State.
    def _state(self):
        return self._session.state()

    @property
    def year(self):
        """The year of the last season started (0 before the first)."""
        return self._state()["year"]

    @property
    def current_day(self):
        """The last day simulated in the season in progress."""
        return self._state()["current_day"]

    @property
    def in_progress(self):
        """True while a season runs (it was stopped before its end)."""
        return self._state()["in_progress"]

    @property
    def name(self):
        """The saved file's name as the title bar shows it ('' for none)."""
        return self._state()["document"]

    def __repr__(self):
        st = self._state()
        names = self._session.fungicide_names()
        sprayed = [names[f] for f in st["selected"] if f]
        if st["cannot_continue"]:
            where = f"year {st['year']} stopped on day {st['current_day']}, cannot continue"
        elif st["in_progress"]:
            where = f"year {st['year']}, day {st['current_day']} of {st['season_length']}"
        elif st["year"]:
            where = f"after year {st['year']}"
        else:
            where = "before the first season"
        what = " + ".join(sprayed) if sprayed else "nothing"
        title = f" {st['document']}" if st["document"] else ""
        return (
            f"<sporavel.Scenario{title}: {where}, {what} sprayed, "
            f"{st['subpopulations']} subpopulations>"
        )

    __str__ = __repr__

    # Running.
    def run(self, years=1, to_day=None):
        """Runs ``years`` seasons on this scenario, as ``sporavel-batch
        --years N [--to-day D]`` does: a season in progress is finished first,
        resistance and inoculum carry over, and with ``to_day`` the last season
        stops on that day and stays in progress. Stops early when the
        epidemic gets out of control or the numbers leave the computable range.
        Ctrl+C (KeyboardInterrupt) stops it between two seasons within about
        a tenth of a second; the scenario keeps the seasons that finished.

        >>> s = Scenario()
        >>> s.selected = (3, 1)
        >>> r = s.run(to_day=30)
        >>> len(r), s.in_progress, s.current_day
        (30, True, 30)
        >>> r = s.run()
        >>> int(r["day"][0]), s.in_progress, r.seasons[0]["year"]
        (31, False, 1)
        """
        for name, value in (("years", years), ("to_day", to_day)):
            if value is not None and (isinstance(value, bool) or not isinstance(value, _numbers.Integral)):
                raise TypeError(f"{name} is a whole number")
        out = self._session.run(int(years), None if to_day is None else int(to_day))
        if out["start_failed"] and out["seasons_run"] == 0:
            reason = out["refused"]
            raise ValueError("the season could not be started" + (f": {reason}" if reason else ""))
        return RunResult(out)

    def history(self):
        """The per-year history, as ``sporavel-batch --history-csv`` writes
        it: year, season (ended, out_of_control, not_ended, in_progress),
        loss_percent, lesions, profit, fungicide_1..4 and resistance_1..4
        (out_of_control: the values of the season's last day; NaN and ''
        where the season has no values)."""
        out = self._session.history()
        numbers = out["numbers"]
        names = out["names"]
        columns = {
            "year": out["year"],
            "season": _objects(out["season"]),
            "loss_percent": numbers[:, 0].copy(),
            "lesions": numbers[:, 1].copy(),
            "profit": numbers[:, 2].copy(),
        }
        for k in range(4):
            columns[f"fungicide_{k + 1}"] = _objects(names[k::4])
            columns[f"resistance_{k + 1}"] = numbers[:, 3 + k].copy()
        data = out["csv"]
        return Table(columns, lambda: data)


def _fungicide_number(f):
    if isinstance(f, bool) or not isinstance(f, _numbers.Integral):
        raise TypeError("fungicides are numbered 1 to 4")
    return int(f)


class RunResult(Table):
    """What ``Scenario.run`` gave: the day records (one row a simulated day,
    the columns of ``sporavel-batch --csv``), ``seasons`` (a dict for every
    season that ended: year, loss_percent, lesions, profit, resistance by
    fungicide name), ``out_of_control``, ``numbers_out_of_range``,
    ``seasons_run`` and ``messages`` (what the program said)."""

    def __init__(self, out):
        values = out["values"]
        day, calendars = out["day"], out["calendars"]
        date = _Lazy(lambda: _objects(_core.day_dates(day, calendars)))
        columns = {"year": out["year"], "day": day, "date": date}
        for k, name in enumerate(DAY_COLUMNS[3:]):
            columns[name] = values[:, k]
        self._values = values
        super().__init__(columns, self._csv_bytes)
        self.seasons = out["seasons"]
        self.seasons_run = out["seasons_run"]
        self.out_of_control = out["out_of_control"]
        self.numbers_out_of_range = out["numbers_out_of_range"]
        self.messages = out["messages"]

    def _csv_bytes(self):
        text = _core.day_records_csv(
            self["year"], self["day"], list(self["date"]), _np.ascontiguousarray(self._values), True
        )
        return text.encode("utf-8")

    def __repr__(self):
        flags = []
        if self.out_of_control:
            flags.append("out of control")
        if self.numbers_out_of_range:
            flags.append("numbers out of range")
        extra = f", {', '.join(flags)}" if flags else ""
        return f"<RunResult: {self.seasons_run} run steps, {len(self)} days{extra}>"

    def __str__(self):
        """The run in a few lines: one for every season that ended, as
        ``sporavel-batch`` prints them, then how the run stopped."""
        lines = [repr(self)]
        for season in self.seasons:
            line = (
                f"Year {season['year']}: loss {season['loss_percent']:.2f} %, "
                f"lesions {season['lesions']:.0f}, profit {season['profit']:.2f}"
            )
            if season["resistance"]:
                line += ", resistant: " + ", ".join(
                    f"{name} {percent:.4f} %" for name, percent in season["resistance"].items()
                )
            lines.append(line)
        if self.out_of_control:
            lines.append("The epidemic got out of control: the run stopped there.")
        if self.numbers_out_of_range:
            lines.append("Numbers left the computable range: the season was stopped.")
        return "\n".join(lines)


def load(path):
    """Reads a saved season file; FileError says why one cannot be read."""
    return Scenario._wrap(_core.load(_os.fspath(path)))


def _examples_dir():
    folder = _os.environ.get("SPORAVEL_EXAMPLES_DIR")
    if folder:
        return folder
    if _paths.RELATIVE:
        return _os.path.normpath(_os.path.join(_os.path.dirname(__file__), _paths.EXAMPLES))
    return _paths.EXAMPLES


def examples():
    """The names of the example scenarios.

    >>> examples()
    ['ALONE', 'ALTERNAT', 'DOUBLE', 'FITNESS', 'LOWDOSE', 'MIXTURE']
    """
    folder = _examples_dir()
    try:
        files = _os.listdir(folder)
    except OSError:
        return []
    return sorted(f[:-4] for f in files if f.upper().endswith(".SSN"))


def example(name):
    """An example scenario by its name ("MIXTURE", "alternat", "ALONE.SSN")."""
    stem = name[:-4] if name.upper().endswith(".SSN") else name
    for candidate in examples():
        if candidate.upper() == stem.upper():
            return load(_os.path.join(_examples_dir(), candidate + ".SSN"))
    raise ValueError(f"no example scenario {name!r}; the examples are {', '.join(examples())}")


# ---------------------------------------------------------------------------
# Sweeps


class SweepResult(Table):
    """The rows of a sweep, one per combination in index order, with the
    columns of ``sporavel-batch --sweep-csv``: index, the varied parameters,
    years_run, out_of_control_year, effective_life (NaN when not reached),
    total_profit, mean_loss_percent, final_resistance_1..4, final_lesions.
    ``partial`` is True when the sweep was stopped before every combination
    had finished; ``total`` counts the combinations it had."""

    def __init__(self, names, index, varied, outcome, header, lines, total, seasons, partial):
        columns = {"index": index}
        for name, values in zip(names[1 : 1 + len(varied)], varied):
            if isinstance(values, list):
                values = _objects(values)
            elif _KINDS.get(name) in ("integer", "interval", "subpops"):
                values = values.astype(_np.int64)
            columns[name] = values
        for k, name in enumerate(names[1 + len(varied) :]):
            column = outcome[:, k].copy()
            if name in ("years_run", "out_of_control_year"):
                column = column.astype(_np.int64)
            columns[name] = column
        self._header = header
        self._lines = lines
        super().__init__(columns, lambda: self._header + self._lines)
        self.total = total
        self.seasons = seasons
        self.partial = partial

    @classmethod
    def _from_core(cls, out):
        return cls(
            out["columns"], out["index"], list(out["varied"]), out["outcome"], out["header"],
            out["lines"], out["total"], out["seasons"], bool(out["cancelled"]),
        )  # fmt: skip

    def __repr__(self):
        part = f", partial: {len(self)} of {self.total}" if self.partial else ""
        return f"<SweepResult: {len(self)} combinations x {len(self.columns)} columns{part}>"


def _sweep_arguments(s, vary, years, until):
    if not isinstance(s, Scenario):
        raise TypeError("sweep() takes a sporavel.Scenario")
    if not isinstance(vary, dict) or not vary:
        raise TypeError("vary is a dict of parameter name -> values")
    pairs = [(name, _values_text(name, values)) for name, values in vary.items()]
    if isinstance(years, bool) or not isinstance(years, _numbers.Integral):
        raise TypeError("years is a whole number")
    if until is not None:
        try:
            f, pct = until
            until = (int(f), float(pct))
        except (TypeError, ValueError) as error:
            raise TypeError("until is (fungicide, percent), e.g. (3, 50)") from error
    return pairs, int(years), until


def _progress_callable(progress):
    if progress is True:
        try:
            from tqdm.auto import tqdm
        except ImportError:  # pragma: no cover
            return None, None
        bar = tqdm(unit="combination")

        def report(done, total, seasons):
            bar.total = total
            bar.n = done
            bar.refresh()

        return report, bar.close
    if progress is None or progress is False:
        return None, None
    if not callable(progress):
        raise TypeError("progress is a callable(done, total, seasons), True for a tqdm bar, or None")
    return progress, None


def sweep(s, vary, years=1, until=None, jobs=None, progress=None, client=None, progress_interval=0.25):
    """Runs ``s`` over every combination of the ``vary`` values, as
    ``sporavel-batch --vary`` does (the first name varies slowest), and
    returns a SweepResult.

    ``vary`` maps parameter names to a list of values or to the text a
    ``--vary`` value takes ("5 to 12 in 8 steps", "0.125 to 2 doubling").
    ``until=(f, pct)`` fills effective_life: the first season at whose end
    resistance to fungicide f reached pct %. ``jobs`` is the number of threads
    (None: one per core). ``progress`` is called as progress(done, total,
    seasons) from the calling thread at most every ``progress_interval``
    seconds and once at the end; True shows a tqdm bar.

    The interpreter is released while the sweep runs, so sweeps in two
    threads run in parallel. Ctrl+C (KeyboardInterrupt) stops the sweep
    within about half a second: the KeyboardInterrupt is raised with the
    finished rows attached as its ``result`` attribute (a SweepResult with
    ``partial`` True). An exception raised by ``progress`` stops it the same
    way.

    With ``client`` (a dask.distributed Client) the combinations are split
    into shards (as ``--shard K/M`` splits them) that run on the cluster's
    workers (``jobs`` threads each, default 1); the rows are merged into the
    same result as a local run.

    >>> s = example("MIXTURE")
    >>> r = sweep(s, {"dose3": [0.25, 0.5]}, years=2)
    >>> r.columns[:3], list(r["dose3"])
    (['index', 'dose3', 'years_run'], [0.25, 0.5])
    >>> print(r.to_csv().splitlines()[0])
    index,dose3,years_run,out_of_control_year,effective_life,total_profit,mean_loss_percent,final_resistance_1,final_resistance_2,final_resistance_3,final_resistance_4,final_lesions
    """
    pairs, years, until = _sweep_arguments(s, vary, years, until)
    report, close = _progress_callable(progress)
    try:
        if client is not None:
            from ._cluster import sweep_on_cluster

            return sweep_on_cluster(client, s, pairs, years, until, 1 if jobs is None else jobs, report)
        jobs = 0 if jobs is None else jobs
        if isinstance(jobs, bool) or not isinstance(jobs, _numbers.Integral) or jobs < 0:
            raise TypeError("jobs is a whole number of threads, or None for one per core")
        out = s._session.sweep(pairs, years, until, int(jobs), 0, 1, report, float(progress_interval))
        result = SweepResult._from_core(out)
        interruption = out["interruption"]
        if interruption is not None:
            result.partial = True
            interruption.result = result
            raise interruption
        return result
    finally:
        if close:
            close()
