# Settings applied to every target once all exist (called at the end of the top-level
# CMakeLists, so that a new target takes part without a line of its own):
# - Precompiled headers: the system headers and the standard library (and GoogleTest for the test
#   programs) are compiled once per build and shared by every C++ target, instead of being parsed
#   again for each source file.
# - Test code is compiled without optimisation (KLV_TEST_COMPILE_OPTIONS).
# - The test programs and the stand-ins are linked by LLVM's linker when it is installed, about ten
#   times faster than GNU ld. GCC for this target calls GNU ld whatever -fuse-ld says, so its link
#   step (collect2) is replaced through -B by cmake/lld/collect2. The deliverables keep GNU ld.
set(KLV_PCH_HEADERS <windows.h> <winspool.h> <algorithm> <array> <atomic> <cstdint> <cstdio> <cstring>
  <cwchar> <functional> <memory> <new> <optional> <string> <utility> <vector>)

function(klv_pch_source name headers)
  set(source ${CMAKE_BINARY_DIR}/pch/${name}.cpp)
  file(WRITE ${source} "// Compiles the precompiled header that ${name} stands for.\n")
  add_library(${name} STATIC EXCLUDE_FROM_ALL ${source})
  target_link_libraries(${name} PRIVATE klv_options ${ARGN})
  target_precompile_headers(${name} PRIVATE ${headers})
endfunction()

# The C++ targets defined in a folder and its subfolders, outside GoogleTest's own.
function(klv_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    if(NOT sub MATCHES "googletest")
      klv_collect_targets(${sub} more)
      list(APPEND targets ${more})
    endif()
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

find_program(KLV_LLD ld.lld)

function(klv_apply_build_settings)
  klv_pch_source(klv_pch "${KLV_PCH_HEADERS}")
  klv_pch_source(klv_test_pch "${KLV_PCH_HEADERS};<gtest/gtest.h>" gtest)
  target_compile_options(klv_test_pch PRIVATE ${KLV_TEST_COMPILE_OPTIONS})
  klv_collect_targets(${CMAKE_SOURCE_DIR} targets)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|EXECUTABLE)$" OR target MATCHES "^klv(_test)?_pch$")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    set(c_sources ${sources})
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(FILTER c_sources INCLUDE REGEX "\\.c$")
    list(LENGTH sources count)
    if(count EQUAL 0)
      continue()
    endif()
    # The headers are C++ ones: C sources (generated RPC stubs) go without.
    if(c_sources)
      set_source_files_properties(${c_sources} TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
    get_target_property(dir ${target} SOURCE_DIR)
    if(KLV_LLD AND dir MATCHES "^${CMAKE_SOURCE_DIR}/(tests|testbed)" AND NOT type STREQUAL "STATIC_LIBRARY")
      target_link_options(${target} PRIVATE -B${CMAKE_SOURCE_DIR}/cmake/lld/)
    endif()
    if(dir MATCHES "^${CMAKE_SOURCE_DIR}/tests")
      target_link_libraries(${target} PRIVATE gtest)
      target_compile_options(${target} PRIVATE ${KLV_TEST_COMPILE_OPTIONS})
      target_precompile_headers(${target} REUSE_FROM klv_test_pch)
    else()
      target_precompile_headers(${target} REUSE_FROM klv_pch)
    endif()
  endforeach()
endfunction()
