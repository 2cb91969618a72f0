#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "db/KmfRecord.h"
#include "db/Timestamp.h"
#include "db/VerrinDBAccessor.h"

namespace VerrinDB {

// The table "kmf_files", a catalogue of media files, with queries built
// from a QueryCondition. Every operation returns false (a count -1) when the
// database cannot be opened, the statement does not compile, a step fails or
// the condition is refused.
class KmfInfoTable : public VerrinDBAccessor {
public:
    // Field numbers are the columns' positions in the table, 1 to 14:
    // 1 id, 2 series, 3 data_type, 4 name, 5 text_data, 6 kmf_timestamp,
    // 7 publish, 8 serial, 9 manufacturer, 10 media_name, 11 base_media,
    // 12 info_flg, 13 status, 14 registered_at.
    //
    // A query: column tests joined by AND, an ordering, a limit and an
    // offset. Only the field numbers, operators and directions below ever
    // reach the SQL text; every value is bound as a parameter.
    class QueryCondition {
    public:
        struct Condition {
            int field = 0;
            std::string textValue;         // fields 2 to 5 and 7 to 10
            int intValue = 0;              // fields 11 to 13
            std::int64_t int64Value = 0;   // fields 1 and 6
            db::Timestamp timestampValue;  // field 14
            std::string operatorText;      // =, <>, !=, <, <=, >, >= or LIKE
        };
        struct Order {
            int field = 0;
            std::string direction;  // ASC or DESC
        };

        QueryCondition() = default;
        QueryCondition(const QueryCondition&) = default;
        QueryCondition& operator=(const QueryCondition&) = default;
        virtual ~QueryCondition() = default;

        // True when every field, operator and direction is one of the
        // accepted ones.
        bool IsValid() const;
        // " WHERE id = @ID AND ..." or empty. A second test of the same
        // field gets a parameter of its own ("@ID_2"). False, with *where
        // unchanged, for a refused condition.
        bool MakeWhere(std::string* where) const;
        // " ORDER BY 13 DESC, 1 ASC" or empty; false for a refused ordering.
        bool MakeOrderBy(std::string* orderBy) const;
        // " LIMIT <limit> OFFSET <offset>" when limit > 0, else empty.
        std::string MakeLimit() const;
        // Binds every condition's value to its parameter. REQUIRES: IsValid.
        void BindValues(db::SQLStatement& statement) const;

        std::vector<Condition> conditions;
        std::vector<Order> orderings;
        std::int64_t limit = 0;  // 0 or less: no limit
        std::int64_t offset = 0;

    private:
        std::string ParameterName(std::size_t conditionIndex) const;
    };

    explicit KmfInfoTable(const char* path = nullptr) : VerrinDBAccessor(path) {}

    virtual bool Replace(const KmfRecord& record);
    virtual int Count();
    virtual int Count(const QueryCondition& condition);
    // The record of that id and series; false, with *record unchanged,
    // when there is none.
    virtual bool Get(std::int64_t id, const std::string& series, KmfRecord* record);
    virtual bool GetAll(std::vector<KmfRecord>* records);
    // Clears *records, then appends the rows of the query.
    virtual bool Get(const QueryCondition& condition, std::vector<KmfRecord>* records);
    virtual bool SelectAll(std::vector<KmfRecord*>* records);
    // Deletes the records *records points to and clears it, then appends a
    // new record per row; the caller owns them (the next Select into the
    // same vector frees them too).
    virtual bool Select(const QueryCondition& condition, std::vector<KmfRecord*>* records);
    // True when the update ran, whether or not a row matched.
    virtual bool UpdateStatus(std::int64_t id, const std::string& series, int status);
    // Reads the current row of a select by its column names.
    virtual void ReadRow(db::SQLStatement* statement, KmfRecord* record);

private:
    // Runs the select of condition: reserve(row count), then row(statement)
    // for each row.
    bool ForEachRow(const QueryCondition& condition,
                    const std::function<void(std::uint64_t)>& reserve,
                    const std::function<void(db::SQLStatement&)>& row);
};

}  // namespace VerrinDB
