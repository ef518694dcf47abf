# The linker: lld, which scripts/install-deps.sh installs, links the test
# programs several times faster than the default one; mold where only it is
# there; the compiler's default where neither is. MORVANE_LINKER names one
# (lld, mold, gold, bfd) or "default".
set(MORVANE_LINKER "" CACHE STRING "Linker for -fuse-ld; empty: lld, else mold, where installed")
include(CheckLinkerFlag)

set(morvane_linker_choices ${MORVANE_LINKER})
if(NOT MORVANE_LINKER)
    set(morvane_linker_choices lld mold)
endif()
foreach(linker IN LISTS morvane_linker_choices)
    if(linker STREQUAL "default")
        break()
    endif()
    string(MAKE_C_IDENTIFIER "MORVANE_LINKER_${linker}" found)
    check_linker_flag(CXX "-fuse-ld=${linker}" ${found})
    if(${found})
        add_link_options(-fuse-ld=${linker})
        message(STATUS "Linker: ${linker}")
        break()
    elseif(MORVANE_LINKER)
        message(FATAL_ERROR "MORVANE_LINKER=${MORVANE_LINKER}: the compiler cannot link with it")
    endif()
endforeach()
