#pragma once

// The media rules every family shares in shape: its banks, its "all" base
// media, and that a bank read back from what SetMedia wrote is the bank
// that was written. Each family's test folder instantiates MediaTableRowTest
// with its rows.
#include <gtest/gtest.h>
#include <picojson.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "PrinterLib/BankMediaWrite.h"
#include "PrinterLib/Family.h"
#include "PrinterLib/MediaInfoParser.h"
#include "PrinterLib/MediaTables.h"
#include "tests/families/FullBank.h"

namespace mediarows {

struct Row {
    const char* name;  // the test's name
    const PrinterLib::Family& (*family)();
    std::string model;
    int bankCount;
    std::vector<int> baseMedia;      // "all"
    std::set<std::string> bankKeys;  // a bank read's members
};

inline void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class MediaTableRowTest : public ::testing::TestWithParam<Row> {
protected:
    const PrinterLib::MediaTables& Tables() const {
        return GetParam().family().Media(GetParam().model);
    }

    // A bank object with every member the tables write.
    picojson::object FullBank() const { return mediarows::FullBank(Tables()); }

    PIOErr Decode(const picojson::object& bank,
                  std::vector<PrinterLib::BankMediaWrite>& writes) const {
        picojson::object request;
        request["1"] = picojson::value(bank);
        return PrinterLib::BankMediaWrite::Decode(request, 1, Tables(), writes);
    }
};

TEST_P(MediaTableRowTest, BanksAreOneToTheFamilysCount) {
    const Row& row = GetParam();
    EXPECT_EQ(row.family().BankCount(), row.bankCount);
    const auto accepts = [&row](const std::string& name) {
        picojson::object request;
        request[name] = picojson::value(picojson::object());
        return PrinterLib::BankMediaWrite::HasOnlyBankMembers(request, row.bankCount);
    };
    EXPECT_TRUE(accepts("1"));
    EXPECT_TRUE(accepts(std::to_string(row.bankCount)));
    EXPECT_FALSE(accepts(std::to_string(row.bankCount + 1)));
    EXPECT_FALSE(accepts("01"));
    EXPECT_FALSE(accepts("0"));
    EXPECT_EQ(Tables().baseMedia, row.baseMedia);
}

TEST_P(MediaTableRowTest, WrittenBankReadsBackAsWritten) {
    const PrinterLib::MediaTables& tables = Tables();
    const picojson::object bank = FullBank();
    std::vector<PrinterLib::BankMediaWrite> writes;
    ASSERT_EQ(Decode(bank, writes), PIOErr::OK);
    ASSERT_EQ(writes.size(), 1u);

    // What the printer then holds: the written items, the name as item 23h.
    std::vector<std::uint8_t> record = writes[0].parameters;
    for (const auto& single : writes[0].separate) {
        record.insert(record.end(), single.begin(), single.end());
    }
    if (writes[0].name) {
        record.push_back(0x23);
        record.push_back(static_cast<std::uint8_t>(writes[0].name->size()));
        record.insert(record.end(), writes[0].name->begin(), writes[0].name->end());
    }
    picojson::object read;
    const PrinterLib::MediaItem* missing = PrinterLib::ReadMediaItems(
        tables.bank, PrinterLib::MediaInfoParser().Parse(record.data(), record.size()), read,
        tables.numbered);
    ASSERT_EQ(missing, nullptr) << missing->key;
    std::set<std::string> keys;
    for (const auto& member : read) keys.insert(member.first);
    EXPECT_EQ(keys, GetParam().bankKeys);
    for (const auto& [key, written] : bank) {
        ASSERT_TRUE(read.count(key)) << key;
        EXPECT_EQ(read.at(key), written) << key;
    }

    // The bank as read is a request that writes the same bytes again.
    picojson::object again;
    again["1"] = picojson::value(read);
    std::vector<PrinterLib::BankMediaWrite> rewrites;
    ASSERT_EQ(PrinterLib::BankMediaWrite::Decode(again, 1, tables, rewrites), PIOErr::OK);
    EXPECT_EQ(rewrites[0].parameters, writes[0].parameters);
    EXPECT_EQ(rewrites[0].separate, writes[0].separate);
    EXPECT_EQ(rewrites[0].name, writes[0].name);
}

// An item twice in one list would be read into its member twice or sent
// twice in one bank write; a separate write is part of the bank write.
TEST_P(MediaTableRowTest, EachListHoldsAnItemOnce) {
    const PrinterLib::MediaTables& tables = Tables();
    std::vector<PrinterLib::MediaItem> written = tables.write;
    written.insert(written.end(), tables.separate.begin(), tables.separate.end());
    const std::vector<PrinterLib::MediaItem>* lists[] = {&tables.bank, &tables.defaults, &written};
    for (const auto* list : lists) {
        std::set<std::uint8_t> ids;
        for (const PrinterLib::MediaItem& item : *list) {
            EXPECT_TRUE(ids.insert(item.id).second) << "item " << int(item.id);
        }
    }
}

// Backup data is a "MediaTable" text: a bank with none, or with another
// value there, is written without backup; a text that is no Base64 is a bad
// request.
TEST_P(MediaTableRowTest, OnlyATextIsBackupData) {
    using Bytes = std::vector<std::uint8_t>;
    struct Case {
        const char* name;
        picojson::value table;  // null: no member
        bool member;
        PIOErr result;
        std::optional<Bytes> backup;
    };
    const Case cases[] = {
        {"absent", picojson::value(), false, PIOErr::OK, std::nullopt},
        {"null", picojson::value(), true, PIOErr::OK, std::nullopt},
        {"number", picojson::value(5.0), true, PIOErr::OK, std::nullopt},
        {"boolean", picojson::value(true), true, PIOErr::OK, std::nullopt},
        {"array", picojson::value(picojson::array{picojson::value("AQID")}), true, PIOErr::OK,
         std::nullopt},
        {"object", picojson::value(picojson::object{}), true, PIOErr::OK, std::nullopt},
        {"text", picojson::value("AQID"), true, PIOErr::OK, Bytes{1, 2, 3}},
        {"emptyText", picojson::value(""), true, PIOErr::OK, Bytes{}},
        {"notBase64", picojson::value("not base64!"), true, PIOErr::BadArguments, std::nullopt},
    };
    std::vector<PrinterLib::BankMediaWrite> plain;
    ASSERT_EQ(Decode(FullBank(), plain), PIOErr::OK);
    for (const Case& c : cases) {
        picojson::object bank = FullBank();
        if (c.member) bank["MediaTable"] = c.table;
        std::vector<PrinterLib::BankMediaWrite> writes;
        ASSERT_EQ(Decode(bank, writes), c.result) << c.name;
        if (c.result != PIOErr::OK) continue;
        ASSERT_EQ(writes.size(), 1u) << c.name;
        EXPECT_EQ(writes[0].backup, c.backup) << c.name;
        EXPECT_EQ(writes[0].parameters, plain[0].parameters) << c.name;
        EXPECT_EQ(writes[0].name, plain[0].name) << c.name;
    }
}

}  // namespace mediarows
