# Compile and link settings shared by every target of the project. The code formats with
# _snwprintf (Windows' %s), which <strsafe.h> would hide from every file a unity batch puts after
# it: STRSAFE_NO_DEPRECATE.
add_library(klv_options INTERFACE)
target_compile_definitions(klv_options INTERFACE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX
  _WIN32_WINNT=0x0601 WINVER=0x0601 STRICT STRSAFE_NO_DEPRECATE)
# In a unity build every source file is an included one, for which GCC warns about classes that
# derive from a class in an anonymous namespace (every test fixture's tests): -Wno-subobject-linkage.
target_compile_options(klv_options INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -fno-strict-aliasing -Wno-subobject-linkage>)
# The runtime is linked statically so that every DLL and EXE runs in a bare prefix.
target_link_options(klv_options INTERFACE -static -static-libgcc -static-libstdc++)

# Precompiled headers: the system headers and the standard library (and GoogleTest for test code)
# are compiled once per build and shared by every C++ target, instead of being parsed again for
# each batch. klv_pch_source(NAME HEADERS LIBS...) makes the target that compiles them; the top
# level makes klv_pch, tests/CMakeLists.txt klv_test_pch, and each folder's KLV_PCH names the one
# its targets reuse (klv_precompiled_headers).
set(KLV_PCH_HEADERS <windows.h> <winspool.h> <algorithm> <array> <atomic> <cstdint> <cstdio> <cstring>
  <cwchar> <functional> <memory> <new> <optional> <string> <utility> <vector>)

function(klv_pch_source name headers)
  set(source ${CMAKE_BINARY_DIR}/pch/${name}.cpp)
  file(WRITE ${source} "// Compiles the precompiled header that ${name} stands for.\n")
  add_library(${name} STATIC EXCLUDE_FROM_ALL ${source})
  target_link_libraries(${name} PRIVATE klv_options ${ARGN})
  target_precompile_headers(${name} PRIVATE ${headers})
endfunction()

# klv_precompiled_headers(TARGET...) : the targets' C++ sources use the precompiled header of
# their folder's KLV_PCH.
function(klv_precompiled_headers)
  foreach(target ${ARGN})
    target_precompile_headers(${target} REUSE_FROM ${KLV_PCH})
  endforeach()
endfunction()

# The test programs and the stand-ins are linked by LLVM's linker when it is installed, about ten
# times faster than GNU ld (tests/ and testbed/ add the option to their folders). GCC for this
# target calls GNU ld whatever -fuse-ld says, so its link step (collect2) is replaced through -B by
# cmake/lld/collect2. The deliverables keep GNU ld.
find_program(KLV_LLD ld.lld)
set(KLV_LLD_OPTIONS)
if(KLV_LLD)
  set(KLV_LLD_OPTIONS -B${PROJECT_SOURCE_DIR}/cmake/lld/)
endif()
# $<LINK_LIBRARY:WHOLE_ARCHIVE,...> in the form both linkers take (CMake asks GNU ld only, and
# LLVM's linker knows no --push-state).
set(CMAKE_LINK_LIBRARY_USING_WHOLE_ARCHIVE "LINKER:--whole-archive" "<LINK_ITEM>" "LINKER:--no-whole-archive")

