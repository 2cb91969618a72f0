/*
 * Checks how a printer record is turned into its stored byte image and back, and how
 * PelokDeviceInfo converts to and from that record. The image has fixed offsets, little-endian
 * integers and 128-byte text fields that end in a NUL, so a change of field order or size breaks
 * these tests. Most of them start from SampleLanRecord, convert it, and compare whole images,
 * which covers every field at once.
 */
#include "printerio/pelok/PIF_PRINTER.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "printerio/pelok/PelokDeviceInfo.h"

namespace {

namespace L = PifPrinterLayout;

// Puts four little-endian bytes together. The top byte is widened to unsigned first, because
// shifting it into the sign bit of an int would be a problem; FE FF FF FF becomes 0xFFFFFFFE and
// so -2. The image must hold four bytes from the offset on.
std::int32_t IntAt(const std::vector<std::uint8_t>& image, std::size_t offset) {
    return static_cast<std::int32_t>(image[offset] | image[offset + 1] << 8 |
                                     image[offset + 2] << 16 |
                                     static_cast<std::uint32_t>(image[offset + 3]) << 24);
}

// Reads up to the first NUL, so the field must contain one; otherwise the text would run on into
// the next field.
std::string TextAt(const std::vector<std::uint8_t>& image, std::size_t offset) {
    return std::string(reinterpret_cast<const char*>(image.data() + offset));
}

_tagPIF_PRINTER_ SampleLanRecord() {
    _tagPIF_PRINTER_ r;
    r.kind = _tagPIF_PRINTER_::kLibraryKind;
    r.interfaceType = PifInterface::kIpv4;
    SetPifText(r.manufacturer, "ZELKO");
    SetPifText(r.model, "VT-K4700 Series");
    SetPifText(r.address, "127.0.0.5");
    SetPifText(r.macAddress, "0026AB010203");
    SetPifText(r.identity, "K47-0001");
    r.noVendorInterface = 0;
    r.vendorId = -2;  // sign and byte order show in the image
    r.productId = 0x01020304;
    SetPifText(r.serialNumber, "X1");
    return r;
}

TEST(PifPrinterTest, ImageHasTheStoredLayout) {
    const std::vector<std::uint8_t> image = PifPrinterToBytes(SampleLanRecord());
    // The size is two integers (8), five texts (640), three integers (12) and the serial number
    // text (128), which makes 788.
    ASSERT_EQ(788u, image.size());
    EXPECT_EQ(10000, IntAt(image, 0));
    EXPECT_EQ(2, IntAt(image, 4));
    EXPECT_EQ("ZELKO", TextAt(image, 8));
    EXPECT_EQ("VT-K4700 Series", TextAt(image, 136));
    EXPECT_EQ("127.0.0.5", TextAt(image, 264));
    EXPECT_EQ("0026AB010203", TextAt(image, 392));
    EXPECT_EQ("K47-0001", TextAt(image, 520));
    EXPECT_EQ(0, IntAt(image, 648));
    // The value -2 is stored as FE FF FF FF, and 0x01020304 below it as 04 03 02 01, so the first
    // and last bytes prove the order.
    EXPECT_EQ(0xFE, image[652]);
    EXPECT_EQ(0xFF, image[655]);
    EXPECT_EQ(0x04, image[656]);
    EXPECT_EQ(0x01, image[659]);
    EXPECT_EQ("X1", TextAt(image, 660));
    // Nothing but zeros after a text's NUL.
    for (std::size_t i = 8 + 5; i < 136; ++i) EXPECT_EQ(0, image[i]) << i;
}

TEST(PifPrinterTest, ImageRoundTrips) {
    const std::vector<std::uint8_t> image = PifPrinterToBytes(SampleLanRecord());
    _tagPIF_PRINTER_ back;
    PifPrinterFromBytes(image.data(), image.size(), back);
    EXPECT_EQ(image, PifPrinterToBytes(back));
    // The image comparison alone would pass if both directions shared the same mistake, so one
    // value is checked directly.
    EXPECT_EQ(-2, back.vendorId);
}

TEST(PifPrinterTest, TextOf127FillsTheFieldWithItsNulLast) {
    _tagPIF_PRINTER_ r;
    SetPifText(r.identity, std::string(127, 'a'));
    const std::vector<std::uint8_t> image = PifPrinterToBytes(r);
    EXPECT_EQ('a', image[L::kIdentity + 126]);
    EXPECT_EQ(0, image[L::kIdentity + 127]);
    EXPECT_EQ(std::string(127, 'a'), GetPifText(r.identity));

    SetPifText(r.identity, std::string(200, 'b'));  // cut, never spilling into the next field
    EXPECT_EQ(std::string(127, 'b'), GetPifText(r.identity));
    // This field starts 128 bytes after the identity, at 648, so a text written too far would put
    // a 'b' here.
    EXPECT_EQ(0, PifPrinterToBytes(r)[L::kNoVendorInterface]);
}

TEST(PifPrinterTest, UnterminatedStoredTextIsEndedWithinItsField) {
    std::vector<std::uint8_t> image(788, 0);
    std::memset(image.data() + L::kAddress, '9', 128);   // no NUL in the field
    std::memset(image.data() + L::kMacAddress, 'M', 4);  // the next field
    _tagPIF_PRINTER_ r;
    PifPrinterFromBytes(image.data(), image.size(), r);
    // All 128 bytes were filled, so the last one gives way to the NUL and 127 characters remain.
    // Without it, the text would run on into the M's that follow.
    EXPECT_EQ(std::string(127, '9'), GetPifText(r.address));
    EXPECT_EQ('\0', r.address[127]);
    EXPECT_EQ("MMMM", GetPifText(r.macAddress));
}

TEST(PifPrinterTest, ShortImageLeavesTheRestAsItWas) {
    _tagPIF_PRINTER_ r = SampleLanRecord();
    // Eight bytes cover just the kind and the interface type, so the fields from the manufacturer
    // on must keep their old values.
    std::vector<std::uint8_t> image(8, 0);
    image[0] = 7;
    image[4] = PifInterface::kUsb;
    PifPrinterFromBytes(image.data(), image.size(), r);
    EXPECT_EQ(7, r.kind);
    EXPECT_EQ(1, r.interfaceType);
    EXPECT_EQ("127.0.0.5", GetPifText(r.address));

    std::vector<std::uint8_t> longer = PifPrinterToBytes(SampleLanRecord());
    longer.resize(900, 0xAA);  // bytes beyond the record are ignored
    _tagPIF_PRINTER_ fromLong;
    PifPrinterFromBytes(longer.data(), longer.size(), fromLong);
    EXPECT_EQ(PifPrinterToBytes(SampleLanRecord()), PifPrinterToBytes(fromLong));

    _tagPIF_PRINTER_ untouched = SampleLanRecord();
    // A null pointer is accepted together with a length of zero and changes nothing.
    PifPrinterFromBytes(nullptr, 0, untouched);
    EXPECT_EQ(PifPrinterToBytes(SampleLanRecord()), PifPrinterToBytes(untouched));
}

// The value is a set of bits: 1 is USB, while 2 and 4 are both LAN. So 3 is USB and LAN at once,
// and 0 is neither.
TEST(PifPrinterTest, InterfaceTestsGoByBit) {
    EXPECT_TRUE(PifInterface::IsUsb(1));
    EXPECT_FALSE(PifInterface::IsLan(1));
    EXPECT_TRUE(PifInterface::IsLan(2));
    EXPECT_TRUE(PifInterface::IsLan(4));
    EXPECT_TRUE(PifInterface::IsUsb(3) && PifInterface::IsLan(3));
    EXPECT_FALSE(PifInterface::IsUsb(0) || PifInterface::IsLan(0));
}

TEST(PelokDeviceInfoTest, CarriesEveryFieldBothWays) {
    const _tagPIF_PRINTER_ r = SampleLanRecord();
    const PelokDeviceInfo info = PelokDeviceInfo::FromRecord(r);
    EXPECT_EQ("K47-0001", info.identity);
    EXPECT_EQ(0x01020304, info.productId);
    EXPECT_EQ(PifPrinterToBytes(r), PifPrinterToBytes(info.ToRecord()));

    PelokDeviceInfo longText;
    // PelokDeviceInfo holds texts of any length; the cut to 127 characters comes in ToRecord.
    longText.model = std::string(300, 'm');
    EXPECT_EQ(std::string(127, 'm'), GetPifText(longText.ToRecord().model));
}

TEST(PelokDeviceInfoTest, NewRecordIsUsbKindZero) {
    const PelokDeviceInfo info;
    EXPECT_EQ(0, info.kind);
    EXPECT_EQ(PifInterface::kUsb, info.interfaceType);
}

}  // namespace
