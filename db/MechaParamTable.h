#pragma once

#include <string>
#include <vector>

#include "db/MechaParamRecord.h"
#include "db/VerrinDBAccessor.h"

namespace VerrinDB {

// The table "mecha_param". Every operation returns false when the database
// cannot be opened, the statement does not compile or a step fails.
class MechaParamTable : public VerrinDBAccessor {
public:
    explicit MechaParamTable(const char* path = nullptr) : VerrinDBAccessor(path) {}

    virtual bool Replace(const MechaParamRecord& record);
    // All records or none, in one transaction; an empty list writes nothing
    // and gives false.
    virtual bool ReplaceAll(const std::vector<MechaParamRecord>& records);
    // True only when the row was read; *record is untouched otherwise.
    virtual bool Get(const std::string& printer_id, int bank_no, MechaParamRecord* record);
    // Replaces *records by the printer's rows once the query has run; a
    // statement that does not compile leaves it as it was.
    virtual bool GetAll(const std::string& printer_id, std::vector<MechaParamRecord>* records);
    // A negative bank_no means every bank.
    virtual bool Delete(const std::string& printer_id, int bank_no);
    // The compiled replace statement, for the caller to bind and release.
    virtual bool PrepareReplace(db::SQLStatement** out);

private:
    static void BindRecord(db::SQLStatement& st, const MechaParamRecord& record);
};

}  // namespace VerrinDB
