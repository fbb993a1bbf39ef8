# entitygen_context(CONTEXT <Name> CATALOGUES <file.toml>... TARGET <library>
#                   [INCLUDE_PREFIX <path>] [PARTS <n>])
#
# Generates the accessor layer of one entity context from its catalogues into the build tree
# and adds the sources to <library>. The files land in
# ${PROJECT_BINARY_DIR}/generated/<INCLUDE_PREFIX>/ (default entity/<name in lower case>/generated),
# so code includes them as "<INCLUDE_PREFIX>/<Name>Entity.h" and so on; the include root is
# added to <library> as PUBLIC. PARTS (default 2) splits the entity accessors into that many
# translation units. The generator reruns whenever a catalogue or the generator changes;
# files whose text did not change keep their time stamps, so only what a change touches is
# rebuilt. PARTS also splits the event systems.
find_package(Python3 3.11 COMPONENTS Interpreter REQUIRED)
set(ENTITYGEN_PYTHON "${Python3_EXECUTABLE}" CACHE INTERNAL "Python that runs entitygen")

function(entitygen_context)
  cmake_parse_arguments(G "" "CONTEXT;TARGET;INCLUDE_PREFIX;PARTS" "CATALOGUES" ${ARGN})
  if(NOT G_CONTEXT OR NOT G_TARGET OR NOT G_CATALOGUES)
    message(FATAL_ERROR "entitygen_context: CONTEXT, CATALOGUES and TARGET are required")
  endif()
  if(NOT G_INCLUDE_PREFIX)
    string(TOLOWER "${G_CONTEXT}" lower)
    set(G_INCLUDE_PREFIX "entity/${lower}/generated")
  endif()
  if(NOT G_PARTS)
    set(G_PARTS 2)
  endif()

  set(gen_dir "${CMAKE_CURRENT_FUNCTION_LIST_DIR}")
  set(gen_sources "${gen_dir}/entitygen.py" "${gen_dir}/catalogue.py" "${gen_dir}/emit.py")
  set(root "${PROJECT_BINARY_DIR}/generated")
  set(out_dir "${root}/${G_INCLUDE_PREFIX}")
  set(stamp "${out_dir}/${G_CONTEXT}.stamp")

  set(catalogues "")
  foreach(cat IN LISTS G_CATALOGUES)
    get_filename_component(abs "${cat}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND catalogues "${abs}")
  endforeach()

  set(headers "")
  foreach(part Components Listeners ComponentsLookup Matcher Entity Context EventSystems
               CleanupSystems Fields)
    list(APPEND headers "${out_dir}/${G_CONTEXT}${part}.h")
  endforeach()
  list(APPEND headers "${out_dir}/${G_CONTEXT}.h")
  set(sources "")
  foreach(part ComponentsLookup Matcher Context CleanupSystems)
    list(APPEND sources "${out_dir}/${G_CONTEXT}${part}.cpp")
  endforeach()
  foreach(i RANGE 1 ${G_PARTS})
    list(APPEND sources "${out_dir}/${G_CONTEXT}Entity${i}.cpp"
                        "${out_dir}/${G_CONTEXT}EventSystems${i}.cpp")
  endforeach()

  add_custom_command(
    OUTPUT ${stamp} ${headers} ${sources}
    COMMAND "${ENTITYGEN_PYTHON}" "${gen_dir}/entitygen.py"
            --context ${G_CONTEXT} --out "${out_dir}" --include-prefix "${G_INCLUDE_PREFIX}"
            --parts ${G_PARTS} --stamp "${stamp}" ${catalogues}
    DEPENDS ${gen_sources} ${catalogues}
    COMMENT "entitygen: ${G_CONTEXT} context"
    VERBATIM)
  target_sources(${G_TARGET} PRIVATE ${headers} ${sources})
  # Variable-location tracking dominates the sanitized debug build of these long, flat files;
  # without it they build in about half the time and keep line tables and stacks.
  set_source_files_properties(${sources} TARGET_DIRECTORY ${G_TARGET} PROPERTIES
    COMPILE_OPTIONS "$<$<CONFIG:Debug>:-fno-var-tracking-assignments>")
  target_include_directories(${G_TARGET} PUBLIC "${root}")
endfunction()
