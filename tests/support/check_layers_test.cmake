# The layer check on a small tree with planted back edges: ramka including a framework header and
# linking the framework library, funkcje including a list frame header, a module resolving an
# export by hand. Every one is reported and the check fails; without them it passes.
#   cmake -DPYTHON=... -DSCRIPT=.../check-layers -DWORK=<scratch folder> -P check_layers_test.cmake
file(REMOVE_RECURSE ${WORK})
file(WRITE ${WORK}/ramka/frame.h "#pragma once\n#include \"funkcje/tool.h\"\n")
file(WRITE ${WORK}/funkcje/tool.h "#pragma once\n#include \"platform/vcl/forms.h\"\n")
file(WRITE ${WORK}/framework/edit.h "#pragma once\n#include \"ramka/frame.h\"\n")
file(WRITE ${WORK}/ramka/CMakeLists.txt "target_link_libraries(km_ramka PUBLIC km_funkcje)\n")
file(WRITE ${WORK}/contract/exports.h "#pragma once\nauto f = GetProcAddress(library, name);\n")
file(WRITE ${WORK}/modules/minrates/lib.cpp "#include \"contract/exports.h\"\n")

execute_process(COMMAND ${PYTHON} ${SCRIPT} ${WORK} RESULT_VARIABLE clean OUTPUT_VARIABLE out)
if(NOT clean EQUAL 0)
    message(FATAL_ERROR "a tree without back edges fails the check:\n${out}")
endif()

file(APPEND ${WORK}/ramka/frame.h "#include \"framework/edit.h\"\n")
file(APPEND ${WORK}/funkcje/tool.h "#include \"ramka/frame.h\"\n")
file(APPEND ${WORK}/ramka/CMakeLists.txt "target_link_libraries(km_ramka PUBLIC km_framework)\n")
file(APPEND ${WORK}/modules/minrates/lib.cpp "auto f = GetProcAddress(lib, \"_Execute\");\n")
execute_process(COMMAND ${PYTHON} ${SCRIPT} ${WORK} RESULT_VARIABLE planted OUTPUT_VARIABLE out)
if(planted EQUAL 0)
    message(FATAL_ERROR "planted back edges pass the check:\n${out}")
endif()
foreach(expected "ramka/frame.h:3: ramka must not include framework/edit.h"
        "funkcje/tool.h:3: funkcje must not include ramka/frame.h"
        "ramka/CMakeLists.txt: ramka must not link km_framework"
        "modules/minrates/lib.cpp:2: an export is resolved through contract/, not GetProcAddress")
    string(FIND "${out}" "${expected}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "not reported: ${expected}\n${out}")
    endif()
endforeach()
