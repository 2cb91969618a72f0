#pragma once

#include <string>
#include <vector>

#include "db/HistoryRecord.h"
#include "db/VerrinDBAccessor.h"

namespace VerrinDB {

// A table of dated records per printer, columns printer_id, datetime (the
// stored timestamp text, which orders as time does) and data; a subclass
// names the table. Ranges include both ends; a `to` of 0 seconds means now
// (this second, ".000"). Every operation returns false when the database
// cannot be opened, the statement does not compile (no such table) or a
// step fails.
class HistoryCommonTable : public VerrinDBAccessor {
public:
    explicit HistoryCommonTable(const char* path = nullptr) : VerrinDBAccessor(path) {}

    // A plain insert: a record of the same identity and time is added beside
    // an existing one unless the schema forbids it.
    virtual bool Insert(const HistoryRecord& record);
    // Appends the identity's records within the range to *rows, oldest
    // first, at most limit of them when limit > 0. Rows read before a
    // failing step stay in *rows. Read times have 0 milliseconds.
    virtual bool Select(const std::string& printer_id, const db::Timestamp& from,
                        const db::Timestamp& to, std::vector<HistoryRecord>* rows, long limit);
    virtual bool Delete(const std::string& printer_id, const db::Timestamp& from,
                        const db::Timestamp& to);
    virtual const std::string& TableName() const = 0;
    // As Select, newest first: with limit 1 the latest record stored.
    virtual bool SelectNewest(const std::string& printer_id, const db::Timestamp& from,
                              const db::Timestamp& to, std::vector<HistoryRecord>* rows,
                              long limit);

private:
    bool SelectOrdered(const char* order, const std::string& printer_id, const db::Timestamp& from,
                       const db::Timestamp& to, std::vector<HistoryRecord>* rows, long limit);
};

}  // namespace VerrinDB
