/*
 * Maps PrinterRecord to and from rows of the printers table. Writes hand ExecuteWrite an SQL text
 * and a lambda that binds its parameters; reads prepare a statement, step it and copy the columns
 * out before the statement is released. Parameters and columns are addressed by position, so an
 * SQL text and the indexes used with it have to change together.
 */
#include "db/PrinterTable.h"

#include "db/ResultCode.h"
#include "support/ScopedFinally.h"

namespace VerrinDB {
namespace {

constexpr char kReplace[] =
    "REPLACE INTO printers(name, printer_id, model, interface_type, option, media_id) "
    "VALUES(?, ?, ?, ?, ?, ?)";
constexpr char kInsert[] =
    "INSERT INTO printers(name, printer_id, model, interface_type, option, media_id) "
    "VALUES(?, ?, ?, ?, ?, ?)";
constexpr char kGetNames[] = "SELECT name from printers";
constexpr char kGet[] =
    "SELECT name, printer_id, model, interface_type, option, media_id FROM printers WHERE name = "
    "?";
constexpr char kDelete[] = "DELETE FROM printers WHERE name = ?";
constexpr char kDeleteAll[] = "DELETE FROM printers";
// The name is parameter 6 here, not 1 as in kReplace and kInsert, because it stands in the WHERE
// clause; BindRow therefore does not fit and Update binds its own.
constexpr char kUpdate[] =
    "UPDATE printers SET printer_id = ?, model = ?, interface_type = ?, option = ?, media_id = ? "
    "WHERE name = ?";

// The vector must live until the statement is stepped, as its bytes are bound without a copy.
// data() of an empty vector may be non-null and would store a zero-length blob, hence the explicit
// nullptr.
void BindBytes(db::SQLStatement& statement, int index, const std::vector<std::uint8_t>& bytes) {
    statement.BindBlob(index, bytes.empty() ? nullptr : bytes.data(),
                       static_cast<int>(bytes.size()));
}

// Copies the bytes, because SQLite's pointer does not outlast the next step. NULL and a
// zero-length blob both give an empty vector.
std::vector<std::uint8_t> ReadBytes(db::SQLStatement& statement, int index) {
    const void* data = nullptr;
    const int size = statement.GetBlob(index, &data);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    return bytes != nullptr ? std::vector<std::uint8_t>(bytes, bytes + size)
                            : std::vector<std::uint8_t>();
}

// The six columns in the table's order, for Replace and Insert.
void BindRow(db::SQLStatement& statement, const PrinterRecord& record) {
    statement.BindText(1, record.name);
    statement.BindText(2, record.printer_id);
    statement.BindText(3, record.model);
    statement.BindInt(4, record.interface_type);
    BindBytes(statement, 5, record.option);
    BindBytes(statement, 6, record.media_id);
}

}  // namespace

bool PrinterTable::Replace(const PrinterRecord& record) {
    return ExecuteWrite(kReplace, [&record](db::SQLStatement& st) { BindRow(st, record); });
}

bool PrinterTable::Insert(const PrinterRecord& record) {
    return ExecuteWrite(kInsert, [&record](db::SQLStatement& st) { BindRow(st, record); });
}

bool PrinterTable::Update(const PrinterRecord& record) {
    const bool ran = ExecuteWrite(kUpdate, [&record](db::SQLStatement& st) {
        st.BindText(1, record.printer_id);
        st.BindText(2, record.model);
        st.BindInt(3, record.interface_type);
        BindBytes(st, 4, record.option);
        BindBytes(st, 5, record.media_id);
        st.BindText(6, record.name);
    });
    // An UPDATE that matches no row still completes normally in SQLite, so the row count has to
    // show whether the name existed. SQLite also counts a matched row whose values stay the same.
    return ran && ChangedRows() > 0;
}

bool PrinterTable::GetNames(std::vector<std::string>* names) {
    names->clear();
    db::SQLStatement* st = nullptr;
    if (!Prepare(kGetNames, &st)) return false;
    zelko::scoped_finally release([this, &st] { Release(&st); });
    int code = st->ExecuteQuery();
    // Ends on Done or on a failure; names read before a failure stay in *names although the result
    // is false.
    while (code == db::ResultCode::Row) {
        names->push_back(st->GetString(1));
        code = st->Next();
    }
    return !db::IsFailure(code);
}

bool PrinterTable::Get(const std::string& name, PrinterRecord* record) {
    db::SQLStatement* st = nullptr;
    if (!Prepare(kGet, &st)) return false;
    zelko::scoped_finally release([this, &st] { Release(&st); });
    st->BindText(1, name);
    if (st->ExecuteQuery() != db::ResultCode::Row) return false;
    PrinterRecord row;
    row.name = st->GetString(1);
    row.printer_id = st->GetString(2);
    row.model = st->GetString(3);
    row.interface_type = st->GetInt(4);
    row.option = ReadBytes(*st, 5);
    row.media_id = ReadBytes(*st, 6);
    *record = std::move(row);
    return true;
}

bool PrinterTable::Delete(const std::string& name) {
    return ExecuteWrite(kDelete, [&name](db::SQLStatement& st) { st.BindText(1, name); });
}

bool PrinterTable::DeleteAll() {
    return ExecuteWrite(kDeleteAll, [](db::SQLStatement&) {});
}

}  // namespace VerrinDB
