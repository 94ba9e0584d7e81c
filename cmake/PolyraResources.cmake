# Built-in resources: every file registered with polyra_embed_resource() is compiled into the
# polyra_resources library and found at run time with vn::resources::find (core/Resources.h).
# Tools that produce resources link polyra_resources_none instead, which holds none.

define_property(GLOBAL PROPERTY POLYRA_RESOURCE_ENTRIES BRIEF_DOCS "name|path" FULL_DOCS "name|path")
define_property(GLOBAL PROPERTY POLYRA_RESOURCE_DEPENDS BRIEF_DOCS "targets" FULL_DOCS "targets")

function(polyra_embed_resource name path)
    cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
    set_property(GLOBAL APPEND PROPERTY POLYRA_RESOURCE_ENTRIES "${name}|${path}")
    if(ARG_DEPENDS)
        set_property(GLOBAL APPEND PROPERTY POLYRA_RESOURCE_DEPENDS ${ARG_DEPENDS})
    endif()
endfunction()

function(polyra_finish_resources)
    get_property(entries GLOBAL PROPERTY POLYRA_RESOURCE_ENTRIES)
    get_property(deps GLOBAL PROPERTY POLYRA_RESOURCE_DEPENDS)
    set(args "")
    set(files "")
    foreach(entry IN LISTS entries)
        string(REPLACE "|" ";" parts "${entry}")
        list(GET parts 0 name)
        list(GET parts 1 path)
        list(APPEND args "${name}=${path}")
        list(APPEND files "${path}")
    endforeach()
    set(out "${CMAKE_BINARY_DIR}/generated/PolyraResources.cpp")
    add_custom_command(OUTPUT "${out}"
        COMMAND polyra-embed "${out}" ${args}
        DEPENDS polyra-embed ${files} ${deps}
        COMMENT "Embedding built-in resources"
        VERBATIM)
    # Object libraries: their objects join the link whole, so link order cannot drop the lookup.
    add_library(polyra_resources OBJECT "${out}")
    target_include_directories(polyra_resources PRIVATE "${PROJECT_SOURCE_DIR}")
    add_library(polyra_resources_none OBJECT "${PROJECT_SOURCE_DIR}/resources/NoResources.cpp")
    target_include_directories(polyra_resources_none PRIVATE "${PROJECT_SOURCE_DIR}")
endfunction()
