/*
 * Checks how a define, an ordered list of constant bytes and named fields, turns into the bytes of
 * a printer command. Constructor arguments become elements, fields are then read and set by name,
 * and building fills the length fields before it serializes. Each length counts the bytes after
 * it, so values have to be set before the command is built. The last groups cover counts too large
 * for their width and the room those counts leave to a field.
 */
#include "escp/EscpDefineObjectBase.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "escp/D4Define.h"
#include "escp/EscpDefine.h"
#include "escp/RemoteDefine.h"
#include "escp/ReplyDefine.h"
#include "tests/escp/ExpectImplementationError.h"

namespace ESCP {
namespace {

using Bytes = std::vector<unsigned char>;
using Byte = EscpValueElementBase<unsigned char>;

TEST(EscpDefineInitTest, ArgumentsBecomeElementsInOrder) {
    EscpDefine define(0, "ex:OK", 0x14A, 'A', Byte("m1", 7), EscpArray("d", 2), EscpLength("n", 1));
    const auto& elements = define.GetElements();
    ASSERT_EQ(elements.size(), 6u);
    EXPECT_EQ(std::get<Bytes>(elements[0]), Bytes({0x65, 0x78, 0x3A, 0x4F, 0x4B}));  // no NUL
    EXPECT_EQ(std::get<unsigned char>(elements[1]), 0x4A);  // the low 8 bits
    EXPECT_EQ(std::get<unsigned char>(elements[2]), 'A');
    EXPECT_EQ(std::get<Byte>(elements[3]).GetValue(), 7);
    EXPECT_TRUE(std::holds_alternative<EscpArray>(elements[4]));
    EXPECT_TRUE(std::holds_alternative<EscpLength>(elements[5]));  // not taken for an array
    EXPECT_EQ(define.GetObj<unsigned char>(Byte("m1", 0)), 7);
}

// Fields are looked up by name alone, so a name must be unique across kinds: an array and a length
// may not share "m2" either.
TEST(EscpDefineInitTest, RepeatedNameIsADefineError) {
    testutil::ExpectImplementationError(
        [] { EscpDefine define(0, Byte("m2", 0), 0x00, Byte("m2", 0)); },
        "Printer command define error", "Init");
    testutil::ExpectImplementationError(
        [] { ReplyDefine reply(ReplyResult::OK, EscpArray("m2", 0), EscpLength("m2", 2)); },
        "Printer command define error", "Init");
}

// Appending an element does not register its name, which is why the first registration succeeds.
// The index is the element's position: 0 is the constant "ex" and 1 the byte "m2". A second
// registration is refused and leaves the first in force, as the final lookup shows.
TEST(EscpDefineInitTest, StepByStepBuilding) {
    D4Define define(0);
    define.AppendElement(Bytes{'e', 'x'});
    define.AppendElement(Byte("m2", 3));
    EXPECT_TRUE(define.RegisterElementName("m2", 1));
    EXPECT_FALSE(define.RegisterElementName("m2", 0));
    EXPECT_EQ(define.BuildCommand().bytes, Bytes({'e', 'x', 3}));
    EXPECT_EQ(define.GetObj<unsigned char>(Byte("m2", 0)), 3);
}

// The reported function tells the two failures apart: GetAnyObj when no field has the name, GetObj
// when the field exists but is of another kind.
TEST(EscpDefineLookupTest, AbsentNameAndOtherKind) {
    D4Define define(0, Byte("d1-4", 1), EscpLength("nLnH", 2), EscpArray("data", 0));
    testutil::ExpectImplementationError([&] { define.GetAnyObj("m9"); }, "Parameter not found",
                                        "GetAnyObj");
    testutil::ExpectImplementationError([&] { define.GetObj<Bytes>(EscpArray("m9", 0)); },
                                        "Parameter not found", "GetAnyObj");
    // "d1-4" is a named byte here, not an array.
    testutil::ExpectImplementationError([&] { define.GetObj<Bytes>(EscpArray("d1-4", 0)); },
                                        "Parameter not found", "GetObj");
    // A length field never passes for an array.
    testutil::ExpectImplementationError([&] { define.GetObj<EscpArray>(EscpArray("nLnH", 0)); },
                                        "Parameter not found", "GetObj");
    testutil::ExpectImplementationError([&] { define.GetObj<unsigned char>(Byte("data", 0)); },
                                        "Parameter not found", "GetObj");
    const D4Define& constant = define;
    testutil::ExpectImplementationError([&] { constant.GetObj<Bytes>(EscpArray("d1-4", 0)); },
                                        "Parameter not found", "GetObj");
}

// Asking for Bytes gives the content, while asking for EscpArray gives a reference into the
// define, so a change made through it is seen by later reads.
TEST(EscpDefineLookupTest, GetObjGivesValueOrElement) {
    D4Define define(0, EscpArray("data", 0));
    define.SetObj<EscpArray>(EscpArray("data", 0), {1, 2, 3});
    EXPECT_EQ(define.GetObj<Bytes>(EscpArray("data", 0)), Bytes({1, 2, 3}));
    EscpArray& element = define.GetObj<EscpArray>(EscpArray("data", 0));
    element.SetValue(Bytes{9});
    EXPECT_EQ(define.GetObj<Bytes>(EscpArray("data", 0)), Bytes{9});
}

// Unlike GetObj, which reports a missing name, SetObj passes over it silently. A misspelled name
// therefore shows only in the bytes built.
TEST(EscpDefineLookupTest, SetObjAbsentNameChangesNothing) {
    D4Define define(0, "ex", Byte("m2", 5), EscpArray("d", 2));
    const Bytes before = define.Serialize();
    define.SetObj<unsigned char>(Byte("m3", 0), 9);
    define.SetObj<EscpArray>(EscpArray("e", 0), {1});
    define.SetObj<EscpLength>(EscpLength("n", 2), {1});
    EXPECT_EQ(define.Serialize(), before);
}

// Here the name is found but the kind is wrong, and the error is the standard variant exception,
// not the implementation error GetObj reports. A length is not accepted as an array here either.
TEST(EscpDefineLookupTest, SetObjOnAnotherKindThrows) {
    D4Define define(0, Byte("m2", 5), EscpLength("n", 2), EscpArray("d", 0));
    EXPECT_THROW(define.SetObj<EscpArray>(EscpArray("m2", 0), {1}), std::bad_variant_access);
    EXPECT_THROW(define.SetObj<EscpArray>(EscpArray("n", 0), {1}), std::bad_variant_access);
    EXPECT_THROW(define.SetObj<unsigned char>(Byte("d", 0), 1), std::bad_variant_access);
}

// The element passed to SetObj is only a key: its size of 0 does not replace the define's 4, so
// {1, 2} becomes 1, 2, 0, 0.
TEST(EscpDefineBuildTest, FixedArraySetShortIsFilledInTheCommand) {
    D4Define define(0, "ex", EscpArray("n1-4", 4), 0xFF);
    define.SetObj<EscpArray>(EscpArray("n1-4", 0), {1, 2});
    EXPECT_EQ(define.BuildCommand().bytes, Bytes({'e', 'x', 1, 2, 0, 0, 0xFF}));
}

// The first constructor argument is the flags and adds no byte, as the empty EscpDefine(1) shows;
// a ReplyDefine takes a result in that place and has flags 0.
TEST(EscpDefineBuildTest, EachClassBuildsItsTypeAndFlags) {
    EXPECT_EQ(ReplyDefine(ReplyResult::OK).BuildCommand().type, CommandType::Reply);
    EXPECT_EQ(ReplyDefine(ReplyResult::OK).GetFlags(), 0u);

    EscpCommand escp = EscpDefine(1).BuildCommand();
    EXPECT_EQ(escp.type, CommandType::Escp);
    EXPECT_EQ(escp.flags, 1u);
    EXPECT_TRUE(escp.bytes.empty());
    EXPECT_TRUE(escp.text.empty());

    EscpCommand remote = RemoteDefine(16).BuildCommand();
    EXPECT_EQ(remote.type, CommandType::Remote);
    EXPECT_EQ(remote.flags, 16u);

    EscpCommand d4 = D4Define(0x40).BuildCommand();
    EXPECT_EQ(d4.type, CommandType::D4);
    EXPECT_EQ(d4.flags, 0x40u);

    // The type given to BuildCommand wins over the one the class stands for.
    EXPECT_EQ(D4Define(0, 1).BuildCommand(CommandType::Remote).type, CommandType::Remote);
}

// The count of 5 is made up of the constant 0x00, the byte "m1" and the three data bytes; the
// count's own two bytes are left out.
TEST(EscpDefineBuildTest, WorkedRemoteExample) {
    RemoteDefine define(0, "XY", EscpLength("nLnH", 2), 0x00, Byte("m1", 0), EscpArray("d", 0));
    define.SetObj<unsigned char>(Byte("m1", 0), 0x07);
    define.SetObj<EscpArray>(EscpArray("d", 0), {0x41, 0x42, 0x43});
    const EscpCommand command = define.BuildCommand();
    EXPECT_EQ(command.bytes, Bytes({0x58, 0x59, 0x05, 0x00, 0x00, 0x07, 0x41, 0x42, 0x43}));
    EXPECT_EQ(command.type, CommandType::Remote);
    EXPECT_EQ(command.flags, 0u);
    // The define keeps the filled count.
    EXPECT_EQ(define.GetObj<EscpLength>(EscpLength("nLnH", 0)).GetValue(), Bytes({5, 0}));
}

// L1 counts 0x01, the one byte of L2 and the three of "a", which makes 5; L2 counts only the last
// three. FillLengths returns the size of the whole define: 1 + 2 + 1 + 1 + 3 = 8.
TEST(EscpDefineBuildTest, NestedLengthsCountEverythingAfterThem) {
    EscpDefine define(0, 0x41, EscpLength("L1", 2), 0x01, EscpLength("L2", 1), EscpArray("a", 3));
    EXPECT_EQ(define.FillLengths(), 8u);
    EXPECT_EQ(define.Serialize(), Bytes({0x41, 0x05, 0x00, 0x01, 0x03, 0, 0, 0}));
    EXPECT_EQ(define.TotalSize(), 8u);
}

// 0x1234 data bytes need both bytes of the count, so a swapped order would show.
TEST(EscpDefineBuildTest, LengthIsLittleEndian) {
    EscpDefine define(0, EscpLength("n", 2), EscpArray("d", 0));
    define.SetObj<EscpArray>(EscpArray("d", 0), Bytes(0x1234, 0xAA));
    const Bytes bytes = define.BuildCommand().bytes;
    ASSERT_EQ(bytes.size(), 2u + 0x1234);
    EXPECT_EQ(bytes[0], 0x34);
    EXPECT_EQ(bytes[1], 0x12);
}

// Nothing follows the length, so it becomes 0; the {9, 9} set by hand does not survive building.
TEST(EscpDefineBuildTest, LastLengthIsZeroAndASetCountIsOverwritten) {
    EscpDefine define(0, "ab", EscpLength("n", 2));
    define.SetObj<EscpLength>(EscpLength("n", 0), {9, 9});
    EXPECT_EQ(define.BuildCommand().bytes, Bytes({'a', 'b', 0, 0}));
}

// 300 does not fit one byte and 0x10000 is one more than two bytes hold. Both must fail, since a
// count cut to its low bits would announce the wrong size to the printer.
TEST(EscpDefineBuildTest, CountThatDoesNotFitItsWidthIsAnError) {
    EscpDefine narrow(0, EscpLength("n", 1), EscpArray("d", 0));
    narrow.SetObj<EscpArray>(EscpArray("d", 0), Bytes(300, 0));
    testutil::ExpectImplementationError([&] { narrow.BuildCommand(); },
                                        "Printer command length overflow", "FillLengths");

    // The define stays usable after the failed build once its field holds fewer bytes.
    narrow.SetObj<EscpArray>(EscpArray("d", 0), Bytes(255, 0));  // the largest that fits
    EXPECT_EQ(narrow.BuildCommand().bytes[0], 0xFF);

    EscpDefine wide(0, EscpLength("n", 2), EscpArray("d", 0));
    wide.SetObj<EscpArray>(EscpArray("d", 0), Bytes(0x10000, 0));
    testutil::ExpectImplementationError([&] { wide.FillLengths(); },
                                        "Printer command length overflow", "FillLengths");
}

// The room a define's length fields leave a field: the define built with
// that many bytes in it fits, one byte more overflows.
TEST(EscpDefineRoomTest, RoomIsTheMostThatBuilds) {
    struct Case {
        const char* name;
        EscpDefine define;
        std::size_t room;
    };
    // The room is the smallest remainder among the counts that stand before the field. In
    // "nestedWideInside" the outer one-byte count also covers 0x01 and the two bytes of "m", so
    // 255 - 3 = 252 are left. In "nested" the inner count allows 255, far less than the outer one,
    // and decides.
    Case cases[] = {
        // The bytes after the count beside the field take their share.
        {"fixedAround", EscpDefine(0, "ab", EscpLength("n", 2), "cd", EscpArray("d", 0), "ef"),
         0xFFFF - 4},
        // The narrowest of the counts over the field decides.
        {"nested", EscpDefine(0, EscpLength("n", 2), 0x01, EscpLength("m", 1), EscpArray("d", 0)),
         0xFF},
        {"nestedWideInside",
         EscpDefine(0, EscpLength("n", 1), 0x01, EscpLength("m", 2), EscpArray("d", 0)), 0xFF - 3},
        // What the field holds now is no part of its room.
        {"heldBytesIgnored", EscpDefine(0, EscpLength("n", 1), EscpArray("d", 0), "x"), 0xFF - 1},
        // Bytes no count covers at all.
        {"fieldOnlyBeforeCount", EscpDefine(0, EscpArray("d", 0), EscpLength("n", 1), "xy"),
         SIZE_MAX},
    };
    // The index must keep pointing at "heldBytesIgnored". Its 200 held bytes would leave only 54
    // if they counted, but the room stays 254.
    cases[3].define.SetObj<EscpArray>(EscpArray("d", 0), Bytes(200, 7));
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.define.RoomFor("d"), c.room);
        // Without a limit there is no size to overflow, and room + 1 would wrap to 0.
        if (c.room == SIZE_MAX) continue;
        c.define.SetObj<EscpArray>(EscpArray("d", 0), Bytes(c.room, 0));
        EXPECT_NO_THROW(c.define.BuildCommand());
        c.define.SetObj<EscpArray>(EscpArray("d", 0), Bytes(c.room + 1, 0));
        testutil::ExpectImplementationError([&] { c.define.BuildCommand(); },
                                            "Printer command length overflow", "FillLengths");
    }
}

// The 300 constant bytes alone exceed the one-byte count. The room must stop at 0, because an
// unsigned 255 - 300 would wrap to a huge number.
TEST(EscpDefineRoomTest, CountFullWithoutTheFieldLeavesNoRoom) {
    const std::string fixed(300, 'x');
    EscpDefine define(0, EscpLength("n", 1), EscpArray("d", 0), fixed.c_str());
    EXPECT_EQ(define.RoomFor("d"), 0u);
}

// A missing name is an error here and not a room of 0, which would look like a full command.
TEST(EscpDefineRoomTest, AbsentNameIsParameterNotFound) {
    EscpDefine define(0, EscpLength("n", 2), EscpArray("d", 0));
    testutil::ExpectImplementationError([&] { define.RoomFor("e"); }, "Parameter not found",
                                        "GetAnyObj");
}

TEST(EscpDefineBuildTest, DefineWithoutLengthBuildsAsSerialized) {
    D4Define define(0, "vi", 0x01, 0x00, 0x00);
    EXPECT_EQ(define.BuildCommand().bytes, define.Serialize());
    EXPECT_EQ(define.TotalSize(), 5u);
}

}  // namespace
}  // namespace ESCP
