"""H41 printer behaviour for the settings writes, the preheat, the printer
information and the jobs: that of k47_ops, which an H41 answers the same
way. Its commands are those of k47_ops under the prefix "h41"
({"cmd": "h41_answer", ...}, {"cmd": "h41_info", ...},
{"cmd": "h41_jobs", ...}, {"cmd": "h41_blocks"}).

Install it with --module h41_ops.
"""

import k47_ops
import printer_sim
from k47_ops import WRITES, install  # noqa: F401

command = printer_sim.family_commands(k47_ops.command, "h41")
