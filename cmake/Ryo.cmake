# Project helpers: one library per subsystem (static, or shared with
# RYO_SHARED_LIBS), tests with labels, fuzz targets whose seed corpus runs as
# a regression test.

# The kind of library ryo_library makes, and of the tools' libraries that the
# test programs link (tools/datagen, tools/testserver).
if(RYO_SHARED_LIBS)
  set(RYO_LIBRARY_TYPE SHARED)
else()
  set(RYO_LIBRARY_TYPE STATIC)
endif()

# ryo_library_kind(<target>)
# A shared library of ours compiles with the same commands as a static one
# (no <target>_EXPORTS macro), so that the compiler cache serves both. They
# all go to <build>/lib, the one folder of the programs' build-tree run path.
# Most of a library under the sanitizers is the undefined-behaviour checks'
# records, each with addresses to relocate when it loads: GNU ld packs those
# relocations (RYO_SHARED_LINK_OPTIONS), which lld 14 cannot do in a form the
# C library loads; without it a library is a third larger and each program
# start reads some hundred megabytes of relocations.
function(ryo_library_kind name)
  if(RYO_SHARED_LIBS)
    set_target_properties(${name} PROPERTIES DEFINE_SYMBOL "" LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)
    target_link_options(${name} PRIVATE ${RYO_SHARED_LINK_OPTIONS})
  endif()
endfunction()

