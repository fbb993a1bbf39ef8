# The sanitizer test build's compiler (CMakePresets.json, preset "test"): clang where it is
# installed with its sanitizer runtimes, since it compiles the sanitized test units in about
# half GCC's time (bench/README.md, "Build"); otherwise the default compiler. A compiler named
# on the command line (-DCMAKE_CXX_COMPILER=g++) or in CXX wins. The optimised build stays on
# the default compiler: its benchmarks and recorded plays are measured there.
if(NOT CMAKE_CXX_COMPILER AND NOT DEFINED ENV{CXX})
  if(NOT DEFINED TWINSPOT_CLANG_CXX)
    find_program(_twinspot_clangxx NAMES clang++-14 clang++)
    set(_twinspot_use "")
    if(_twinspot_clangxx)
      # The sanitizer runtimes come in a package of their own: link a program with them.
      set(_twinspot_probe "${CMAKE_BINARY_DIR}/CMakeFiles/twinspot_clang_probe")
      file(MAKE_DIRECTORY "${_twinspot_probe}")
      file(WRITE "${_twinspot_probe}/probe.cpp" "int main() { return 0; }\n")
      execute_process(
        COMMAND "${_twinspot_clangxx}" -fsanitize=address,undefined probe.cpp -o probe
        WORKING_DIRECTORY "${_twinspot_probe}"
        RESULT_VARIABLE _twinspot_probe_result OUTPUT_QUIET ERROR_QUIET)
      if(_twinspot_probe_result EQUAL 0)
        set(_twinspot_use "${_twinspot_clangxx}")
      else()
        message(STATUS "clang++ found but cannot link a sanitized program: using the default compiler")
      endif()
    else()
      message(STATUS "clang++ not found: using the default compiler")
    endif()
    set(TWINSPOT_CLANG_CXX "${_twinspot_use}" CACHE INTERNAL "clang++ for the sanitizer build, if usable")
  endif()
  if(TWINSPOT_CLANG_CXX)
    set(CMAKE_CXX_COMPILER "${TWINSPOT_CLANG_CXX}")
    string(REGEX REPLACE "\\+\\+(-[0-9]+)?$" "\\1" _twinspot_clang_c "${TWINSPOT_CLANG_CXX}")
    if(NOT CMAKE_C_COMPILER AND NOT DEFINED ENV{CC} AND EXISTS "${_twinspot_clang_c}")
      set(CMAKE_C_COMPILER "${_twinspot_clang_c}")
    endif()
  endif()
endif()
