# What a build holds beyond the two classic programs: each front end, the
# tests and the benchmarks have a switch of AUTO, ON or OFF.
#   AUTO  built where its packages are found, detected again at every
#         configure: the outcome is never cached, so a configure that ran
#         before the set-up installed the packages decides nothing later;
#   ON    a missing package is a configure error that names it;
#   OFF   left out by name.
# SMR_REQUIRE_ALL turns every AUTO into ON (make check, make install).
# What each configure decided goes to smr-build.txt in the build folder,
# which the presence test holds against the README's list of front ends.
option(SMR_REQUIRE_ALL "Require every front end, the tests and the benchmarks (AUTO becomes ON)" OFF)

function(smr_switch name doc)
  set(${name} AUTO CACHE STRING "${doc} (AUTO, ON or OFF)")
  set_property(CACHE ${name} PROPERTY STRINGS AUTO ON OFF)
endfunction()

smr_switch(SMR_TESTS "Build the tests")
smr_switch(SMR_BENCH "Build the benchmarks")
smr_switch(SMR_GIS "Build smr-batch's GIS module (GDAL)")
smr_switch(SMR_GRID "Build smr-grid (GDAL, PROJ, cairo)")
smr_switch(SMR_PYTHON "Build the Python package (python3-dev, pybind11-dev)")
smr_switch(SMR_R "Build the R package (r-base-core, r-cran-rcpp, r-cran-terra; r-cran-testthat, r-cran-data.table, r-cran-tibble for its tests)")

set_property(GLOBAL PROPERTY SMR_BUILD_RECORD "")

# smr_decide(OUT SWITCH TOKEN [MISSING debian-package...]): sets OUT to ON or
# OFF as SWITCH says, given the Debian packages that would supply what the
# part needs and this machine lacks (none: everything was found). TOKEN names
# the part in smr-build.txt (for a front end, as the README does).
function(smr_decide out switch token)
  cmake_parse_arguments(D "" "" "MISSING" ${ARGN})
  string(TOUPPER "${${switch}}" mode)
  if(mode MATCHES "^(1|Y|YES|TRUE)$")
    set(mode ON)
  elseif(mode MATCHES "^(0|N|NO|FALSE)$")
    set(mode OFF)
  elseif(NOT mode MATCHES "^(AUTO|ON|OFF)$")
    message(FATAL_ERROR "${switch} is '${${switch}}': it takes AUTO, ON or OFF")
  endif()
  if(mode STREQUAL AUTO AND SMR_REQUIRE_ALL)
    set(mode ON)
  endif()
  list(REMOVE_DUPLICATES D_MISSING)
  string(REPLACE ";" " " packages "${D_MISSING}")
  if(mode STREQUAL OFF)
    set(result OFF)
    set(record "${token}\toff\t-D${switch}=OFF")
  elseif(NOT D_MISSING)
    set(result ON)
    set(record "${token}\tbuilt\t")
  elseif(mode STREQUAL ON)
    message(FATAL_ERROR "${token} cannot be built: it needs the Debian packages ${packages} "
                        "(scripts/setup.sh installs them; -D${switch}=OFF leaves it out)")
  else()
    set(result OFF)
    set(record "${token}\tmissing\t${packages}")
    message(STATUS "${token} not built: it needs the Debian packages ${packages} "
                   "(scripts/setup.sh installs them)")
  endif()
  set_property(GLOBAL APPEND PROPERTY SMR_BUILD_RECORD "${record}")
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# smr_record(TOKEN STATUS DETAIL): a part whose presence is not a switch's
# (the two classic programs; a part a sanitizer build cannot hold).
function(smr_record token status detail)
  set_property(GLOBAL APPEND PROPERTY SMR_BUILD_RECORD "${token}\t${status}\t${detail}")
endfunction()

# smr_missing_python_modules(OUT module=debian-package...): the Debian packages
# of the modules that Debian's /usr/bin/python3 cannot import.
function(smr_missing_python_modules out)
  set(missing)
  foreach(pair IN LISTS ARGN)
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 module)
    list(GET pair 1 package)
    execute_process(COMMAND /usr/bin/python3 -c "import ${module}" RESULT_VARIABLE status
                    OUTPUT_QUIET ERROR_QUIET)
    if(NOT status EQUAL 0)
      list(APPEND missing ${package})
    endif()
  endforeach()
  set(${out} ${missing} PARENT_SCOPE)
endfunction()

# Writes smr-build.txt: one line a part, TOKEN<tab>STATUS<tab>DETAIL, where
# STATUS is built (DETAIL: the built file), off (the option that left it
# out), missing (the packages it needs) or n/a (why this kind of build cannot
# hold it). ARGN: TOKEN=FILE pairs, generator expressions allowed.
function(smr_write_build_record)
  get_property(records GLOBAL PROPERTY SMR_BUILD_RECORD)
  set(content "")
  foreach(record IN LISTS records)
    string(REPLACE "\t" ";" fields "${record}")
    list(GET fields 0 token)
    list(GET fields 1 status)
    set(detail "")
    list(LENGTH fields count)
    if(count GREATER 2)
      list(GET fields 2 detail)
    endif()
    if(status STREQUAL built)
      foreach(pair IN LISTS ARGN)
        string(FIND "${pair}" "=" at)
        string(SUBSTRING "${pair}" 0 ${at} name)
        if(name STREQUAL token)
          math(EXPR at "${at} + 1")
          string(SUBSTRING "${pair}" ${at} -1 detail)
        endif()
      endforeach()
    endif()
    string(APPEND content "${token}\t${status}\t${detail}\n")
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/smr-build.txt CONTENT "${content}")
endfunction()
