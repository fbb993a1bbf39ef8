# twinspot_unity_batches()
# Call once every target is defined. Cuts each batched target's sources into unity batches
# by size instead of by count alone: in the order the target lists them, a batch closes
# before the source that would take its summed size over a bound, or when it holds the
# target's UNITY_BUILD_BATCH_SIZE sources. A batch's compile time is a fixed part (the
# headers and the shared inline code every unit pays once) and a part that grows with its
# sources, so the bound holds the long steps down and small sources still share a batch.
# The bound follows every edit by itself: no table of measured costs to keep up.
#
# Bytes are a rough measure: a source that reaches a heavy header (an SDK's sandbox, the
# JSON library) costs more for its size, and a target of such sources sets a smaller
# UNITY_BUILD_BATCH_SIZE. Generated sources do not exist when the build is configured: they
# count by number only (their target's UNITY_BUILD_BATCH_SIZE sets how many share a batch).
#
# The bounds are cache variables (bytes): TWINSPOT_UNITY_BYTES for libraries and programs,
# TWINSPOT_UNITY_TEST_BYTES for test programs. A target whose sources are heavy for their
# size sets the target property TWINSPOT_UNITY_BYTES, a smaller bound of its own. bench/README.md ("Build") has the figures.
set(TWINSPOT_UNITY_BYTES 40000 CACHE STRING "Unity batches of libraries and programs: bytes of source at most")
set(TWINSPOT_UNITY_TEST_BYTES 40000 CACHE STRING "Unity batches of test programs: bytes of source at most")

# The C++ sources of `target` a unity batch may take, each with its size (0 when generated).
function(_twinspot_unity_sources target out_sources out_sizes)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(kept "")
  set(sizes "")
  foreach(src IN LISTS sources)
    if(NOT src MATCHES "\\.(cpp|cc|cxx)$" OR src MATCHES "^\\$<")
      continue()
    endif()
    # A relative name would be read against this folder, not the target's.
    if(NOT IS_ABSOLUTE "${src}")
      set(src "${source_dir}/${src}")
    endif()
    set(skip FALSE)
    foreach(prop SKIP_UNITY_BUILD_INCLUSION COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FLAGS
                 INCLUDE_DIRECTORIES)
      get_source_file_property(value "${src}" TARGET_DIRECTORY ${target} ${prop})
      if(value AND NOT value STREQUAL "NOTFOUND")
        set(skip TRUE)
      endif()
    endforeach()
    if(skip)
      continue()
    endif()
    get_source_file_property(generated "${src}" TARGET_DIRECTORY ${target} GENERATED)
    if(generated OR NOT EXISTS "${src}")
      set(size 0)
    else()
      file(SIZE "${src}" size)
    endif()
    list(APPEND kept "${src}")
    list(APPEND sizes ${size})
  endforeach()
  set(${out_sources} "${kept}" PARENT_SCOPE)
  set(${out_sizes} "${sizes}" PARENT_SCOPE)
endfunction()

function(twinspot_unity_batches)
  if(NOT TWINSPOT_UNITY)
    return()
  endif()
  twinspot_targets_under("${PROJECT_SOURCE_DIR}" targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|SHARED_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(unity ${target} UNITY_BUILD)
    get_target_property(mode ${target} UNITY_BUILD_MODE)
    if(NOT unity OR mode STREQUAL "GROUP")
      continue()
    endif()
    get_target_property(count_bound ${target} UNITY_BUILD_BATCH_SIZE)
    if(NOT count_bound)
      set(count_bound 8)
    endif()
    get_target_property(source_dir ${target} SOURCE_DIR)
    file(RELATIVE_PATH dir "${PROJECT_SOURCE_DIR}" "${source_dir}")
    get_target_property(byte_bound ${target} TWINSPOT_UNITY_BYTES)
    if(NOT byte_bound)
      if(dir MATCHES "^tests(/|$)")
        set(byte_bound ${TWINSPOT_UNITY_TEST_BYTES})
      else()
        set(byte_bound ${TWINSPOT_UNITY_BYTES})
      endif()
    endif()
    _twinspot_unity_sources(${target} sources sizes)
    set(batch 0)
    set(in_batch 0)
    set(batch_bytes 0)
    foreach(src size IN ZIP_LISTS sources sizes)
      math(EXPR with "${batch_bytes} + ${size}")
      if(in_batch GREATER 0 AND (in_batch GREATER_EQUAL count_bound OR with GREATER byte_bound))
        math(EXPR batch "${batch} + 1")
        set(in_batch 0)
        set(with ${size})
      endif()
      set(batch_bytes ${with})
      math(EXPR in_batch "${in_batch} + 1")
      set_source_files_properties("${src}" TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP "${batch}")
    endforeach()
    set_property(TARGET ${target} PROPERTY UNITY_BUILD_MODE GROUP)
  endforeach()
endfunction()
