// fuzz-links: snmp
// Replies from the network through the BER element codec. No input may read
// outside itself, a content is never longer than the input, and a definite
// element with a one-byte tag reads back unchanged from its own encoding.
#include <cstdint>
#include <cstdlib>

#include "snmp/Asn1.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

void Walk(const Asn1& e, int inputLength, int depth) {
    Check(e.ContentBytes().Length() <= inputLength);
    if (!e.IsIndefinite() && e.GetTagNumber() < 31) {
        const Asn1 again(e.Encode());
        Check(again.ContentBytes().Equals(e.ContentBytes()));
        Check(again.GetTagClass() == e.GetTagClass() && again.IsConstructed() == e.IsConstructed());
    }
    e.IntValue();
    e.BitsText();
    e.OidText();
    e.OidCharText();
    e.OidArcBytes(0, 20);
    e.IpAddressText();
    e.MacAddressText();
    e.DateAndTimeText();
    e.DeviceStatusText();
    e.PrinterStatusText();
    e.DetectedErrorStateText();
    if (depth == 0) return;
    const int count = e.ChildCount();
    for (int i = 0; i < count && i < 32; ++i) Walk(e.GetChild(i), inputLength, depth - 1);
    Check(e.GetChild(count).IsEmptyElement());
    if (count >= 2) {
        Asn1 swapped(e);
        Check(swapped.SwapChildren(0, count - 1));
        Check(swapped.ChildCount() >= 1);
    }
    Asn1 edited(e);
    edited.InsertChild(Asn1(5), 1);
    edited.RemoveChild(0);
    edited.RemoveChild(-1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 16) return 0;
    // A copy of exactly the input's size, so that ASan sees any overrun.
    const Binary input(static_cast<const void*>(data), static_cast<int>(size));
    Walk(Asn1(input), input.Length(), 4);
    return 0;
}
