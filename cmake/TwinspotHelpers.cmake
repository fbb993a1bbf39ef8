# twinspot_program(target)
# What every program of the build links: in sanitizer builds, the runtime's defaults.
function(twinspot_program target)
  if(TWINSPOT_SANITIZE)
    target_link_libraries(${target} PRIVATE twinspot_sanitizer_defaults)
  endif()
endfunction()

# twinspot_test(NAME name [BATCH n] SOURCES ... LIBS ...)
# One GoogleTest program; each test case becomes a CTest test. BATCH sets how many of its
# sources a unity batch takes (the build's default otherwise), for programs whose sources are
# each heavy enough that one batch of them would be a long step.
function(twinspot_test)
  cmake_parse_arguments(T "" "NAME;BATCH" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  if(T_BATCH)
    set_property(TARGET ${T_NAME} PROPERTY UNITY_BUILD_BATCH_SIZE ${T_BATCH})
  endif()
  twinspot_program(${T_NAME})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock test_main)
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  # Every test case runs as a process of its own: linked as a fixed-address executable, the
  # loader has no relocations to apply to the program at each start (millions in the large
  # sanitized programs, a third of an empty run's time). Its objects are position-independent
  # like the rest, so they share the precompiled headers.
  target_link_options(${T_NAME} PRIVATE -no-pie)
  gtest_discover_tests(${T_NAME}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    DISCOVERY_TIMEOUT 120
    # Parameterised cases keep their generated names; CMake would otherwise append the
    # parameter's bytes (addresses among them) to every case that names itself.
    NO_PRETTY_VALUES
    # One variable only: PROPERTIES takes name and value pairs, so a list of several would
    # set the first and make property names of the rest. The sanitizers' options are built
    # into the programs (cmake/sanitizer_defaults.cpp).
    PROPERTIES ENVIRONMENT "TWINSPOT_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# twinspot_test_again(name PREFIX p ENVIRONMENT VAR=value)
# The cases of the test program `name` once more as CTest tests named p<case>, run with the
# variable VAR set (a second mode of the code under test, read at its start). One variable
# only, in place of TWINSPOT_SOURCE_DIR (see twinspot_test): for programs that read no files
# of the source tree.
function(twinspot_test_again name)
  cmake_parse_arguments(A "" "PREFIX;ENVIRONMENT" "" ${ARGN})
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    DISCOVERY_TIMEOUT 120
    NO_PRETTY_VALUES
    TEST_PREFIX "${A_PREFIX}"
    PROPERTIES ENVIRONMENT "${A_ENVIRONMENT}")
endfunction()

# twinspot_bench(NAME name SOURCES ... LIBS ...)
function(twinspot_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${B_NAME} ${B_SOURCES})
  twinspot_program(${B_NAME})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# twinspot_targets_under(dir out): every target defined in `dir` and the folders below it.
function(twinspot_targets_under dir out)
  get_property(found DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    twinspot_targets_under("${sub}" more)
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()
