# The heavy third-party headers most translation units pull in (through the
# project's own headers too), parsed once per build instead of once per file.
# Libraries and test programs get one precompiled header each, shared by every
# target of the same kind: the two are compiled with different code-model
# flags (-fPIC, -fPIE), so they cannot share one.
set(VERRIN_LIBRARY_PCH_HEADERS
    <boost/filesystem.hpp> <boost/make_shared.hpp> <boost/shared_ptr.hpp> <boost/thread/mutex.hpp>
    <boost/thread/thread.hpp> <algorithm> <chrono> <cstdint> <functional> <map> <memory> <mutex>
    <sstream> <string> <thread> <vector>)
set(VERRIN_TEST_PCH_HEADERS ${VERRIN_LIBRARY_PCH_HEADERS} <gmock/gmock.h> <gtest/gtest.h> <picojson.h>
    <fstream> <regex>)

# verrin_share_pch(<owner> <headers-variable> <targets...>): compiles the
# headers once with <owner>'s flags and reuses them in each of <targets>.
function(verrin_share_pch owner headers)
  target_precompile_headers(${owner} PRIVATE ${${headers}})
  foreach(target IN LISTS ARGN)
    if(TARGET ${target} AND NOT target STREQUAL owner)
      target_precompile_headers(${target} REUSE_FROM ${owner})
    endif()
  endforeach()
endfunction()
