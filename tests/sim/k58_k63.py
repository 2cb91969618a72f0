"""Makes the K58 family printer of k58_printer a VT-K63000: install it with
--module k58_k63 right after k58_printer and before k58_media, which then
gives its banks the K63's nine numbered values. Named for what it does, not
after a part (k58_<part>): it only changes k58_printer's identity."""

import k58_printer


def install(sim):
    k58_printer.identify(sim, k58_printer.K63)