# ryo_library(<target> SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
# Headers are included relative to the tree root of their family:
# "win32/windef.h" for platform code, "net/tern/tern.h" for game code.
# Each library exposes only its own folder: its include root (in the build
# tree) holds just that folder under its path, so a library sees the headers
# of the libraries it declares in DEPS (and of theirs) and no others. The
# allowed edges between the libraries are checked by tools/dev/check_layers.py.
function(ryo_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} ${RYO_LIBRARY_TYPE} ${A_SOURCES})
  ryo_library_kind(${name})
  ryo_unity_batches(${name} LIBRARY ${A_SOURCES})
  ryo_expose_folder(${name} ${CMAKE_CURRENT_SOURCE_DIR})
  ryo_layer_library(${name} ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
endfunction()

# ryo_layer_library(<target> <folder>)
# Names a library of ours for the layer check, which finds its folder in the
# layer table and checks what it links.
function(ryo_layer_library name folder)
  set_property(GLOBAL APPEND PROPERTY RYO_LAYER_LIBRARIES ${name})
  set_property(TARGET ${name} PROPERTY RYO_LAYER_FOLDER ${folder})
endfunction()

# ryo_write_layer_libraries(<file>)
# Writes one line per library named above: "<target> <folder> <linked...>",
# the input of tools/dev/check_layers.py --libraries. Called once all
# libraries exist.
function(ryo_write_layer_libraries file)
  get_property(_libs GLOBAL PROPERTY RYO_LAYER_LIBRARIES)
  set(_content "")
  foreach(_lib ${_libs})
    get_property(_folder TARGET ${_lib} PROPERTY RYO_LAYER_FOLDER)
    string(APPEND _content "${_lib} ${_folder} $<JOIN:$<TARGET_PROPERTY:${_lib},LINK_LIBRARIES>, >\n")
  endforeach()
  file(GENERATE OUTPUT ${file} CONTENT "${_content}")
endfunction()

# ryo_expose_folder(<target> <folder>)
# Gives <target> the include root <build>/include/<target>, in which the
# folder (of platform/ or src/) appears under its path, e.g.
# include/ryo_tern/net/tern -> src/net/tern.
function(ryo_expose_folder name folder)
  file(RELATIVE_PATH _rel ${PROJECT_SOURCE_DIR} ${folder})
  string(REGEX REPLACE "^(platform|src)/" "" _path ${_rel})
  set(_root ${PROJECT_BINARY_DIR}/include/${name})
  get_filename_component(_parent ${_root}/${_path} DIRECTORY)
  file(MAKE_DIRECTORY ${_parent})
  file(CREATE_LINK ${folder} ${_root}/${_path} SYMBOLIC)
  target_include_directories(${name} PUBLIC ${_root})
endfunction()

# A ctest test runs whole test suites of a program in one process until it
# has this many tests (cmake/RyoTestSuites.cmake).
set(RYO_TEST_GROUP 16 CACHE STRING "Tests a ctest test runs at least (1: a ctest test per test suite)")

# ryo_test(<target> LABEL <label> SOURCES ... [DEPS ...] [PCH <header>...])
# The target's files compile in unity batches (see ryo_unity_batches) with
# precompiled headers (see ryo_test_pch).
function(ryo_test name)
  cmake_parse_arguments(A "" "LABEL" "SOURCES;DEPS;PCH" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} ryo_test_support GTest::gmock)
  target_compile_options(${name} PRIVATE ${RYO_TEST_SANITIZE_OPTIONS})
  ryo_unity_batches(${name} ${A_SOURCES})
  ryo_test_pch(${name} ${A_PCH})
  # Once built, the program's tests are listed and ctest gets one test per
  # group of test suites (cmake/RyoTestSuites.cmake); tests named in the target's
  # RYO_SERIAL_TESTS property keep a test each and run alone; the tests of
  # the suites named in its RYO_LONG_SUITES property keep a test each and
  # start before the others, beside them. The tests share
  # one generated data tree per program (see tools/datagen): the first test
  # of a program makes it, the others copy it. They also share Mesa's shader
  # cache in the build folder: the software rasteriser compiles each shader
  # variant with LLVM, which costs a drawing test much of its time when every
  # process compiles them again.
  set(_ctest_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake)
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND}
      -D TEST_EXECUTABLE=$<TARGET_FILE:${name}>
      -D CTEST_FILE=${_ctest_file}
      -D WORKING_DIRECTORY=${CMAKE_CURRENT_BINARY_DIR}
      -D LABELS=${A_LABEL}
      -D "ENVIRONMENT=RYO_DATAGEN_CACHE=${CMAKE_BINARY_DIR}/datagen-trees|MESA_SHADER_CACHE_DISABLE=false|MESA_SHADER_CACHE_DIR=${CMAKE_BINARY_DIR}/mesa-shader-cache"
      -D "SERIAL=$<JOIN:$<TARGET_PROPERTY:${name},RYO_SERIAL_TESTS>,|>"
      -D "LONG=$<JOIN:$<TARGET_PROPERTY:${name},RYO_LONG_SUITES>,|>"
      -D SUITE_TIMEOUT=1800
      -D GROUP_TESTS=${RYO_TEST_GROUP}
      -P ${PROJECT_SOURCE_DIR}/cmake/RyoTestSuites.cmake
    BYPRODUCTS ${_ctest_file}
    VERBATIM)
  # A change of the listing script relinks the program, which lists again.
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/RyoTestSuites.cmake)
  # Until the program is built, ctest shows it as one test that fails.
  set(_include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake)
  file(WRITE ${_include_file}
    "if(EXISTS \"${_ctest_file}\")\n"
    "  include(\"${_ctest_file}\")\n"
    "else()\n"
    "  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_include_file})
endfunction()

# The header every test program precompiles. GoogleMock (one test file uses
# it) and a set of standard headers made the precompiled header 121 MB instead
# of 88 MB, slower to load than what a file saved by not parsing them.
set(RYO_TEST_PCH_HEADERS <gtest/gtest.h>)

# ryo_test_pch(<target> [<header>...])
# With RYO_PCH, <target>'s files compile with precompiled headers: most of a
# test file's parse is headers it shares with the others. A target that names
# no headers of its own reuses the one precompiled header of the test
# programs (ryo_test_pch_host, tests/CMakeLists.txt: made once, 88 MB under
# the sanitizers); one that names some (e.g. the application's
# whole header tree) gets its own, made of those and the shared set. GCC
# takes a precompiled header only if it was made with the same code
# generation options (-Winvalid-pch, an error under -Werror, says when not).
# The precompiled header comes first in every file, so a test file must not
# depend on a macro it defines before its includes for any header of the set.
function(ryo_test_pch name)
  if(NOT RYO_PCH)
    return()
  endif()
  if(ARGN)
    target_precompile_headers(${name} PRIVATE ${RYO_TEST_PCH_HEADERS} ${ARGN})
  else()
    target_precompile_headers(${name} REUSE_FROM ryo_test_pch_host)
  endif()
  if(CCACHE_PROGRAM)
    # The compiler cache hashes the precompiled header instead of the text it
    # stands for (it runs the preprocessor only when it misses).
    set_property(TARGET ${name} PROPERTY CXX_COMPILER_LAUNCHER ${RYO_PCH_LAUNCHER})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${name} PRIVATE -fpch-preprocess)
    endif()
  endif()
