"""A printer of the H41 family: the device ID of a VT-H4100 Series and the
family's 50 media banks.

Install it with --module h41_printer before the family's other modules
(h41_status, h41_media, h41_ops, h41_status_sheet), and after k47_printer
when a fixture installs that first: the last identity stays.
"""

MODEL = b"VT-H4100 Series"
COMPATIBLE_ID = b"ZelkoH41"
BANKS = 50
FIRMWARE_REQUEST = b"vi\x01\x00\x00"
FIRMWARE_ANSWER = b"@BDC PS\r\nvi:00:" + b"1.00" + b";\x0c"


def install(sim):
    sim.identify(MODEL, COMPATIBLE_ID, BANKS)
    # The static information read when the printer comes back online.
    sim.set_d4(FIRMWARE_REQUEST, FIRMWARE_ANSWER)
