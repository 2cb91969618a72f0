# Every dependency comes from a Debian package (scripts/install-deps.sh).
find_package(Threads REQUIRED)
find_package(Boost 1.74 REQUIRED COMPONENTS thread filesystem date_time system)
find_path(PICOJSON_INCLUDE_DIR picojson.h REQUIRED)

add_library(verrin_boost INTERFACE)
target_link_libraries(verrin_boost INTERFACE Boost::headers Boost::thread Boost::filesystem
                      Boost::date_time Boost::system Threads::Threads)
target_compile_definitions(verrin_boost INTERFACE BOOST_FILESYSTEM_NO_DEPRECATED)

add_library(verrin_picojson INTERFACE)
target_include_directories(verrin_picojson SYSTEM INTERFACE ${PICOJSON_INCLUDE_DIR})
