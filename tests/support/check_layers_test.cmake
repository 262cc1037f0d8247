# The layer check on a small tree with planted back edges: ramka including a framework header and
# linking the framework library, funkcje including a list frame header, a module resolving an
# export by hand; and with messages of contract/ declared again elsewhere: under their own name,
# under another name, as a bare number sent or given as a WM_COPYDATA kind, and a separator
# written out. Every one is reported
# and the check fails; without them it passes.
#   cmake -DPYTHON=... -DSCRIPT=.../check-layers -DWORK=<scratch folder> -P check_layers_test.cmake
file(REMOVE_RECURSE ${WORK})
file(WRITE ${WORK}/ramka/frame.h "#pragma once\n#include \"funkcje/tool.h\"\n")
file(WRITE ${WORK}/funkcje/tool.h "#pragma once\n#include \"platform/vcl/forms.h\"\n")
file(WRITE ${WORK}/framework/edit.h "#pragma once\n#include \"ramka/frame.h\"\n")
file(WRITE ${WORK}/ramka/CMakeLists.txt "target_link_libraries(km_ramka PUBLIC km_funkcje)\n")
file(WRITE ${WORK}/contract/exports.h "#pragma once\nauto f = GetProcAddress(library, name);\n")
file(WRITE ${WORK}/modules/minrates/lib.cpp "#include \"contract/exports.h\"\n")
file(WRITE ${WORK}/contract/messages.h "#pragma once\nconstexpr UINT WM_OKNO_TYTUL = 0x490;\n"
    "constexpr UINT WM_RAPORT_ZAMKNIJ = 1226;\nconstexpr int ZnacznikLogu = 1230;\n"
    "constexpr UINT KOLEJKA_USTAWIENIE = 1236;\n"
    "inline const QString SeparatorPlikow = QStringLiteral(\"@;$\");\n")
file(WRITE ${WORK}/report/repqueue/queue.cpp "#include \"contract/messages.h\"\n"
    "constexpr int Limit = 1226;\nvoid f() { SendMessage(h, WM_RAPORT_ZAMKNIJ, 0, 1226); }\n"
    "QStringList g(const QString &t) { return t.split(SeparatorPlikow); }\n")

execute_process(COMMAND ${PYTHON} ${SCRIPT} ${WORK} RESULT_VARIABLE clean OUTPUT_VARIABLE out)
if(NOT clean EQUAL 0)
    message(FATAL_ERROR "a tree without back edges fails the check:\n${out}")
endif()

file(APPEND ${WORK}/ramka/frame.h "#include \"framework/edit.h\"\n")
file(APPEND ${WORK}/funkcje/tool.h "#include \"ramka/frame.h\"\n")
file(APPEND ${WORK}/ramka/CMakeLists.txt "target_link_libraries(km_ramka PUBLIC km_framework)\n")
file(APPEND ${WORK}/modules/minrates/lib.cpp "auto f = GetProcAddress(lib, \"_Execute\");\n")
file(APPEND ${WORK}/report/repqueue/queue.cpp "enum : UINT {\n    WM_RAPORT_ZAMKNIJ = 0x4CA,\n};\n"
    "constexpr unsigned WM_RAPORT_TYTUL = 0x490;\n#define ZnacznikLogu 1230\n"
    "void h() { PostMessage(okno, 0x490, 0, 0); }\n"
    "QStringList k(const QString &t) { return t.split(QStringLiteral(\"@;$\")); }\n"
    "void c() { SendMessage(okno, WM_COPYDATA, 1236, LPARAM(&blok)); }\n"
    "void d() { SendMessageTimeout(okno, WM_COPYDATA, 0x4CA, l, f, t, &r); }\n")
execute_process(COMMAND ${PYTHON} ${SCRIPT} ${WORK} RESULT_VARIABLE planted OUTPUT_VARIABLE out)
if(planted EQUAL 0)
    message(FATAL_ERROR "planted back edges pass the check:\n${out}")
endif()
foreach(expected "ramka/frame.h:3: ramka must not include framework/edit.h"
        "funkcje/tool.h:3: funkcje must not include ramka/frame.h"
        "ramka/CMakeLists.txt: ramka must not link km_framework"
        "modules/minrates/lib.cpp:2: an export is resolved through contract/, not GetProcAddress"
        "report/repqueue/queue.cpp:6: WM_RAPORT_ZAMKNIJ is declared once, in contract/"
        "report/repqueue/queue.cpp:8: WM_RAPORT_TYTUL is message 0x490 of contract/ under another name"
        "report/repqueue/queue.cpp:9: ZnacznikLogu is declared once, in contract/"
        "report/repqueue/queue.cpp:10: message 0x490 is sent by number, not by its name in contract/"
        "report/repqueue/queue.cpp:11: the separator \"@;$\" is SeparatorPlikow of contract/"
        "report/repqueue/queue.cpp:12: WM_COPYDATA kind 1236 is given by number, not by its name in contract/"
        "report/repqueue/queue.cpp:13: WM_COPYDATA kind 0x4CA is given by number, not by its name in contract/")
    string(FIND "${out}" "${expected}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "not reported: ${expected}\n${out}")
    endif()
endforeach()
