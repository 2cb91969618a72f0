// SQLite's own files beside the database, in a directory other users can
// write: something other than a regular file of one link at the rollback
// journal's, the WAL's or the shared memory's name makes the agent's read
// fail at once, as for a database that cannot be opened, and never wait on
// a FIFO; once it is gone the next read gets the row. Looking at these
// names leaves SQLite's locks on the files where they are, and each file
// has the methods the default VFS gives it.
#include "db/SharedDirectoryVfs.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <boost/filesystem.hpp>
#include <cstdint>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "db/PrinterTable.h"
#include "db/ResultCode.h"
#include "db/SQLStatement.h"
#include "db/SQLiteAccessor.h"
#include "tests/common/CommandOutput.h"
#include "tests/common/Fifo.h"
#include "tests/common/Files.h"
#include "tests/db/ManagementDatabase.h"

namespace {

namespace fs = boost::filesystem;
using db::ResultCode::CantOpen;
using db::ResultCode::Done;
using db::ResultCode::OK;
using db::ResultCode::Row;

constexpr char kVfsTestSerial[] = "SERIAL1";

// SQLite's files beside the database, and the mode that has each. A rollback
// database checks its journal on the first read (is it hot?); a WAL database
// opens "-wal", and "-shm" on the first read of its index.
struct BesideFile {
    const char* suffix;
    bool wal;
};
constexpr BesideFile kBesideFiles[] = {{"-journal", false}, {"-wal", true}, {"-shm", true}};

class SharedDirectoryVfsTest : public ::testing::Test {
protected:
    void TearDown() override { RemoveDatabase(); }

    void RemoveDatabase() {
        boost::system::error_code ignored;
        if (!directory_.empty()) fs::remove_all(directory_, ignored);
        directory_.clear();
    }

    // The management program's database with the row "P", its connection
    // closed again, so that database.db is the only file (a WAL database's
    // "-wal" and "-shm" go with its last connection).
    std::string MakeDatabase(bool wal) {
        std::string path;
        {
            testdb::ManagementDatabase shared;
            shared.InsertPrinter("P", kVfsTestSerial, "m", 0, {}, {});
            if (wal) shared.Exec("PRAGMA journal_mode=WAL");
            directory_ = shared.Directory();
            path = shared.Path();
        }
        EXPECT_FALSE(fs::exists(path + "-wal"));
        return path;
    }

    // The agent's first read of the row on a connection of its own: the
    // code of the query, and the serial when it gave a row.
    static int ReadSerial(const std::string& path, std::string* serial) {
        db::SQLiteAccessor connection;
        int code = connection.Open(path.c_str());
        if (code != db::ResultCode::OK) return code;
        db::SQLStatement* statement = nullptr;
        code = connection.Prepare("SELECT printer_id FROM printers WHERE name = 'P'", &statement);
        if (code == db::ResultCode::OK) {
            code = statement->ExecuteQuery();
            if (code == Row) *serial = statement->GetString(1);
        }
        connection.Finalize(&statement);
        return code;
    }

