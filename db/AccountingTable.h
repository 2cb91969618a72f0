#pragma once

#include <string>

#include "db/HistoryCommonTable.h"

namespace VerrinDB {

// The table "accounting": one record per finished print job read from the
// printer.
class AccountingTable : public HistoryCommonTable {
public:
    explicit AccountingTable(const char* path = nullptr) : HistoryCommonTable(path) {}

    const std::string& TableName() const override;
};

}  // namespace VerrinDB
