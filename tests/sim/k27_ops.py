"""K27 printer behaviour for the settings writes, the printer information
and the jobs: that of k47_ops, which a K27 answers the same way (it reads
one information section, 10h). Its commands keep their k47_ names.

Install it with --module k27_ops.
"""

from k47_ops import command, install  # noqa: F401
