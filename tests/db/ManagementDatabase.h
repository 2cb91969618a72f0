#pragma once

#include <sqlite3.h>

#include <boost/filesystem.hpp>
#include <cstdint>
#include <fstream>
#include <future>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "db/DBAccessLog.h"
#include "db/SQLiteAccessor.h"
#include "tests/common/Scratch.h"

namespace testdb {

// The tables as the management program declares them: the agent's columns
// in their order, the keys the agent's statements imply, and a column of
// the management program's own (printers.alias) that the agent never
// names.
inline constexpr char kSchema[] = R"(
CREATE TABLE printers(name TEXT PRIMARY KEY, printer_id TEXT, model TEXT, interface_type INTEGER,
                      option BLOB, media_id BLOB, alias TEXT);
CREATE TABLE accounting(printer_id TEXT, datetime TEXT, data BLOB);
CREATE TABLE print_settings(printer_id TEXT, bank_no INTEGER, data_type TEXT, bin_data BLOB,
                            text_data TEXT, PRIMARY KEY(printer_id, bank_no, data_type));
CREATE TABLE mecha_param(printer_id TEXT, bank_no INTEGER CHECK(bank_no >= 0), mecha_param TEXT,
                         list_info TEXT, current INTEGER, PRIMARY KEY(printer_id, bank_no));
CREATE TABLE kmf_files(id INTEGER, series TEXT, data_type TEXT, name TEXT, text_data TEXT,
                       kmf_timestamp INTEGER, publish TEXT, serial TEXT, manufacturer TEXT,
                       media_name TEXT, base_media INTEGER, info_flg INTEGER, status INTEGER,
                       registered_at TEXT, PRIMARY KEY(id, series));
)";

using Bytes = std::vector<std::uint8_t>;
using Cell = std::optional<std::string>;  // nullopt for SQL NULL
using Rows = std::vector<std::vector<Cell>>;

// The management program's side of the shared "database.db": it makes the
// file (with or without the tables) in a scratch directory of its own and
// reads and writes it on its own connection.
class ManagementDatabase {
public:
    enum class Tables { All, None };

    explicit ManagementDatabase(Tables tables = Tables::All)
        : dir_(testutil::MakeScratchDirectory("verrin-db")), path_(dir_ + "/database.db") {
        if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr) != SQLITE_OK) {
            throw std::runtime_error("cannot create " + path_);
        }
        sqlite3_busy_timeout(db_, 10000);
        if (tables == Tables::All) Exec(kSchema);
    }
    ManagementDatabase(const ManagementDatabase&) = delete;
    ManagementDatabase& operator=(const ManagementDatabase&) = delete;
    ~ManagementDatabase() { sqlite3_close_v2(db_); }

    const std::string& Path() const { return path_; }
    const std::string& Directory() const { return dir_; }

    void Exec(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string text = error != nullptr ? error : "?";
            sqlite3_free(error);
            throw std::runtime_error(text + " in " + sql);
        }
    }

    // Every row of a query, each column as text (blobs as their bytes).
    Rows Query(const std::string& sql) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in " + sql);
        }
        Rows rows;
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::vector<Cell> row;
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                if (sqlite3_column_type(st, i) == SQLITE_NULL) {
                    row.emplace_back();
                } else {
                    const auto* p = static_cast<const char*>(sqlite3_column_blob(st, i));
                    row.emplace_back(std::string(p, p + sqlite3_column_bytes(st, i)));
                }
            }
            rows.push_back(std::move(row));
        }
        sqlite3_finalize(st);
        return rows;
    }

    std::int64_t Count(const std::string& table) {
        return std::stoll(*Query("SELECT COUNT(*) FROM " + table)[0][0]);
    }

    // A printers row as the management program registers it; empty byte
    // vectors are stored as NULL.
    void InsertPrinter(const std::string& name, const std::string& printerId,
                       const std::string& model, int interfaceType, const Bytes& option,
                       const Bytes& mediaId, const Cell& alias = std::nullopt) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db_,
                           "INSERT INTO printers(name, printer_id, model, interface_type, option, "
                           "media_id, alias) VALUES(?, ?, ?, ?, ?, ?, ?)",
                           -1, &st, nullptr);
        sqlite3_bind_text(st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, printerId.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, model.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 4, interfaceType);
        BindBytes(st, 5, option);
        BindBytes(st, 6, mediaId);
        if (alias) sqlite3_bind_text(st, 7, alias->c_str(), -1, SQLITE_TRANSIENT);
        const int rc = sqlite3_step(st);
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db_));
    }

    // Makes "DBLOG" beside the database and lets the access log open anew,
    // so that the next connection's lines land in this database's log.
    void EnableAccessLog() {
        boost::filesystem::create_directory(dir_ + "/DBLOG");
        db::DBAccessLog::RecordDirectoryOf(path_);
        db::testing_only::ResetAccessLogForTesting();
    }

    // The messages of the access log, without their dates.
    std::vector<std::string> AccessLogMessages() const {
        std::ifstream in(dir_ + "/DBLOG/db.log");
        std::vector<std::string> messages;
        std::string line;
        while (std::getline(in, line)) {
            const std::size_t cut = line.find(" -- ");
            messages.push_back(cut == std::string::npos ? line : line.substr(cut + 4));
        }
        return messages;
    }