endfunction()

# ryo_unity_batches(<target> [LIBRARY] <sources...>)
# Compiles <target>'s files in unity batches of up to RYO_UNITY_BATCH files
# that do not clash (tools/dev/unity_groups.py): a file spends most of its
# compile time parsing the headers of what it uses, and a batch parses them
# once. A file that defines a macro or shares a file-scope name with the
# others of its batch compiles alone; a library's file also compiles apart
# from every file that mentions a name it defines at file scope. The batches
# are chosen when CMake runs: after giving a file a name another file of its
# folder has, run cmake again (or configure with -DRYO_UNITY_BATCH=1, no
# batches).
set(RYO_UNITY_BATCH 8 CACHE STRING "Files per unity batch (1: no batches)")
function(ryo_unity_batches name)
  if(RYO_UNITY_BATCH LESS 2)
    return()
  endif()
  set(_mode "")
  set(_files ${ARGN})
  if(_files AND "${ARGV1}" STREQUAL "LIBRARY")
    set(_mode --library)
    list(REMOVE_AT _files 0)
  endif()
  execute_process(
    COMMAND ${RYO_PYTHON} ${PROJECT_SOURCE_DIR}/tools/dev/unity_groups.py ${_mode} ${RYO_UNITY_BATCH} ${_files}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    OUTPUT_VARIABLE _batches
    RESULT_VARIABLE _result)
  if(NOT _result EQUAL 0)
    message(FATAL_ERROR "tools/dev/unity_groups.py failed for ${name}")
  endif()
  string(REGEX MATCHALL "[^\n]+" _lines "${_batches}")
  if(NOT _lines)
    return()
  endif()
  foreach(_line ${_lines})
    string(REGEX MATCH "^([0-9]+) (.*)$" _ "${_line}")
    set_property(SOURCE ${CMAKE_MATCH_2} PROPERTY UNITY_GROUP ${name}_${CMAKE_MATCH_1})
  endforeach()
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # In a batch every file is an included file, so GCC warns of each type
  # that lives in an anonymous namespace; in a file of its own that is the
  # usual way to keep a fixture or helper private.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# ryo_fuzz(<name> LABEL <label> SOURCES ... DEPS ... CORPUS <dir>)
