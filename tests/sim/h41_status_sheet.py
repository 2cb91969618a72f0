"""The status sheet of an H41 printer: k47_status_sheet's exchange, scripts
and default items, which an H41 answers the same way. Its commands are
those of k47_status_sheet ("status_sheet", "status_sheet_reset").

Install it with --module h41_status_sheet.
"""

from k47_status_sheet import command, install  # noqa: F401