private:
    static void BindBytes(sqlite3_stmt* st, int index, const Bytes& bytes) {
        if (bytes.empty()) return;  // stays NULL
        sqlite3_bind_blob(st, index, bytes.data(), static_cast<int>(bytes.size()),
                          SQLITE_TRANSIENT);
    }

    std::string dir_;
    std::string path_;
    sqlite3* db_ = nullptr;
};

// The busy timeout of the agent's connections opened while this object
// lives; the default again afterwards.
class ScopedBusyTimeout {
public:
    explicit ScopedBusyTimeout(int milliseconds) {
        db::testing_only::SetBusyTimeoutForTesting(milliseconds);
    }
    ScopedBusyTimeout(const ScopedBusyTimeout&) = delete;
    ScopedBusyTimeout& operator=(const ScopedBusyTimeout&) = delete;
    ~ScopedBusyTimeout() { db::testing_only::SetBusyTimeoutForTesting(db::kDefaultBusyTimeoutMs); }
};

// A concurrent writer: from Hold until Release it holds a write transaction
// (an exclusive lock, or the reserved lock of a writer that lets readers in)
// on a thread and a connection of its own. In that transaction it inserts one
// accounting row and sets the alias of every printer to "holder", so that its
// own writes can be checked.
class LockHolder {
public:
    enum class Lock { Exclusive, Reserved };

    explicit LockHolder(const std::string& path, Lock lock = Lock::Exclusive)
        : path_(path), lock_(lock) {}
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;
    ~LockHolder() {
        Release();
        if (thread_.joinable()) thread_.join();
    }

    // Returns once the lock is held. Throws when it cannot be taken.
    void Hold() {
        std::promise<bool> held;
        std::future<bool> heldFuture = held.get_future();
        thread_ = std::thread([this, held = std::move(held)]() mutable { Run(held); });
        if (!heldFuture.get()) throw std::runtime_error("cannot hold " + path_);
    }

    // Commits the holder's transaction, after delayMs on the holder's thread.
    void ReleaseAfter(int delayMs) {
        if (!released_) {
            released_ = true;
            delayMs_ = delayMs;
            release_.set_value();
        }
    }
    void Release() { ReleaseAfter(0); }

    void Join() {
        if (thread_.joinable()) thread_.join();
    }

private:
    void Run(std::promise<bool>& held) {
        sqlite3* db = nullptr;
        const std::string sql =
            std::string(lock_ == Lock::Exclusive ? "BEGIN EXCLUSIVE;" : "BEGIN IMMEDIATE;") +
            "INSERT INTO accounting VALUES('holder', '2000-01-01 00:00:00.000', NULL);"
            "UPDATE printers SET alias = 'holder';";
        const bool ok =
            sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
            sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
        held.set_value(ok);
        if (ok) {
            releaseFuture_.wait();
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs_));
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        }
        sqlite3_close_v2(db);
    }

    std::string path_;
    Lock lock_;
    std::promise<void> release_;
    std::shared_future<void> releaseFuture_ = release_.get_future().share();
    bool released_ = false;
    int delayMs_ = 0;  // written before release_ is set, read after
    std::thread thread_;
};

}  // namespace testdb
