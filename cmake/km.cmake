# Helpers shared by every folder of the tree.

# km_platform_library(<name> SOURCES ... LIBS ...)
# A shared library of the platform layer: one copy per process, in the host folder.
function(km_platform_library name)
    cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} SHARED ${A_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${A_LIBS})
    target_link_options(${name} PRIVATE -Wl,-Bsymbolic-functions)
endfunction()

# km_test(<name> [COST seconds] SOURCES ... LIBS ...)
# A test program under build/tests; each test runs in its own process, labelled with the
# program's name. COST: about how long the program's longest test takes under AddressSanitizer
# on a busy machine. CTest starts the costliest tests first, so a long one never runs alone at
# the end of a run; a fresh build folder has no timings of its own to order by.
function(km_test name)
    cmake_parse_arguments(A "" "COST" "SOURCES;LIBS" ${ARGN})
    if(NOT A_COST)
        set(A_COST 0)
    endif()
    add_executable(${name} ${A_SOURCES})
    set_target_properties(${name} PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
        BUILD_RPATH "${KM_HOST_DIR}")
    target_link_libraries(${name} PRIVATE ${A_LIBS} km_testmain GTest::gtest GTest::gmock)
    gtest_discover_tests(${name}
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS ${name} COST ${A_COST}
        DISCOVERY_TIMEOUT 60)
endfunction()

include(GoogleTest)

# km_version_info(<target> FILE_VERSION a.b.c.d [PRODUCT_VERSION a.b.c.d]
#                 [LANGUAGE 0415] [CODEPAGE 04E2] [STRINGS Name Value ...])
# Puts the version resource into the binary's ".km_version" section, where platform/win's
# GetFileVersionInfo reads it. InternalName, FileVersion and ProductVersion default from the
# target and the versions; STRINGS add to or override them.
function(km_version_info target)
    cmake_parse_arguments(A "" "FILE_VERSION;PRODUCT_VERSION;LANGUAGE;CODEPAGE" "STRINGS" ${ARGN})
    if(NOT A_FILE_VERSION)
        set(A_FILE_VERSION 1.0.0.0)
    endif()
    if(NOT A_PRODUCT_VERSION)
        set(A_PRODUCT_VERSION ${A_FILE_VERSION})
    endif()
    if(NOT A_LANGUAGE)
        set(A_LANGUAGE 0415)
    endif()
    if(NOT A_CODEPAGE)
        set(A_CODEPAGE 04E2)
    endif()
    set(pairs InternalName ${target} FileVersion ${A_FILE_VERSION}
        ProductVersion ${A_PRODUCT_VERSION} ${A_STRINGS})
    set(names "")
    list(LENGTH pairs n)
    math(EXPR last "${n} - 1")
    foreach(i RANGE 0 ${last} 2)
        math(EXPR j "${i} + 1")
        list(GET pairs ${i} name)
        list(GET pairs ${j} value)
        if(NOT name IN_LIST names)
            list(APPEND names ${name})
        endif()
        set(value_${name} "${value}")
    endforeach()
    set(text "KMVERSION 1\nFixedFileVersion ${A_FILE_VERSION}\nFixedProductVersion ${A_PRODUCT_VERSION}\nTranslation ${A_LANGUAGE} ${A_CODEPAGE}\n")
    foreach(name IN LISTS names)
        string(APPEND text "${name}=${value_${name}}\n")
    endforeach()
    string(REPLACE "\\" "\\\\" text "${text}")
    string(REPLACE "\"" "\\\"" text "${text}")
    string(REPLACE "\n" "\\n" text "${text}")
    set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}_km_version.c)
    file(GENERATE OUTPUT ${source} CONTENT
"__attribute__((section(\".km_version\"), used, aligned(1)))\nstatic const char km_version_data[] = \"${text}\";\n")
    target_sources(${target} PRIVATE ${source})
endfunction()

# km_module(<name> FILE_VERSION a.b.c.d DESCRIPTION text SOURCES ... LIBS ...)
# A module plug-in: <name>.so in the host folder, which the host loads through its plug-in
# exports, with hidden symbols and its calls to its own exports kept inside it. Its code also
# goes into the tests through the object library <name>_obj, which links LIBS.
function(km_module name)
    cmake_parse_arguments(A "" "FILE_VERSION;DESCRIPTION" "SOURCES;LIBS" ${ARGN})
    add_library(${name}_obj OBJECT ${A_SOURCES})
    target_include_directories(${name}_obj PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name}_obj PUBLIC ${A_LIBS})
    set_target_properties(${name}_obj PROPERTIES
        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

    add_library(${name} SHARED)
    target_link_libraries(${name} PRIVATE ${name}_obj)
    target_link_options(${name} PRIVATE -Wl,-Bsymbolic-functions)
    set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden)
    km_version_info(${name} FILE_VERSION ${A_FILE_VERSION} STRINGS ProductName Kolmar
        FileDescription "${A_DESCRIPTION}")
endfunction()

# km_resources(<target> <TYPE> <NAME> <file> [<NAME> <file> ...])
# Puts the files, byte for byte, as resources of that type (RCDATA, ...) into the binary's
# ".km_resources" section, where platform/win's ReadFileResource finds them by type and name.
# One call per target.
function(km_resources target type)
    set(pairs ${ARGN})
    list(LENGTH pairs n)
    math(EXPR last "${n} - 1")
    string(HEX "KMRES 1\n" hex)
    foreach(i RANGE 0 ${last} 2)
        math(EXPR j "${i} + 1")
        list(GET pairs ${i} name)
        list(GET pairs ${j} file)
        file(SIZE ${file} size)
        file(READ ${file} data HEX)
        string(HEX "${type} ${name} ${size}\n" header)
        string(APPEND hex "${header}${data}")
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
    endforeach()
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}_km_resources.c)
    file(GENERATE OUTPUT ${source} CONTENT
"__attribute__((section(\".km_resources\"), used, aligned(1)))\nstatic const unsigned char km_resources_data[] = {${bytes}};\n")
    target_sources(${target} PRIVATE ${source})
endfunction()
