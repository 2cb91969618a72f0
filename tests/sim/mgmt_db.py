"""The management program's side of the shared database "database.db": the
file with its tables, printers rows with their stored connection records
(the 788-byte image the agent reads from the option column), and reads of
what the agent wrote. For end-to-end tests and the demo; Python's sqlite3.

    import mgmt_db
    path = mgmt_db.create(WORKING_DIR)                       # the tables
    mgmt_db.insert_lan_printer(path, "Demo Printer", "SIM0000001",
                               "ZELKO VT-K4700 Series", "127.0.0.5")
    mgmt_db.rows(path, "SELECT name, printer_id FROM printers")
"""

import os
import sqlite3
import struct

SCHEMA = """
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
"""

# The stored connection record: 32-bit little-endian integers and texts in
# NUL-terminated 128-byte fields.
RECORD_SIZE = 788
LIBRARY_KIND = 10000
INTERFACE_USB = 1
INTERFACE_IPV4 = 2
INTERFACE_IPV6 = 4
_TEXT = 128


def _text(value):
    raw = value.encode("utf-8")[:_TEXT - 1]
    return raw + b"\x00" * (_TEXT - len(raw))


def connection_record(interface, manufacturer="ZELKO", model="VT-K4700 Series", address="",
                      mac="", identity="", no_vendor_interface=0, vendor_id=0, product_id=0,
                      serial_number=""):
    record = (struct.pack("<ii", LIBRARY_KIND, interface) + _text(manufacturer) + _text(model) +
              _text(address) + _text(mac) + _text(identity) +
              struct.pack("<iii", no_vendor_interface, vendor_id, product_id) +
              _text(serial_number))
    assert len(record) == RECORD_SIZE
    return record


def create(directory, tables=True):
    """directory/database.db, with the tables unless tables is false."""
    path = os.path.join(directory, "database.db")
    connection = sqlite3.connect(path)
    try:
        if tables:
            connection.executescript(SCHEMA)
        connection.commit()
    finally:
        connection.close()
    return path


def create_fresh(directory, wal=False):
    """directory/database.db with the tables and nothing beside it (no
    journal, WAL or shared-memory file), in WAL mode when wal; no connection
    stays open, so the last one takes "-wal" and "-shm" with it."""
    path = os.path.join(directory, "database.db")
    for suffix in ("", "-journal", "-wal", "-shm"):
        if os.path.lexists(path + suffix):
            os.unlink(path + suffix)
    create(directory)
    if wal:
        connection = sqlite3.connect(path)
        try:
            connection.execute("PRAGMA journal_mode=WAL")
        finally:
            connection.close()
    return path


def insert_printer(path, name, serial, model, interface_type, option, media_id=None, alias=None):
    connection = sqlite3.connect(path, timeout=10)
    try:
        connection.execute("INSERT INTO printers(name, printer_id, model, interface_type, option,"
                           " media_id, alias) VALUES (?, ?, ?, ?, ?, ?, ?)",
                           (name, serial, model, interface_type, option, media_id, alias))
        connection.commit()
    finally:
        connection.close()


def insert_lan_printer(path, name, serial, model, address, media_id=None, alias=None):
    """A LAN printer's row (interface_type 0) whose record points at address."""
    short_model = model[len("ZELKO "):] if model.startswith("ZELKO ") else model
    option = connection_record(INTERFACE_IPV6 if ":" in address else INTERFACE_IPV4,
                               model=short_model, address=address, identity=serial)
    insert_printer(path, name, serial, model, 0, option, media_id, alias)


def rows(path, sql, parameters=()):
    connection = sqlite3.connect(path, timeout=10)
    try:
        return connection.execute(sql, parameters).fetchall()
    finally:
        connection.close()
