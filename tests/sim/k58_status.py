"""A scripted K58 family printer: the K47 status script of k47_status, whose
states, records and refusals a K58 (or K63) reports as they are (its heater
in record 2Eh, its ink slot states, its tanks; set them in the states).

Install it with --module k58_status, after k58_printer and before
k58_media: selecting a bank there moves the status record's bank. Commands:
  {"cmd": "k58_script", "states": [...], "loop": false}
  {"cmd": "k58_state"} / {"cmd": "k58_state", "index": i} /
  {"cmd": "k58_state", "set": {...}}
  {"cmd": "k58_status"}
answered as the k47_ ones of k47_status.
"""

import k47_status
import printer_sim
from k47_status import IDLE, INK_SLOT_STATE, install, script, step  # noqa: F401

command = printer_sim.family_commands(k47_status.command, "k58")
