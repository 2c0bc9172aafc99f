# Shared build helpers: warnings, sanitizers, and one static library / test binary per
# subsystem folder, with sources picked up by glob so new files need no list edits.

add_library(kavelin_options INTERFACE)
target_compile_options(kavelin_options INTERFACE -Wall -Wextra)
if(KAVELIN_WERROR)
  target_compile_options(kavelin_options INTERFACE -Werror)
endif()
target_include_directories(kavelin_options INTERFACE ${PROJECT_SOURCE_DIR}/src)

if(KAVELIN_SANITIZE)
  string(REPLACE "," ";" _sanitizers "${KAVELIN_SANITIZE}")
  foreach(_s IN LISTS _sanitizers)
    add_compile_options(-fsanitize=${_s})
    add_link_options(-fsanitize=${_s})
  endforeach()
  add_compile_options(-fno-omit-frame-pointer)
  if("undefined" IN_LIST _sanitizers)
    add_compile_options(-fno-sanitize-recover=undefined)
  endif()
endif()

# kavelin_add_library(<name> [DEPS <targets...>] [EXCLUDE <subfolders...>])
# Builds every .cpp in the calling folder into the static library kavelin_<name>,
# aliased Kavelin::<name>. Subfolders named in EXCLUDE hold libraries of their own.
function(kavelin_add_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(_sub IN LISTS ARG_EXCLUDE)
    list(FILTER _srcs EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${_sub}/")
  endforeach()
  add_library(kavelin_${name} STATIC ${_srcs})
  add_library(Kavelin::${name} ALIAS kavelin_${name})
  target_link_libraries(kavelin_${name} PUBLIC kavelin_options ${ARG_DEPS})
endfunction()

# kavelin_add_tests(<name> [LIBS <targets...>] [SOURCES <extra files...>])
# Builds every *_test.cpp in the calling folder into the test program test_<name> and
# registers each test case with CTest.
function(kavelin_add_tests name)
  cmake_parse_arguments(ARG "" "" "LIBS;SOURCES" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  add_executable(test_${name} ${_srcs} ${ARG_SOURCES})
  target_link_libraries(test_${name} PRIVATE ${ARG_LIBS} kavelin_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

# kavelin_add_bench(<name> <source> [LIBS <targets...>])
# A Google Benchmark program, also smoke-run by CTest (label "bench") so it cannot rot.
function(kavelin_add_bench name source)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  add_executable(bench_${name} ${source})
  target_link_libraries(bench_${name} PRIVATE ${ARG_LIBS} kavelin_options benchmark::benchmark benchmark::benchmark_main)
  add_test(NAME bench.${name} COMMAND bench_${name} --benchmark_min_time=0.001)
  set_tests_properties(bench.${name} PROPERTIES LABELS bench TIMEOUT 300)
endfunction()

# kavelin_bundle_layout(<target> <bundle folder> <name>)
# After each build, copies the module <target> to <bundle folder>/Contents/Linux/<name>.so,
# creates Contents/Resources and writes the manifest Contents/Info.json (name and project
# version), which tells the update checker the installed version without loading code.
function(kavelin_bundle_layout target bundle name)
  set(_manifest ${CMAKE_CURRENT_BINARY_DIR}/${name}.Info.json)
  file(WRITE ${_manifest} "{\n  \"CFBundleName\": \"${name}\",\n  \"CFBundleVersion\": \"${PROJECT_VERSION}\"\n}\n")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${bundle}/Contents/Linux ${bundle}/Contents/Resources
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${target}> ${bundle}/Contents/Linux/${name}.so
    COMMAND ${CMAKE_COMMAND} -E copy ${_manifest} ${bundle}/Contents/Info.json
    VERBATIM)
endfunction()

# kavelin_use_jack_server(<target>)
# For a test or benchmark that starts a JACK server of its own (tests/support/JackServer.h):
# links libjack and defines KAVELIN_JACKD as the jackd found, if any.
function(kavelin_use_jack_server target)
  find_program(KAVELIN_JACKD jackd)
  if(KAVELIN_JACKD)
    target_compile_definitions(${target} PRIVATE KAVELIN_JACKD="${KAVELIN_JACKD}")
  endif()
  pkg_check_modules(JACK REQUIRED IMPORTED_TARGET jack)
  target_link_libraries(${target} PRIVATE PkgConfig::JACK)
endfunction()
