"""AE data files from Python.

Reads the acoustic-emission data files of the DiSP family, Spartan 3000, A-Line PCI and
A-Line ISA into NumPy structured arrays, and saves, filters, converts, evaluates and
synthesises them with the same code and messages as the AE Lumetra programs.

    >>> import lumetra
    >>> ds = lumetra.load("test.dta")
    >>> hits = ds.hits
    >>> loud = hits[hits["amplitude"] > 60]
"""
import os as _os

from ._lumetra import (DataFileError, DataSet, convert, filter, load, save, stats,  # noqa: F401
                       synth, _set_language_file)

__all__ = ["DataFileError", "DataSet", "load", "save", "filter", "convert", "stats", "synth"]


def _find_language_file(name="LMWIN_EN.ini"):
    # Beside the module in a build tree, else the suite's installed data folder.
    here = _os.path.dirname(_os.path.abspath(__file__))
    for folder in (here, _os.path.join(here, "..", "..", "..", "..", "share", "ae-lumetra"),
                   "/usr/share/ae-lumetra"):
        path = _os.path.join(folder, name)
        if _os.path.isfile(path):
            return _os.path.normpath(path)
    return _os.path.join(here, name)


_set_language_file(_find_language_file())
