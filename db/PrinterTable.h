#pragma once

#include <string>
#include <vector>

#include "db/PrinterRecord.h"
#include "db/VerrinDBAccessor.h"

namespace VerrinDB {

// The table "printers": one row per printer the management program has
// registered. Every operation returns false when the database cannot be
// opened or the statement does not compile (a missing table, say); SQLite's
// text is then in the access log.
class PrinterTable : public VerrinDBAccessor {
public:
    explicit PrinterTable(const char* path = nullptr) : VerrinDBAccessor(path) {}

    // Inserts the row, or replaces the row of the same name as a whole
    // (columns beyond the six are lost, so the agent rewrites rows with
    // Update instead). An empty byte vector is stored as NULL.
    virtual bool Replace(const PrinterRecord& record);
    // Clears *names, then appends every name in SQLite's order.
    virtual bool GetNames(std::vector<std::string>* names);
    // Reads the first row of that name into *record; false, with *record
    // unchanged, when there is none.
    virtual bool Get(const std::string& name, PrinterRecord* record);
    bool Get(const std::string& name, PrinterRecord& record) { return Get(name, &record); }
    // True whether or not a row existed.
    virtual bool Delete(const std::string& name);
    virtual bool DeleteAll();
    // Rewrites printer_id, model, interface_type, option and media_id of the
    // existing row named record.name, leaving the row and the management
    // program's other columns in place. False when no row has that name.
    virtual bool Update(const PrinterRecord& record);
    // Adds a row of the six columns (the others stay NULL); false when the
    // table refuses it (a name it holds already, say). An empty byte vector
    // is stored as NULL.
    virtual bool Insert(const PrinterRecord& record);
};

}  // namespace VerrinDB
