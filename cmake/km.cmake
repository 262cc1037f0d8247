# Helpers shared by every folder of the tree.

# km_platform_library(<name> SOURCES ... LIBS ...)
# A shared library of the platform layer: one copy per process, in the host folder.
function(km_platform_library name)
    cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} SHARED ${A_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${A_LIBS})
endfunction()

# km_test(<name> SOURCES ... LIBS ...)
# A test program under build/tests; each test runs in its own process.
function(km_test name)
    cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${A_SOURCES})
    set_target_properties(${name} PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
        BUILD_RPATH "${KM_HOST_DIR}")
    target_link_libraries(${name} PRIVATE ${A_LIBS} km_testmain GTest::gtest GTest::gmock)
    gtest_discover_tests(${name}
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
        DISCOVERY_TIMEOUT 60)
endfunction()

include(GoogleTest)