# The sources define LLVMFuzzerTestOneInput. Its seed corpus runs as the test
# fuzz_corpus.<name> in the one corpus runner of the suite (see
# ryo_fuzz_corpus_runner); with RYO_FUZZ also builds <name> as a real
# libFuzzer binary. build/<preset>/fuzz_targets.txt lists every target with
# its folder and corpus (tools/dev/fuzz.sh reads it).
function(ryo_fuzz name)
  cmake_parse_arguments(A "" "LABEL;CORPUS" "SOURCES;DEPS" ${ARGN})
  # Each target's entry point gets a name of its own, so that every target
  # links into one runner: a program per target repeated the libraries it
  # tests each time, which cost link time and gigabytes of disk.
  add_library(${name}_corpus_obj OBJECT ${A_SOURCES})
  target_compile_definitions(${name}_corpus_obj PRIVATE LLVMFuzzerTestOneInput=ryo_corpus_${name})
  target_link_libraries(${name}_corpus_obj PRIVATE ${A_DEPS})
  # The harnesses may use the header-only helpers of tests/support.
  target_include_directories(${name}_corpus_obj PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  set_property(GLOBAL APPEND PROPERTY RYO_FUZZ_CORPUS_TARGETS ${name})
  set_property(GLOBAL APPEND PROPERTY RYO_FUZZ_CORPUS_DEPS ${A_DEPS})
  set_property(GLOBAL APPEND_STRING PROPERTY RYO_FUZZ_TABLE
    "${name}\t${CMAKE_CURRENT_BINARY_DIR}\t${A_CORPUS}\n")
  add_test(NAME fuzz_corpus.${name} COMMAND ryo_fuzz_corpora ${name} ${A_CORPUS})
  set_tests_properties(fuzz_corpus.${name} PROPERTIES LABELS "${A_LABEL};fuzz")
  if(RYO_FUZZ)
    add_executable(${name} ${A_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE ${A_DEPS})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  endif()
endfunction()

# ryo_fuzz_corpus_runner()
# Called once every ryo_fuzz target is declared: builds ryo_fuzz_corpora, which
# runs the named target over every file of a corpus folder
# ("ryo_fuzz_corpora <name> <folder>"), and writes fuzz_targets.txt.
function(ryo_fuzz_corpus_runner)
  get_property(_names GLOBAL PROPERTY RYO_FUZZ_CORPUS_TARGETS)
  get_property(_deps GLOBAL PROPERTY RYO_FUZZ_CORPUS_DEPS)
  get_property(_table GLOBAL PROPERTY RYO_FUZZ_TABLE)
  file(WRITE ${PROJECT_BINARY_DIR}/fuzz_targets.txt "${_table}")
  set(_decl "")
  set(_rows "")
  set(_objs "")
  foreach(_n ${_names})
    string(APPEND _decl "extern \"C\" int ryo_corpus_${_n}(const std::uint8_t*, std::size_t);\n")
    string(APPEND _rows "    {\"${_n}\", &ryo_corpus_${_n}},\n")
    list(APPEND _objs ${_n}_corpus_obj)
  endforeach()
  set(_src ${PROJECT_BINARY_DIR}/fuzz_corpus_table.cpp)
  file(CONFIGURE OUTPUT ${_src} CONTENT
"// Written by CMake: every fuzz target of the suite by name.
#include \"fuzz_corpus_table.h\"

${_decl}
const FuzzCorpusTarget kFuzzCorpusTargets[] = {
${_rows}};
const std::size_t kFuzzCorpusTargetCount = sizeof(kFuzzCorpusTargets) / sizeof(kFuzzCorpusTargets[0]);
")
  list(REMOVE_DUPLICATES _deps)
  add_executable(ryo_fuzz_corpora ${PROJECT_SOURCE_DIR}/tests/support/fuzz_corpus_main.cpp ${_src})
  target_include_directories(ryo_fuzz_corpora PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  target_link_libraries(ryo_fuzz_corpora PRIVATE ${_objs} ${_deps})
endfunction()

# ryo_subsystem(<target> [DEPS ...] [PRIVATE_DEPS ...])
# A library made of every .cpp in the calling folder (several developers add
# files to one subsystem, so the list is not kept by hand).
function(ryo_subsystem name)
  cmake_parse_arguments(A "" "" "DEPS;PRIVATE_DEPS;EXTRA_SOURCES" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT _srcs AND NOT A_EXTRA_SOURCES)
    # Nothing written yet: an empty library keeps the dependents linking.
    set(_empty ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${_empty} "// no sources yet\n")
    set(_srcs ${_empty})
  endif()
  ryo_library(${name} SOURCES ${_srcs} ${A_EXTRA_SOURCES} DEPS ${A_DEPS} PRIVATE_DEPS ${A_PRIVATE_DEPS})
endfunction()

# ryo_test_folder(<target> LABEL <label> [DEPS ...] [PCH <header>...])
# One test program made of every *_test.cpp in the calling folder.
function(ryo_test_folder name)
  cmake_parse_arguments(A "" "LABEL" "DEPS;EXTRA_SOURCES;PCH" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(NOT _srcs AND NOT A_EXTRA_SOURCES)
    return()
  endif()
  ryo_test(${name} LABEL ${A_LABEL} SOURCES ${_srcs} ${A_EXTRA_SOURCES} DEPS ${A_DEPS} PCH ${A_PCH})
endfunction()

# add_subdirectory for each listed folder that has a CMakeLists.txt yet.
macro(ryo_add_present_subdirectories)
  foreach(_dir ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_dir}/CMakeLists.txt)
      add_subdirectory(${_dir})
    endif()
  endforeach()
endmacro()
