"""Tables of results: named numpy columns, a pandas DataFrame on request and
the exact CSV text that sporavel-batch writes for the same run."""

import numpy as np


class Table:
    """Columns of equal length, by name, in order.

    ``table["lesions"]`` is a numpy array (text columns are arrays of
    objects); ``table.columns`` lists the names; ``len(table)`` counts the
    rows. ``to_dataframe()`` needs pandas; ``to_csv()`` gives the CSV text
    that sporavel-batch writes.
    """

    def __init__(self, columns, csv):
        self._columns = dict(columns)  # a value may be a Lazy column
        self._csv = csv  # a function giving the CSV text as bytes

    @property
    def columns(self):
        """The column names, in order."""
        return list(self._columns)

    def __getitem__(self, name):
        column = self._columns[name]
        if isinstance(column, Lazy):
            column = self._columns[name] = column.make()
        return column

    def __contains__(self, name):
        return name in self._columns

    def __len__(self):
        for name in self._columns:
            return len(self[name])
        return 0

    def __iter__(self):
        return iter(self._columns)

    def items(self):
        return [(name, self[name]) for name in self._columns]

    def to_dict(self):
        """The columns as a dict of numpy arrays."""
        return dict(self.items())

    def to_dataframe(self):
        """The table as a pandas DataFrame (pandas must be installed)."""
        try:
            import pandas
        except ImportError as error:  # pragma: no cover - depends on the machine
            raise ImportError("to_dataframe() needs pandas (Debian: python3-pandas)") from error
        return pandas.DataFrame(self.to_dict(), columns=self.columns)

    def to_csv(self, path=None):
        """The table as sporavel-batch writes it: returns the text, or writes
        the same bytes to ``path`` and returns None."""
        data = self._csv()
        if path is None:
            return data.decode("utf-8")
        with open(path, "wb") as f:
            f.write(data)
        return None

    def _shape_text(self):
        return f"{len(self)} rows x {len(self._columns)} columns"

    def __repr__(self):
        return f"<{type(self).__name__}: {self._shape_text()}>"


class Lazy:
    """A column made when it is first asked for."""

    __slots__ = ("make",)

    def __init__(self, make):
        self.make = make


def objects(values):
    """A numpy array of Python objects (strings) from a list."""
    array = np.empty(len(values), dtype=object)
    array[:] = values
    return array
