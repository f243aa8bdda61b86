# How the project's libraries are built. A library is its folder: every .cpp file under it belongs to it.

include(GNUInstallDirs)

if(PROJECT_IS_TOP_LEVEL)
    set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
    set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)
    set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)
endif()

function(folion_set_options target)
    target_compile_features(${target} PUBLIC cxx_std_20)
    set_target_properties(${target} PROPERTIES
        CXX_EXTENSIONS OFF
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON
        POSITION_INDEPENDENT_CODE ON
        COMPILE_WARNING_AS_ERROR ${FOLION_WARNINGS_AS_ERRORS})
    target_compile_options(${target} PRIVATE
        -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Wimplicit-fallthrough
        # A quality must be the same on every processor.
        -ffp-contract=off
        -fno-semantic-interposition
        # A unique symbol would keep a library from being unloaded. g++ 12 sees overlaps in std::string's operator+.
        $<$<CXX_COMPILER_ID:GNU>:-fno-gnu-unique -Wno-restrict>)
endfunction()

function(folion_add_sources target)
    foreach(folder IN LISTS ARGN)
        file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${folder}/*.cpp)
        target_sources(${target} PRIVATE ${sources})
    endforeach()
endfunction()

# The library is Folion::<name without "Folion"> to its users, in the installed package and under add_subdirectory.
function(folion_install_library name)
    string(REGEX REPLACE "^Folion" "" shortName ${name})
    add_library(Folion::${shortName} ALIAS ${name})
    set_target_properties(${name} PROPERTIES EXPORT_NAME ${shortName} INSTALL_RPATH $ORIGIN)
    install(TARGETS ${name} EXPORT FolionClassification INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
    foreach(folder IN LISTS ARGN)
        install(DIRECTORY ${folder}/ TYPE INCLUDE)
    endforeach()
endfunction()

# folion_add_library(<name> SHARED|OBJECT [SOURCES <folder>...] [INCLUDES <folder>...] [PUBLIC <library>...]
#                    [PRIVATE <library>...])
# INCLUDES are the header folders that the library's users see.
function(folion_add_library name kind)
    cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "SOURCES;INCLUDES;PUBLIC;PRIVATE")
    add_library(${name} ${kind})
    folion_set_options(${name})
    folion_add_sources(${name} ${arg_SOURCES})
    foreach(folder IN LISTS arg_INCLUDES)
        target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/${folder}>)
    endforeach()
    target_link_libraries(${name} PUBLIC ${arg_PUBLIC} PRIVATE ${arg_PRIVATE})
    if(kind STREQUAL "SHARED")
        set_target_properties(${name} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
        # Lazy binding can need the loader's lock, which dlclose holds while the module waits for its threads.
        target_link_options(${name} PRIVATE LINKER:-z,now
            LINKER:-Bsymbolic-functions LINKER:--version-script=${CMAKE_CURRENT_FUNCTION_LIST_DIR}/Exports.map)
        folion_install_library(${name} ${arg_INCLUDES})
    endif()
endfunction()

# Lets the target and its users include only the given files and folders of a shared Inc folder, so that an include
# against the layers fails to build.
function(folion_show_headers target root)
    set(view ${CMAKE_CURRENT_BINARY_DIR}/${target}.inc)
    foreach(path IN LISTS ARGN)
        cmake_path(GET path PARENT_PATH parent)
        file(MAKE_DIRECTORY ${view}/${parent})
        file(CREATE_LINK ${root}/${path} ${view}/${path} SYMBOLIC)
    endforeach()
    target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${view}>)
endfunction()
