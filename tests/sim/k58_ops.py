"""K58 family printer behaviour for the settings writes, the preheat, the
printer information and the jobs: that of k47_ops, which a K58 (or K63)
answers the same way. Its commands are those of k47_ops under the prefix
"k58" ({"cmd": "k58_answer", ...}, {"cmd": "k58_info", ...},
{"cmd": "k58_jobs", ...}, {"cmd": "k58_blocks"}).

Install it with --module k58_ops.
"""

import k47_ops
import printer_sim
from k47_ops import install  # noqa: F401

command = printer_sim.family_commands(k47_ops.command, "k58")
