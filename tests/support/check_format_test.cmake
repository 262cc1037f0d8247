# The format check on a small repository: a file committed unformatted passes while nobody
# touches it; a formatted change beside the old lines passes; an unformatted added line fails and
# is named; a new file is checked whole; a deleted file is ignored.
#   cmake -DPYTHON=... -DSCRIPT=.../check-format -DSTYLE=.../.clang-format -DWORK=<scratch folder>
#         -P check_format_test.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${STYLE} DESTINATION ${WORK})

function(run_git)
    execute_process(COMMAND git -c user.name=t -c user.email=t@example.invalid ${ARGN}
        WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "git ${ARGN}: ${err}")
    endif()
endfunction()

function(check expect_ok what)
    execute_process(COMMAND ${PYTHON} ${SCRIPT} ${base} WORKING_DIRECTORY ${WORK}
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(expect_ok AND NOT rc EQUAL 0)
        message(FATAL_ERROR "${what} fails the check:\n${out}${err}")
    elseif(NOT expect_ok AND rc EQUAL 0)
        message(FATAL_ERROR "${what} passes the check:\n${out}${err}")
    endif()
    set(out "${out}" PARENT_SCOPE)
endfunction()

file(WRITE ${WORK}/old.cpp "int f(int a,int b){return a+b;}\n\nint g()\n{\n    return 1;\n}\n")
file(WRITE ${WORK}/gone.cpp "int  h ( ) ;\n")
run_git(init -q .)
run_git(add .)
run_git(commit -q -m base)
execute_process(COMMAND git rev-parse HEAD WORKING_DIRECTORY ${WORK} OUTPUT_VARIABLE base
    OUTPUT_STRIP_TRAILING_WHITESPACE)

check(TRUE "an untouched unformatted file")

file(WRITE ${WORK}/old.cpp
    "int f(int a,int b){return a+b;}\n\nint g()\n{\n    return 2;\n}\n\nint k()\n{\n    return 3;\n}\n")
file(REMOVE ${WORK}/gone.cpp)
check(TRUE "a formatted change beside unformatted old lines")

file(APPEND ${WORK}/old.cpp "int m(){return 4;}\n")
check(FALSE "an unformatted added line")
string(FIND "${out}" "old.cpp:12:" at)
if(at EQUAL -1)
    message(FATAL_ERROR "the unformatted line is not named:\n${out}")
endif()

file(WRITE ${WORK}/old.cpp
    "int f(int a,int b){return a+b;}\n\nint g()\n{\n    return 2;\n}\n")
file(WRITE ${WORK}/new.h "#pragma once\nint  n ( ) ;\n")
run_git(add new.h)
run_git(commit -q -a -m "new file")
check(FALSE "a committed new unformatted file")
