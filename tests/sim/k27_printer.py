"""A printer of the K27 family: the device ID of a VT-K2700 Series (or of
another K27 model, identify()) and the family's 10 media banks.

Install it with --module k27_printer (or install_module(sim, "k27_printer"))
before the other K27 modules: k27_media takes its bank count from it.
"""

MODEL = b"VT-K2700 Series"
COMPATIBLE_ID = b"ZelkoK27"
BANKS = 10


def identify(sim, model=MODEL):
    """Makes sim a K27 printer of model (bytes, as the device ID names it)."""
    sim.identify(model, COMPATIBLE_ID, BANKS)


def install(sim):
    identify(sim)
