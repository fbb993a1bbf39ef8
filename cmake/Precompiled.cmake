# twinspot_precompile_headers()
# Call once every target is defined. Gives each library and test program a precompiled
# header built once and shared (PRECOMPILE_HEADERS_REUSE_FROM), chosen by the target's folder:
#   platform/, entity/, tools/ libraries       base.h (standard library, glm)
#   frame/, meta/, game/, services/, app/ libs base.h + entity.h (fmt, the entity layer)
#   tests/platform/ programs                   base.h + test.h (GoogleTest and GoogleMock)
#   the other test programs                    base.h + entity.h + test.h
#   the programs in app/ (their mains)         base.h + entity.h
# A unit uses a header only when it was built with the same code-generation options and
# macros; the build passes -Winvalid-pch, so with warnings as errors a mismatch fails the
# build instead of silently parsing everything again. Sources with options of their own set
# SKIP_PRECOMPILE_HEADERS. TWINSPOT_PCH=OFF builds without (that build also shows a unit that
# leans on the precompiled header for an include it should make itself).
#
# GCC writes a precompiled header at about four times the cost of parsing it (the whole
# entity layer: 4.4 s to parse, 18 s to write, itself the build's longest step; loading it
# takes 0.6 s). So under GCC the units above the entity layer take app_layer.h in place of
# entity.h (the app frame's five contexts, about 11 s to write): each parses the Game
# context itself. And the app's mains, three units, are compiled position-independent like
# the libraries (-fPIC; they still link as position-independent executables) to share the
# libraries' header rather than pay for one of their own.
option(TWINSPOT_PCH "Precompile the headers most units share" ON)
if(TWINSPOT_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # clang stamps a precompiled header with its build time and rejects a header whose stamp
  # differs; without the stamp ccache can cache the units that use it (its manual).
  add_compile_options("SHELL:-Xclang -fno-pch-timestamp")
endif()

function(_twinspot_pch_anchor name kind)
  set(pch "${PROJECT_SOURCE_DIR}/cmake/pch")
  if(kind MATCHES "test|program")
    add_executable(${name} "${pch}/anchor_main.cpp")
    twinspot_program(${name})
    if(kind MATCHES "test")
      target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock)
    endif()
  else()
    add_library(${name} OBJECT "${pch}/anchor.cpp")
  endif()
  target_link_libraries(${name} PRIVATE glm::glm)
  set(headers "${pch}/base.h")
  if(kind MATCHES "entity")
    target_link_libraries(${name} PRIVATE entity_game entity_app fmt::fmt)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      list(APPEND headers "${pch}/app_layer.h")
    else()
      list(APPEND headers "${pch}/entity.h")
    endif()
  endif()
  if(kind MATCHES "test")
    list(APPEND headers "${pch}/test.h")
  endif()
  target_precompile_headers(${name} PRIVATE ${headers})
endfunction()

# Whether `target` links `wanted`, directly or through the links of what it links.
function(_twinspot_pch_links target wanted out)
  set(seen "")
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue current)
    if(current IN_LIST seen OR NOT TARGET "${current}")
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(libs ${current} LINK_LIBRARIES)
    get_target_property(iface ${current} INTERFACE_LINK_LIBRARIES)
    foreach(lib IN LISTS libs iface)
      # A target without links of one kind reads "<var>-NOTFOUND"; queued, that value would
      # make the whole queue false and end the walk after the first level.
      if(lib MATCHES "-NOTFOUND$")
        continue()
      endif()
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" lib "${lib}")
      if(lib STREQUAL wanted)
        set(${out} TRUE PARENT_SCOPE)
        return()
      endif()
      list(APPEND queue "${lib}")
    endforeach()
  endwhile()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

function(twinspot_precompile_headers)
  if(NOT TWINSPOT_PCH)
    return()
  endif()
  twinspot_targets_under("${PROJECT_SOURCE_DIR}" targets)
  set(made "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(source_dir ${target} SOURCE_DIR)
    file(RELATIVE_PATH dir "${PROJECT_SOURCE_DIR}" "${source_dir}")
    get_target_property(opt_out ${target} TWINSPOT_NO_PCH)
    if(opt_out)
      continue()
    endif()
    set(kind "")
    if(type MATCHES "^(STATIC|OBJECT)_LIBRARY$")
      if(dir MATCHES "^(platform|entity|tools)(/|$)")
        set(kind base)
      elseif(dir MATCHES "^(frame|meta|game|services|app)(/|$)")
        # A library up there that does without the entity layer takes the base header.
        _twinspot_pch_links(${target} entity_game with_entity)
        if(with_entity)
          set(kind entity)
        else()
          set(kind base)
        endif()
      endif()
    elseif(type STREQUAL "EXECUTABLE" AND dir MATCHES "^app(/|$)")
      # The app's programs: each main is one large unit over the whole wiring.
      if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        # GCC takes -fPIC after the -fPIE of an executable: the libraries' header fits.
        target_compile_options(${target} PRIVATE -fPIC)
        set(kind entity)
      else()
        set(kind program_entity)
      endif()
    elseif(type STREQUAL "EXECUTABLE" AND dir MATCHES "^tests/")
      get_target_property(libs ${target} LINK_LIBRARIES)
      if(NOT "GTest::gtest" IN_LIST libs)
        continue()
      endif()
      _twinspot_pch_links(${target} entity_game with_entity)
      if(dir MATCHES "^tests/platform(/|$)" OR NOT with_entity)
        set(kind test_base)
      else()
        set(kind test_entity)
      endif()
    endif()
    if(NOT kind)
      continue()
    endif()
    set(anchor twinspot_pch_${kind})
    if(NOT kind IN_LIST made)
      _twinspot_pch_anchor(${anchor} ${kind})
      list(APPEND made ${kind})
    endif()
    set_property(TARGET ${target} PROPERTY PRECOMPILE_HEADERS_REUSE_FROM ${anchor})
  endforeach()
endfunction()
