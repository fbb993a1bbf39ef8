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
# rebuilt. PARTS also splits the event systems; each part adds its own systems to the list.
find_package(Python3 3.11 COMPONENTS Interpreter REQUIRED)
set(ENTITYGEN_PYTHON "${Python3_EXECUTABLE}" CACHE INTERNAL "Python that runs entitygen")
# The generator's own files: every generated file depends on them.
set(ENTITYGEN_SOURCES
    "${CMAKE_CURRENT_LIST_DIR}/entitygen.py" "${CMAKE_CURRENT_LIST_DIR}/catalogue.py"
    "${CMAKE_CURRENT_LIST_DIR}/emit.py" "${CMAKE_CURRENT_LIST_DIR}/registry.py"
    CACHE INTERNAL "entitygen's sources")

# A custom command of a library waits for every library it links, since a command may run
# what they build. The generator needs none of them: a target of its own for the outputs lets
# it run at the start of a build (a command shared by targets waits only for what all of them
# wait for), so the units that include the generated headers need not wait for the libraries
# below to compile.
function(_entitygen_early target name)
  add_custom_target(${target}_entitygen_${name} DEPENDS ${ARGN})
endfunction()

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
  set(gen_sources ${ENTITYGEN_SOURCES})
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
  _entitygen_early(${G_TARGET} ${G_CONTEXT} ${stamp} ${headers} ${sources})
  target_sources(${G_TARGET} PRIVATE ${headers} ${sources})
  # No options of their own: the sanitizer build compiles unoptimised, where GCC tracks no
  # variable locations, so these sources join the target's unity batches like any other.
  target_include_directories(${G_TARGET} PUBLIC "${root}")
endfunction()

# entitygen_registry(TARGET <library> INCLUDE_PREFIX <path> [INCLUDES <header>...]
#                    CATALOGUES <Context>=<file.toml>...)
#
# Generates the registry's entity-index names (EntityIndexNames.h), table and lookups
# (EntityIndices.h/.cpp) from the catalogues of all contexts, after checking that every
# shared class is declared alike in each context. Indices are ordered by name, then by the
# order of the contexts given.
function(entitygen_registry)
  cmake_parse_arguments(G "" "TARGET;INCLUDE_PREFIX" "INCLUDES;CATALOGUES" ${ARGN})
  if(NOT G_TARGET OR NOT G_INCLUDE_PREFIX OR NOT G_CATALOGUES)
    message(FATAL_ERROR "entitygen_registry: TARGET, INCLUDE_PREFIX and CATALOGUES are required")
  endif()
  set(gen_dir "${CMAKE_CURRENT_FUNCTION_LIST_DIR}")
  set(gen_sources ${ENTITYGEN_SOURCES})
  set(root "${PROJECT_BINARY_DIR}/generated")
  set(out_dir "${root}/${G_INCLUDE_PREFIX}")
  set(stamp "${out_dir}/EntityIndices.stamp")
  set(args "")
  set(files "")
  foreach(item IN LISTS G_CATALOGUES)
    string(FIND "${item}" "=" eq)
    if(eq LESS 1)
      message(FATAL_ERROR "entitygen_registry: '${item}' is not <Context>=<file.toml>")
    endif()
    string(SUBSTRING "${item}" 0 ${eq} ctx)
    math(EXPR rest "${eq} + 1")
    string(SUBSTRING "${item}" ${rest} -1 cat)
    get_filename_component(abs "${cat}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND args "${ctx}=${abs}")
    list(APPEND files "${abs}")
  endforeach()
  set(includes "")
  foreach(inc IN LISTS G_INCLUDES)
    list(APPEND includes --include "${inc}")
  endforeach()
  set(outputs "${out_dir}/EntityIndexNames.h" "${out_dir}/EntityIndices.h" "${out_dir}/EntityIndices.cpp")
  add_custom_command(
    OUTPUT ${stamp} ${outputs}
    COMMAND "${ENTITYGEN_PYTHON}" "${gen_dir}/entitygen.py" --registry --out "${out_dir}"
            --include-prefix "${G_INCLUDE_PREFIX}" ${includes} --stamp "${stamp}" ${args}
    DEPENDS ${gen_sources} ${files}
    COMMENT "entitygen: entity-index registry"
    VERBATIM)
  _entitygen_early(${G_TARGET} registry ${stamp} ${outputs})
  target_sources(${G_TARGET} PRIVATE ${outputs})
  target_include_directories(${G_TARGET} PUBLIC "${root}")
endfunction()
