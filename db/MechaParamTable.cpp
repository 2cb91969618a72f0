/*
 * Stores and reads the mechanical-parameter sets of a printer's banks. Replace and ReplaceAll
 * share one compiled statement text and BindRecord; ReplaceAll runs the statement once per record
 * between BeginWrite and Commit. The reading methods leave out of the select what the caller
 * already gave and fill it in from the arguments, so the result column numbers differ between Get
 * and GetAll.
 */
#include "db/MechaParamTable.h"

#include "db/ResultCode.h"
#include "support/ScopedFinally.h"

namespace VerrinDB {
namespace {

constexpr char kReplace[] =
    "REPLACE INTO mecha_param(printer_id, bank_no, mecha_param, list_info, current) "
    "VALUES(?, ?, ?, ?, ?)";
constexpr char kGet[] =
    "SELECT mecha_param, list_info, current FROM mecha_param WHERE printer_id = ? AND bank_no = ?";
constexpr char kGetAll[] =
    "SELECT bank_no, mecha_param, list_info, current FROM mecha_param WHERE printer_id = ?";
constexpr char kDelete[] = "DELETE FROM mecha_param WHERE printer_id = ?";
constexpr char kAndBank[] = " AND bank_no = ?";

}  // namespace

// The numbers follow the column list of kReplace. All five are set each time, so a statement
// reused by ReplaceAll carries nothing over from the previous record.
void MechaParamTable::BindRecord(db::SQLStatement& st, const MechaParamRecord& record) {
    st.BindText(1, record.printer_id);
    st.BindInt(2, record.bank_no);
    st.BindText(3, record.mecha_param);
    st.BindText(4, record.list_info);
    st.BindInt(5, record.current ? 1 : 0);
}

bool MechaParamTable::PrepareReplace(db::SQLStatement** out) { return Prepare(kReplace, out); }

bool MechaParamTable::Replace(const MechaParamRecord& record) {
    db::SQLStatement* st = nullptr;
    if (!PrepareReplace(&st)) return false;
    zelko::scoped_finally release([this, &st] { Release(&st); });
    BindRecord(*st, record);
    return !db::IsFailure(st->Execute());
}

bool MechaParamTable::ReplaceAll(const std::vector<MechaParamRecord>& records) {
    db::SQLStatement* st = nullptr;
    if (!PrepareReplace(&st)) return false;
    zelko::scoped_finally release([this, &st] { Release(&st); });
    // The statement is compiled before the write lock is taken, so a compile failure returns with
    // no transaction to undo.
    if (!BeginWrite()) return false;
    // Starts as false for an empty list, which then skips the loop and takes the rollback path.
    bool written = !records.empty();
    for (const MechaParamRecord& record : records) {
        BindRecord(*st, record);
        if (db::IsFailure(st->Execute())) {
            written = false;
            break;
        }
        // SQLite refuses new bindings on a statement that has been stepped until it is reset. This
        // also leaves the statement finished before Commit.
        st->Reset();
    }
    if (!written) {
        Rollback();
        return false;
    }
    return Commit();
}

bool MechaParamTable::Get(const std::string& printer_id, int bank_no, MechaParamRecord* record) {
    db::SQLStatement* st = nullptr;
    if (!Prepare(kGet, &st)) return false;
    zelko::scoped_finally release([this, &st] { Release(&st); });
    st->BindText(1, printer_id);
    st->BindInt(2, bank_no);
    // Anything but Row gives false, so a caller cannot tell a missing row from a failed query.
    if (st->ExecuteQuery() != db::ResultCode::Row) return false;
    record->printer_id = printer_id;
    record->bank_no = bank_no;
    record->mecha_param = st->GetString(1);
    record->list_info = st->GetString(2);
    record->current = st->GetInt(3) == 1;
    return true;
}

bool MechaParamTable::GetAll(const std::string& printer_id,
                             std::vector<MechaParamRecord>* records) {
    db::SQLStatement* st = nullptr;
    if (!Prepare(kGetAll, &st)) return false;
    zelko::scoped_finally release([this, &st] { Release(&st); });
    st->BindText(1, printer_id);
    int code = st->ExecuteQuery();
    // Also clears when the query itself failed. Rows read before a later failing step stay in
    // *records, so the contents are complete only when the result is true.
    records->clear();
    while (code == db::ResultCode::Row) {
        MechaParamRecord record;
        record.printer_id = printer_id;
        record.bank_no = st->GetInt(1);
        record.mecha_param = st->GetString(2);
        record.list_info = st->GetString(3);
        record.current = st->GetInt(4) == 1;
        records->push_back(std::move(record));
        code = st->Next();
    }
    return !db::IsFailure(code);
}

bool MechaParamTable::Delete(const std::string& printer_id, int bank_no) {
    std::string sql = kDelete;
    // Bank 0 is an ordinary bank; only negative numbers drop the test. The binder repeats the
    // condition because for -1 the text has one placeholder and no parameter 2 exists.
    if (bank_no >= 0) sql += kAndBank;
    return ExecuteWrite(sql.c_str(), [&](db::SQLStatement& st) {
        st.BindText(1, printer_id);
        if (bank_no >= 0) st.BindInt(2, bank_no);
    });
}

}  // namespace VerrinDB
