#pragma once

#include <string>
#include <vector>

#include "db/PrintSettingRecord.h"
#include "db/VerrinDBAccessor.h"

namespace VerrinDB {

// The table "print_settings". Every operation returns false when the
// database cannot be opened, the statement does not compile or a step fails.
class PrintSettingTable : public VerrinDBAccessor {
public:
    explicit PrintSettingTable(const char* path = nullptr) : VerrinDBAccessor(path) {}

    virtual bool Replace(const PrintSettingRecord& record);
    // Clears *types, then appends the data types of the printer's bank.
    virtual bool GetDataTypes(const std::string& printer_id, int bank_no,
                              std::vector<std::string>* types);
    // True only when the row was read; *record is untouched otherwise.
    virtual bool Get(const std::string& printer_id, int bank_no, const std::string& data_type,
                     PrintSettingRecord* record);
    // A negative bank_no means every bank, an empty data_type every type.
    virtual bool Delete(const std::string& printer_id, int bank_no, const std::string& data_type);
};

}  // namespace VerrinDB
