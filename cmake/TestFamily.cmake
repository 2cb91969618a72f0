# verrin_test_family(<program> <header> <accessor>): the family a program's
# facades and shared printer fixtures (tests/PrinterLib/SimulatedPrinter.h and
# what builds on it) are made for. tests/common/ProgramFamily.cpp installs it,
# reached through the accessor of a header this writes for the program alone.
# Test programs and the benchmarks that use the fixtures both call it, so it
# lives outside tests/, which a build without tests never reads.
function(verrin_test_family name header accessor)
  if(NOT TARGET ${name})
    return()
  endif()
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/family/${name})
  file(CONFIGURE OUTPUT ${dir}/ProgramFamilyChoice.h CONTENT
       "// Written by cmake/TestFamily.cmake: the family of ${name}.\n#pragma once\n\n#include \"${header}\"\n\nnamespace testutil {\n\ninline const PrinterLib::Family& ChosenProgramFamily() { return ${accessor}(); }\n\n}  // namespace testutil\n")
  target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/common/ProgramFamily.cpp)
  # It installs the program's family from a static initialiser: a source of
  # its own, so that merging never moves it among the test files' initialisers.
  set_source_files_properties(${PROJECT_SOURCE_DIR}/tests/common/ProgramFamily.cpp TARGET_DIRECTORY ${name}
                              PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  target_include_directories(${name} PRIVATE ${dir})
endfunction()