# klv_glob_sources(OUT DIRECTORY) : every .cpp, .c and .rc file of a folder, into the variable OUT.
function(klv_glob_sources out dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c ${dir}/*.rc)
  set(${out} ${srcs} PARENT_SCOPE)
endfunction()

# klv_testbed_output(NAME SUBDIR OUTPUT) : builds a target's file into the testbed folder (or
# its subfolder SUBDIR when not empty), named OUTPUT when not empty.
function(klv_testbed_output name subdir output)
  set(dir ${KLV_TESTBED_DIR})
  if(subdir)
    set(dir ${KLV_TESTBED_DIR}/${subdir})
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${dir})
  if(output)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${output})
  endif()
endfunction()

# klv_stand_in_dll(NAME SOURCES... [DEF file] [OUTPUT name] [DIR subdir]) : a stand-in DLL of an
# outside component, built into the testbed folder so that nothing finds it beside the test
# programs; klv_stand_in_exe the same for a program.
function(klv_stand_in_dll name)
  cmake_parse_arguments(A "" "DEF;OUTPUT;DIR" "SOURCES;LIBS" ${ARGN})
  add_library(${name} SHARED ${A_SOURCES} ${A_DEF})
  target_link_libraries(${name} PRIVATE klv_options ${A_LIBS})
  # A stand-in with code gives back the C++ runtime's reserve when a host frees it.
  set(code_sources ${A_SOURCES})
  list(FILTER code_sources EXCLUDE REGEX "\\.rc$")
  if(code_sources)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/testbed/common/RuntimeReserveRelease.cpp)
    klv_precompiled_headers(${name})
  endif()
  set_target_properties(${name} PROPERTIES PREFIX "")
  klv_testbed_output(${name} "${A_DIR}" "${A_OUTPUT}")
endfunction()

function(klv_stand_in_exe name)
  cmake_parse_arguments(A "" "OUTPUT;DIR" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE klv_options ${A_LIBS})
  target_link_options(${name} PRIVATE -municode)
  klv_precompiled_headers(${name})
  klv_testbed_output(${name} "${A_DIR}" "${A_OUTPUT}")
endfunction()

# Every test entry runs in a world of its own (cmake/test-world): a copy of the template Wine
# prefix with its own wine server and Xvfb display, so that suites run side by side.
set(KLV_TEST_WORLD ${CMAKE_SOURCE_DIR}/cmake/test-world)
set(KLV_WINE_RUN ${CMAKE_SOURCE_DIR}/cmake/wine-run)
# Every entry runs a GoogleTest program through cmake/run-gtest, which judges it by GoogleTest's
# report instead of trusting its exit status: under Wine a program that dies can end with 0.
set(KLV_GTEST_RUN ${CMAKE_SOURCE_DIR}/cmake/run-gtest)

set(KLV_RUN_EACH ${CMAKE_SOURCE_DIR}/cmake/run-each)

# klv_test_needs(TARGET...) : programs and libraries that test programs start or load at run time.
# They are built with everything, but are no dependency of the test programs themselves: a
# target's dependencies hold back its compiles, and the test programs' long batches should start
# early in the build.
add_custom_target(klv_test_runtime ALL)
function(klv_test_needs)
  add_dependencies(klv_test_runtime ${ARGN})
endfunction()

# klv_test(NAME SOURCES... LIBS ... [TIMEOUT s] [SHARDS n] [WORLD group] [HOST program] [ENV VAR=value ...]
# [DEPENDS ...]) : a GoogleTest program run by ctest under Wine, with the environment values given,
# and judged by its report (cmake/run-gtest); DEPENDS names what it starts or loads (klv_test_needs).
# A long suite is split into SHARDS ctest entries (NAME_0, NAME_1, ...) that run side by side, each
# in a world of its own, through GoogleTest's sharding. A short one joins a shared WORLD instead
# (klv_shared_world). With HOST, the suite's sources are compiled into that program of
# klv_test_host instead of a program of its own; its entries pick its tests by their source files.
function(klv_test name)
  cmake_parse_arguments(A "" "TIMEOUT;SHARDS;WORLD;HOST" "SOURCES;LIBS;DEPENDS;ENV" ${ARGN})
  set(program ${name})
  set(selection)
  if(A_HOST)
    klv_host_suite(${A_HOST} "${A_SOURCES}" "${A_LIBS}" "${A_DEPENDS}" selection)
    set(program ${A_HOST})
  else()
    add_executable(${name} ${A_SOURCES})
    target_link_libraries(${name} PRIVATE klv_options klv_testing ${A_LIBS})
    klv_precompiled_headers(${name})
    if(A_DEPENDS)
      klv_test_needs(${A_DEPENDS})
    endif()
  endif()
  # A variant of the suite runs the same program with the same choice of tests.
  set_property(GLOBAL PROPERTY KLV_TEST_PROGRAM_${name} ${program})
  set_property(GLOBAL PROPERTY KLV_TEST_SELECTION_${name} "${selection}")
  set(env ${selection} ${A_ENV})
  if(A_WORLD)
    klv_shared_world(${A_WORLD} "${A_TIMEOUT}" env ${env} ${KLV_GTEST_RUN} $<TARGET_FILE:${program}>)
    return()
  endif()
  if(NOT A_SHARDS)
    add_test(NAME ${name} COMMAND ${KLV_TEST_WORLD} ${name} -- ${KLV_GTEST_RUN} $<TARGET_FILE:${program}>)
    klv_test_properties(${name} "${A_TIMEOUT}")
    if(env)
      set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}")
    endif()
    return()
  endif()
  math(EXPR last "${A_SHARDS} - 1")
  foreach(index RANGE ${last})
    add_test(NAME ${name}_${index} COMMAND ${KLV_TEST_WORLD} ${name}_${index} -- ${KLV_GTEST_RUN} $<TARGET_FILE:${program}>)
    klv_test_properties(${name}_${index} "${A_TIMEOUT}")
    set_tests_properties(${name}_${index} PROPERTIES
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${A_SHARDS};GTEST_SHARD_INDEX=${index};${env}")
  endforeach()
endfunction()

# klv_test_host(PROGRAM) : a test program that hosts the suites of an area (klv_test(... HOST)).
# Their sources compile in the host's batches and link once, which costs far less than a program
# per suite; each suite's entries set KLV_TEST_SOURCES to its source files, and the host's main
# (tests/common/main/TestMain.cpp) runs only the tests defined there.
function(klv_test_host program)
  add_executable(${program})
  set_target_properties(${program} PROPERTIES UNITY_BUILD_BATCH_SIZE 16)
  target_link_libraries(${program} PRIVATE klv_options klv_testing klv_test_main)
  klv_precompiled_headers(${program})
endfunction()

# Adds a suite's sources and libraries to its host, and what it needs at run time to the tests'
# (klv_test_needs); out_var receives the suite's choice of tests, KLV_TEST_SOURCES=file,file,...
function(klv_host_suite host sources libs depends out_var)
  # A main of its own, or the page-guarded heap, would be every hosted suite's.
  if("gtest" IN_LIST libs OR "klv_guarded_heap" IN_LIST libs)
    message(FATAL_ERROR "a suite with a main or heap of its own cannot join the test host ${host}")
  endif()
  list(REMOVE_ITEM libs gtest_main)
  target_sources(${host} PRIVATE ${sources})
  target_link_libraries(${host} PRIVATE ${libs})
  if(depends)
    klv_test_needs(${depends})
  endif()
  set(names)
  foreach(source ${sources})
    get_filename_component(file ${source} NAME)
    list(APPEND names ${file})
  endforeach()
  string(REPLACE ";" "," names "${names}")
  set(${out_var} KLV_TEST_SOURCES=${names} PARENT_SCOPE)
endfunction()

# Time limit of a ctest entry: 300 s unless given.
function(klv_test_properties name timeout)
  if(NOT timeout)
    set(timeout 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${timeout})
endfunction()

# klv_test_variant(NAME TARGET [DISPLAY_8BIT] [ENV VAR=value ...] [ARGS ...] [WORLD group]) : one
# more ctest entry for a test program of klv_test, run on an 8-bit (palette) display and/or with
# other environment values (for example LANG=ja_JP LC_ALL=ja_JP) and program arguments. With
# WORLD, the variant runs in a shared world instead (on the 24-bit display).
function(klv_test_variant name target)
  cmake_parse_arguments(A "DISPLAY_8BIT" "TIMEOUT;WORLD" "ENV;ARGS" ${ARGN})
  get_property(program GLOBAL PROPERTY KLV_TEST_PROGRAM_${target})
  get_property(env GLOBAL PROPERTY KLV_TEST_SELECTION_${target})
  list(APPEND env ${A_ENV})
  if(A_WORLD)
    klv_shared_world(${A_WORLD} "${A_TIMEOUT}" env ${env} ${KLV_GTEST_RUN} $<TARGET_FILE:${program}> ${A_ARGS})
    return()
  endif()
  set(depth)
  if(A_DISPLAY_8BIT)
    set(depth --depth 8)
  endif()
  add_test(NAME ${name} COMMAND ${KLV_TEST_WORLD} ${name} ${depth} -- ${KLV_GTEST_RUN} $<TARGET_FILE:${program}> ${A_ARGS})
  klv_test_properties(${name} "${A_TIMEOUT}")
  if(env)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}")
  endif()
endfunction()

# klv_shared_world(GROUP TIMEOUT COMMAND...) : a command joins the shared world GROUP. A world's boot
# costs about as much CPU as a short program's tests, so short programs share one: the group is one
# ctest entry, GROUP, whose world runs its commands one after another (cmake/run-each), in the
# order they joined. Its time limit is the longest of theirs. klv_add_shared_worlds() adds the
# entries once every program has joined.
function(klv_shared_world group timeout)
  if(NOT timeout)
    set(timeout 300)
  endif()
  get_property(commands GLOBAL PROPERTY KLV_SHARED_WORLD_${group})
  get_property(limit GLOBAL PROPERTY KLV_SHARED_WORLD_${group}_TIMEOUT)
  if(commands)
    list(APPEND commands ::)
  else()
    set_property(GLOBAL APPEND PROPERTY KLV_SHARED_WORLDS ${group})
  endif()
  list(APPEND commands ${ARGN})
  set_property(GLOBAL PROPERTY KLV_SHARED_WORLD_${group} "${commands}")
  if(NOT limit OR timeout GREATER limit)
    set_property(GLOBAL PROPERTY KLV_SHARED_WORLD_${group}_TIMEOUT ${timeout})
  endif()
endfunction()

function(klv_add_shared_worlds)
  get_property(groups GLOBAL PROPERTY KLV_SHARED_WORLDS)
  foreach(group ${groups})
    get_property(commands GLOBAL PROPERTY KLV_SHARED_WORLD_${group})
    get_property(timeout GLOBAL PROPERTY KLV_SHARED_WORLD_${group}_TIMEOUT)
    add_test(NAME ${group} COMMAND ${KLV_TEST_WORLD} ${group} -- ${KLV_RUN_EACH} ${commands})
    klv_test_properties(${group} ${timeout})
  endforeach()
endfunction()

# klv_script_test(NAME [TIMEOUT s] COMMAND ...) : a test run by a shell script in a world of its own,
# judged by the script's exit status; a script that runs a GoogleTest program runs it through
# ${KLV_GTEST_RUN}.
function(klv_script_test name)
  cmake_parse_arguments(A "" "TIMEOUT" "COMMAND" ${ARGN})
  add_test(NAME ${name} COMMAND ${KLV_TEST_WORLD} ${name} -- ${A_COMMAND})
  klv_test_properties(${name} "${A_TIMEOUT}")
endfunction()

# klv_resource_dll(NAME SOURCES file.rc [INCLUDES dirs...] [OUTPUT name] [DIR subdir]) : a
# resource-only DLL (no code, no entry point) built with windres into the testbed folder.
function(klv_resource_dll name)
  cmake_parse_arguments(A "" "OUTPUT;DIR" "SOURCES;INCLUDES" ${ARGN})
  add_library(${name} SHARED ${A_SOURCES})
  # Without code it takes none of its folder's settings for code: GoogleTest and LLVM's linker,
  # which knows no entry point 0.
  set_target_properties(${name} PROPERTIES LINK_LIBRARIES "" LINK_OPTIONS "")
  target_include_directories(${name} PRIVATE ${A_INCLUDES})
  # windres reports no included files to ninja: every file under the include folders counts as
  # one, so editing a fragment .rc, an id header or a bitmap rebuilds the library.
  set(included)
  foreach(dir ${A_INCLUDES})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*)
    list(APPEND included ${found})
  endforeach()
  set_source_files_properties(${A_SOURCES} PROPERTIES OBJECT_DEPENDS "${included}")
  target_link_options(${name} PRIVATE -nostdlib -Wl,-e,0)
  set_target_properties(${name} PROPERTIES PREFIX "" LINKER_LANGUAGE C)
  klv_testbed_output(${name} "${A_DIR}" "${A_OUTPUT}")
endfunction()

# klv_widl(out_var IDL file CLIENT|SERVER) : generates the header and the interpreted client or
# server stub of an RPC interface with widl into the current build folder; out_var receives
# the stub source to add to a target, whose build folder must be on its include path.
find_program(KLV_WIDL NAMES x86_64-w64-mingw32-widl widl REQUIRED)
function(klv_widl out_var)
  cmake_parse_arguments(A "CLIENT;SERVER" "IDL" "" ${ARGN})
  get_filename_component(base ${A_IDL} NAME_WE)
  if(A_CLIENT)
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${base}_c.c)
    set(kind -c)
  else()
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${base}_s.c)
    set(kind -s)
  endif()
  set(header ${CMAKE_CURRENT_BINARY_DIR}/${base}.h)
  add_custom_command(OUTPUT ${stub} ${header}
    COMMAND ${KLV_WIDL} -Oif --win64 ${kind} -h ${A_IDL}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} DEPENDS ${A_IDL} VERBATIM)
  # Generated code: its warnings are not ours to fix. The precompiled headers are C++ ones.
  set_source_files_properties(${stub} PROPERTIES COMPILE_OPTIONS -w SKIP_PRECOMPILE_HEADERS ON)
  set(${out_var} ${stub} ${header} PARENT_SCOPE)
endfunction()
