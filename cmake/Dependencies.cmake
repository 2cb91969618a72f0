# Every dependency comes from a Debian package (scripts/install-deps.sh).
find_package(Threads REQUIRED)
find_package(Boost 1.74 REQUIRED COMPONENTS thread chrono filesystem date_time system)
find_path(PICOJSON_INCLUDE_DIR picojson.h REQUIRED)

add_library(verrin_boost INTERFACE)
target_link_libraries(verrin_boost INTERFACE Boost::headers Boost::thread Boost::chrono Boost::filesystem
                      Boost::date_time Boost::system Threads::Threads)
target_compile_definitions(verrin_boost INTERFACE BOOST_FILESYSTEM_NO_DEPRECATED)

add_library(verrin_picojson INTERFACE)
target_include_directories(verrin_picojson SYSTEM INTERFACE ${PICOJSON_INCLUDE_DIR})

find_package(PkgConfig REQUIRED)
pkg_check_modules(ZMQ REQUIRED IMPORTED_TARGET libzmq)
add_library(verrin_zmq INTERFACE)
target_link_libraries(verrin_zmq INTERFACE PkgConfig::ZMQ)

find_package(SQLite3 REQUIRED)
add_library(verrin_sqlite INTERFACE)
target_link_libraries(verrin_sqlite INTERFACE SQLite::SQLite3)

pkg_check_modules(LIBUSB REQUIRED IMPORTED_TARGET libusb-1.0)
add_library(verrin_usb INTERFACE)
target_link_libraries(verrin_usb INTERFACE PkgConfig::LIBUSB)

# Debian's libcups2-dev ships no pkg-config file.
find_path(CUPS_INCLUDE_DIR cups/cups.h REQUIRED)
find_library(CUPS_LIBRARY cups REQUIRED)
add_library(verrin_cups INTERFACE)
target_include_directories(verrin_cups SYSTEM INTERFACE ${CUPS_INCLUDE_DIR})
target_link_libraries(verrin_cups INTERFACE ${CUPS_LIBRARY})

find_package(OpenSSL REQUIRED)
add_library(verrin_crypto INTERFACE)
target_link_libraries(verrin_crypto INTERFACE OpenSSL::Crypto)
