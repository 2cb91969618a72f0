/*
 * Names the table that this class stands for.
 */
#include "db/AccountingTable.h"

namespace VerrinDB {

const std::string& AccountingTable::TableName() const {
    // Static, so the returned reference outlives the call.
    static const std::string name = "accounting";
    return name;
}

}  // namespace VerrinDB
