/*
 * Stores and reads the print-setting items of a printer's bank, each found by printer, bank and
 * data type. GetDataTypes lists the types of one bank, and each of them can then be passed to Get
 * for the whole row. Writes go through ExecuteWrite with a binder whose parameter numbers must
 * match the placeholders; Delete builds its text from optional parts, so its numbers are counted
 * as they are used.
 */
#include "db/PrintSettingTable.h"

#include "db/ResultCode.h"
#include "support/ScopedFinally.h"

namespace VerrinDB {
namespace {

// REPLACE drops a row that conflicts on a unique key and inserts this one, so bin_data and
// text_data are both overwritten, even when the new value is empty.
constexpr char kReplace[] =
    "REPLACE INTO print_settings(printer_id, bank_no, data_type, bin_data, text_data) "
    "VALUES(?, ?, ?, ?, ?)";
constexpr char kDataTypes[] =
    "SELECT data_type from print_settings WHERE printer_id = ? AND bank_no = ?";
constexpr char kGet[] =
    "SELECT printer_id, bank_no, data_type, bin_data, text_data FROM print_settings WHERE "
    "printer_id = ? AND bank_no = ? AND data_type = ?";
constexpr char kDelete[] = "DELETE FROM print_settings WHERE printer_id = ?";
constexpr char kAndBank[] = " AND bank_no = ?";
constexpr char kAndDataType[] = " AND data_type = ?";

}  // namespace

bool PrintSettingTable::Replace(const PrintSettingRecord& record) {
    return ExecuteWrite(kReplace, [&record](db::SQLStatement& st) {
        st.BindText(1, record.printer_id);
        st.BindInt(2, record.bank_no);
        st.BindText(3, record.data_type);
        // Empty binary data goes in as a null pointer with size 0, whatever data() would return
        // for an empty vector.
        st.BindBlob(4, record.bin_data.empty() ? nullptr : record.bin_data.data(),
                    static_cast<int>(record.bin_data.size()));
        st.BindText(5, record.text_data);
    });
}

bool PrintSettingTable::GetDataTypes(const std::string& printer_id, int bank_no,
                                     std::vector<std::string>* types) {
    // Cleared before the statement is compiled, so a failure to compile leaves the list empty, and
    // a failing step leaves the types read so far.
    types->clear();
    db::SQLStatement* st = nullptr;
    if (!Prepare(kDataTypes, &st)) return false;
    zelko::scoped_finally release([this, &st] { Release(&st); });
    st->BindText(1, printer_id);
    st->BindInt(2, bank_no);
    int code = st->ExecuteQuery();
    while (code == db::ResultCode::Row) {
        types->push_back(st->GetString(1));
        code = st->Next();
    }
    return !db::IsFailure(code);
}

bool PrintSettingTable::Get(const std::string& printer_id, int bank_no,
                            const std::string& data_type, PrintSettingRecord* record) {
    db::SQLStatement* st = nullptr;
    if (!Prepare(kGet, &st)) return false;
    zelko::scoped_finally release([this, &st] { Release(&st); });
    st->BindText(1, printer_id);
    st->BindInt(2, bank_no);
    st->BindText(3, data_type);
    if (st->ExecuteQuery() != db::ResultCode::Row) return false;
    // Filled first and moved into *record at the end, so the caller's record is unchanged on every
    // path that returns false.
    PrintSettingRecord row;
    row.printer_id = st->GetString(1);
    row.bank_no = st->GetInt(2);
    row.data_type = st->GetString(3);
    const void* data = nullptr;
    const int size = st->GetBlob(4, &data);
    if (data != nullptr) {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        // Copied while the statement is still on this row, because the guard releases it on
        // return.
        row.bin_data.assign(bytes, bytes + size);
    }
    row.text_data = st->GetString(5);
    *record = std::move(row);
    return true;
}

bool PrintSettingTable::Delete(const std::string& printer_id, int bank_no,
                               const std::string& data_type) {
    // Each filter is added only when given: a negative bank_no means every bank and an empty
    // data_type every type. With both left out, all rows of the printer are deleted.
    std::string sql = kDelete;
    if (bank_no >= 0) sql += kAndBank;
    if (!data_type.empty()) sql += kAndDataType;
    return ExecuteWrite(sql.c_str(), [&](db::SQLStatement& st) {
        // The place of data_type depends on the bank filter: it is parameter 3 after a bank of 2,
        // but parameter 2 when bank_no is -1. The tests must stay the same, and in the same order,
        // as those that built the text.
        int index = 1;
        st.BindText(index++, printer_id);
        if (bank_no >= 0) st.BindInt(index++, bank_no);
        if (!data_type.empty()) st.BindText(index++, data_type);
    });
}

}  // namespace VerrinDB