    std::string directory_;
};

TEST_F(SharedDirectoryVfsTest, AFifoAtAFileBesideTheDatabaseFailsTheReadUntilItGoes) {
    for (const BesideFile& c : kBesideFiles) {
        SCOPED_TRACE(c.suffix);
        const std::string path = MakeDatabase(c.wal);
        const std::string planted = path + c.suffix;
        testutil::PlantFifo(planted);

        int code = 0;
        std::string serial;
        bool found = true;
        VerrinDB::PrinterRecord record;
        record.printer_id = "untouched";
        EXPECT_TRUE(testutil::EndsWithoutWaitingOn(planted, [&] {
            code = ReadSerial(path, &serial);
            found = VerrinDB::PrinterTable(path.c_str()).Get("P", &record);
        }));
        EXPECT_EQ(code, CantOpen);
        EXPECT_EQ(serial, "");
        EXPECT_FALSE(found);
        EXPECT_EQ(record.printer_id, "untouched");
        EXPECT_TRUE(testutil::IsFifo(planted)) << "nothing is removed for the agent";

        fs::remove(planted);
        EXPECT_EQ(ReadSerial(path, &serial), Row);
        EXPECT_EQ(serial, kVfsTestSerial);
        RemoveDatabase();
    }
}

// A hot rollback journal as SQLite leaves it when a commit across databases
// breaks off: no pages to restore, and at its end the name of the
// super-journal that SQLite deletes once the rollback is done.
void PlantHotJournalNaming(const std::string& database, const std::string& superJournal) {
    const std::uint8_t magic[] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
    constexpr std::uint32_t kPageSize = 4096;
    constexpr std::uint32_t kSectorSize = 512;
    std::vector<std::uint8_t> bytes(magic, magic + sizeof magic);
    const auto put32 = [&bytes](std::uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back((value >> shift) & 0xff);
    };
    put32(0);  // no page records
    put32(0);  // checksum seed
    put32(static_cast<std::uint32_t>(fs::file_size(database) / kPageSize));
    put32(kSectorSize);
    put32(kPageSize);
    bytes.resize(kSectorSize);
    put32(0x40000000 / kPageSize + 1);  // the lock page's number marks the name
    std::uint32_t sum = 0;
    for (const char c : superJournal) {
        bytes.push_back(static_cast<std::uint8_t>(c));
        sum += static_cast<std::uint8_t>(c);
    }
    put32(static_cast<std::uint32_t>(superJournal.size()));
    put32(sum);
    bytes.insert(bytes.end(), magic, magic + sizeof magic);
    std::ofstream(database + "-journal", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// Anyone who can write the directory can leave such a journal naming any
// file; the agent commits no transaction across databases, so no
// super-journal is ever its own, and the file named stays as it is.
TEST_F(SharedDirectoryVfsTest, AJournalNamingASuperJournalNeverGetsItDeleted) {
    const std::string path = MakeDatabase(false);
    const std::string elsewhere = testutil::MakeScratchDirectory("verrin-victim");
    const std::string victim = elsewhere + "/kept.txt";
    std::ofstream(victim) << "someone else's";
    PlantHotJournalNaming(path, victim);

    std::string serial;
    EXPECT_EQ(ReadSerial(path, &serial), CantOpen);
    EXPECT_EQ(testutil::ReadFile(victim), "someone else's");

    EXPECT_EQ(ReadSerial(path, &serial), Row) << "the journal has been rolled back";
    EXPECT_EQ(serial, kVfsTestSerial);
    fs::remove_all(elsewhere);
}

// The same files when they are regular: the agent reads and writes the
// database as before, and the management program sees its write through
// its own connection, over the WAL's shared memory when in WAL mode.
TEST_F(SharedDirectoryVfsTest, RollbackAndWalDatabasesAreReadAndWrittenAsBefore) {
    for (const bool wal : {false, true}) {
        SCOPED_TRACE(wal ? "WAL" : "rollback journal");
        const std::string path = MakeDatabase(wal);
        sqlite3* management = nullptr;
        ASSERT_EQ(sqlite3_open_v2(path.c_str(), &management, SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        const auto stored = [management] {
            std::string value;
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(management, "SELECT printer_id FROM printers WHERE name = 'P'", -1,
                               &st, nullptr);
            if (sqlite3_step(st) == SQLITE_ROW) {
                value = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            }
            sqlite3_finalize(st);
            return value;
        };
        EXPECT_EQ(stored(), kVfsTestSerial);  // the management program has the files open

        std::string serial;
        EXPECT_EQ(ReadSerial(path, &serial), Row);
        EXPECT_EQ(serial, kVfsTestSerial);
        {
            VerrinDB::PrinterTable table(path.c_str());
            VerrinDB::PrinterRecord record;
            ASSERT_TRUE(table.BeginWrite());
            ASSERT_TRUE(table.Get("P", &record));
            record.printer_id = "NEW";
            EXPECT_TRUE(table.Update(record));
            EXPECT_TRUE(table.Commit());
        }
        EXPECT_EQ(stored(), "NEW");
        EXPECT_EQ(fs::exists(path + "-wal"), wal);
        EXPECT_EQ(fs::exists(path + "-shm"), wal);
        sqlite3_close_v2(management);
        RemoveDatabase();
    }
}

// A second name another user has given a file of their own at one of these
// names (SQLite never makes one): through it the agent would write its
// journal, WAL or shared memory into a file that lives on elsewhere. The
// read fails at once and the file stays as it was; once the name is gone
// the next read gets the row.
TEST_F(SharedDirectoryVfsTest, ASecondNameOfAFileBesideTheDatabaseFailsTheReadUntilItGoes) {
    for (const BesideFile& c : kBesideFiles) {
        SCOPED_TRACE(c.suffix);
        const std::string path = MakeDatabase(c.wal);
        const std::string kept = directory_ + "/kept.txt";
        const std::string text = "someone else's file";
        std::ofstream(kept) << text;
        const std::string planted = path + c.suffix;
        ASSERT_EQ(::link(kept.c_str(), planted.c_str()), 0);

        std::string serial;
        EXPECT_EQ(ReadSerial(path, &serial), CantOpen);
        EXPECT_EQ(serial, "");
        EXPECT_EQ(testutil::ReadFile(kept), text);
        struct stat st {};
        EXPECT_EQ(::lstat(planted.c_str(), &st), 0) << "nothing is removed for the agent";
        EXPECT_EQ(st.st_nlink, 2u);

        fs::remove(planted);
        EXPECT_EQ(ReadSerial(path, &serial), Row);
        EXPECT_EQ(serial, kVfsTestSerial);
        RemoveDatabase();
    }
}

// The POSIX record locks this process holds on the file at path, as the
// kernel lists them.
// The bytes of `path` this process holds POSIX record locks on, each with
// its kind ("READ" or "WRITE"). The kernel merges a process's adjacent locks
// of one kind into one, so the bytes are compared, never the locks counted.
std::set<std::pair<long, std::string>> LockedBytesOfThisProcessOn(const std::string& path) {
    std::set<std::pair<long, std::string>> bytes;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return bytes;
    const std::string pid = std::to_string(::getpid());
    const std::string inode = ":" + std::to_string(st.st_ino);
    std::ifstream in("/proc/locks");
    std::string line;
    while (std::getline(in, line)) {
        // "1: POSIX  ADVISORY  WRITE 4242 08:01:1234 120 120"; a waiter's
        // line has "->" before the kind.
        std::istringstream fields(line);
        std::string number, kind, mandatory, access, owner, file, start, end;
        fields >> number >> kind >> mandatory >> access >> owner >> file >> start >> end;
        const bool onFile = file.size() > inode.size() &&
                            file.compare(file.size() - inode.size(), inode.size(), inode) == 0;
        if (kind != "POSIX" || owner != pid || !onFile || end == "EOF") continue;
        for (long at = std::stol(start); at <= std::stol(end); ++at) bytes.emplace(at, access);
    }
    return bytes;
}

// A write transaction of another process, by the sqlite3 program, which
// waits for no lock: what it printed.
std::string AnotherProcessWrites(const std::string& path) {
    return testutil::CommandOutput(
        "sqlite3 '" + path +
        "' \"BEGIN IMMEDIATE; INSERT INTO printers(name) VALUES('other'); COMMIT;\" 2>&1");
}

// Two of the agent's connections in one process on a WAL database, as its
// two runners have them: the first inside a write transaction, the second
// reading the printers table for the first time. SQLite keeps the first's
// locks as POSIX record locks on "-shm", and the second's look at that name
// leaves them where they are: another process's writer is refused while the
// transaction lasts, and the first's row is committed.
TEST_F(SharedDirectoryVfsTest, AFirstReadBesideAWriteKeepsTheWritersLocksOnAWalDatabase) {
    const std::string path = MakeDatabase(true);
    db::SQLiteAccessor writer;
    ASSERT_EQ(writer.Open(path.c_str()), OK);
    ASSERT_EQ(writer.BeginWrite(), OK);
    db::SQLStatement* insert = nullptr;
    ASSERT_EQ(writer.Prepare("INSERT INTO printers(name) VALUES('A')", &insert), OK);
    EXPECT_EQ(insert->Execute(), Done);
    writer.Finalize(&insert);
    const auto held = LockedBytesOfThisProcessOn(path + "-shm");
    EXPECT_FALSE(held.empty());

    VerrinDB::PrinterRecord record;
    EXPECT_TRUE(VerrinDB::PrinterTable(path.c_str()).Get("P", &record));
    EXPECT_EQ(record.printer_id, kVfsTestSerial);
    // The reader may add locks of its own; none of the writer's goes.
    const auto after = LockedBytesOfThisProcessOn(path + "-shm");
    EXPECT_TRUE(std::includes(after.begin(), after.end(), held.begin(), held.end()))
        << held.size() << " locked bytes before, " << after.size() << " after";

    const std::string other = AnotherProcessWrites(path);
    EXPECT_NE(other.find("database is locked"), std::string::npos) << other;
    EXPECT_EQ(writer.Commit(), OK);
    std::vector<std::string> names;
    EXPECT_TRUE(VerrinDB::PrinterTable(path.c_str()).GetNames(&names));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"A", "P"}));
}

void ExecOrFail(sqlite3* connection, const char* sql) {
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(connection, sql, nullptr, nullptr, &error), SQLITE_OK)
        << (error != nullptr ? error : "") << " in " << sql;
    sqlite3_free(error);
}

// One file of a connection as its methods show it: the table's version and,
// method by method, whether it has one ("+") or not ("-"). SQLite decides by
// a method's presence what it asks of the file.
std::string MethodsOf(sqlite3* connection, int fileControl) {
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(connection, "main", fileControl, &file) != SQLITE_OK) return "none";
    if (file == nullptr || file->pMethods == nullptr) return "not open";
    const sqlite3_io_methods& m = *file->pMethods;
    const bool present[] = {
        m.xClose != nullptr,       m.xRead != nullptr,       m.xWrite != nullptr,
        m.xTruncate != nullptr,    m.xSync != nullptr,       m.xFileSize != nullptr,
        m.xLock != nullptr,        m.xUnlock != nullptr,     m.xCheckReservedLock != nullptr,
        m.xFileControl != nullptr, m.xSectorSize != nullptr, m.xDeviceCharacteristics != nullptr,
        m.xShmMap != nullptr,      m.xShmLock != nullptr,    m.xShmBarrier != nullptr,
        m.xShmUnmap != nullptr,    m.xFetch != nullptr,      m.xUnfetch != nullptr};
    std::string shape = "v" + std::to_string(m.iVersion) + " ";
    for (const bool has : present) shape += has ? '+' : '-';
    return shape;
}

