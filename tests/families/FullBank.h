/*
 * Turns a family's media tables into a bank object that tests can write and compare with what is
 * read back. The item lists become member names, and the numbers given to them all differ, so two
 * swapped members show up.
 */
#pragma once

#include <picojson.h>

#include <string>
#include <vector>

#include "PrinterLib/MediaItem.h"
#include "PrinterLib/MediaTables.h"

namespace mediarows {

// Every member the items stand for, numbered ones expanded.
inline std::vector<std::string> Keys(const std::vector<PrinterLib::MediaItem>& items,
                                     int numbered) {
    std::vector<std::string> keys;
    for (const PrinterLib::MediaItem& item : items) {
        if (item.value == PrinterLib::MediaValue::SetFlag) continue;
        if (item.value != PrinterLib::MediaValue::Numbered) {
            keys.push_back(item.key);
            continue;
        }
        for (int n = 1; n <= numbered; ++n) keys.push_back(PrinterLib::NumberedKey(item, n));
    }
    return keys;
}

// A bank object with every member tables write, each number a value of its
// own.
inline picojson::object FullBank(const PrinterLib::MediaTables& tables) {
    picojson::object bank;
    double value = 1;
    for (const PrinterLib::MediaItem& item : tables.write) {
        if (item.value == PrinterLib::MediaValue::Text) bank[item.key] = picojson::value("Name");
    }
    // Text members are already set and keep their text, and a key met twice keeps its first
    // number. The value moves on only when a member is added, so the numbers run 1, 2, 3 without
    // gaps.
    for (const auto* list : {&tables.write, &tables.separate}) {
        for (const std::string& key : Keys(*list, tables.numbered)) {
            if (!bank.count(key)) bank[key] = picojson::value(value++);
        }
    }
    if (tables.nameField > 0) bank["MediaName"] = picojson::value("Name");
    return bank;
}

}  // namespace mediarows
