"""A printer of the K47 family: the device ID of a VT-K4700 Series (or of
another K47 model, identify()) and the family's 50 media banks.

Install it with --module k47_printer (or install_module(sim, "k47_printer"))
before the other K47 modules: k47_media takes its bank count from it.
"""

MODEL = b"VT-K4700 Series"
COMPATIBLE_ID = b"ZelkoK47"
BANKS = 50


def identify(sim, model=MODEL):
    """Makes sim a K47 printer of model (bytes, as the device ID names it)."""
    sim.identify(model, COMPATIBLE_ID, BANKS)


def install(sim):
    identify(sim)