// The database, and the rollback journal or WAL, of a connection inside a
// write: both files are open then.
std::string FilesOf(sqlite3* connection) {
    ExecOrFail(connection, "BEGIN IMMEDIATE; INSERT INTO printers(name) VALUES('x')");
    const std::string files = MethodsOf(connection, SQLITE_FCNTL_FILE_POINTER) + " / " +
                              MethodsOf(connection, SQLITE_FCNTL_JOURNAL_POINTER);
    ExecOrFail(connection, "ROLLBACK");
    return files;
}

// Each file of the agent's connections has the methods the default VFS
// gives the same file, and none it does not.
TEST_F(SharedDirectoryVfsTest, EachFileHasTheMethodsOfTheDefaultVfsFile) {
    for (const bool wal : {false, true}) {
        SCOPED_TRACE(wal ? "WAL" : "rollback journal");
        const std::string path = MakeDatabase(wal);
        db::SQLiteAccessor agent;
        ASSERT_EQ(agent.Open(path.c_str()), OK);
        sqlite3* plain = nullptr;
        ASSERT_EQ(sqlite3_open_v2(path.c_str(), &plain, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        const std::string expected = FilesOf(plain);
        EXPECT_EQ(expected.find("not open"), std::string::npos) << expected;
        EXPECT_EQ(FilesOf(agent.GetHandle()), expected);
        sqlite3_close_v2(plain);
        agent.Close();
        RemoveDatabase();
    }
}

}  // namespace
