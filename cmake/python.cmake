# The Python package: found when pybind11 and Python 3's development files
# are there. Debian's own interpreter is preferred where it exists, as the
# Debian packages the package and its tests use (numpy, pandas, dask) are
# installed for it.
#
# SPORAVEL_BUILD_PYTHON: AUTO (the default) builds the package whenever they
# are found, so a build folder configured before they were installed builds
# it once they are; ON requires them; OFF leaves the package out.
set(SPORAVEL_BUILD_PYTHON AUTO CACHE STRING
    "Build the Python package: AUTO (when pybind11 and Python 3's development files are found), ON or OFF")
set_property(CACHE SPORAVEL_BUILD_PYTHON PROPERTY STRINGS AUTO ON OFF)
if(SPORAVEL_BUILD_PYTHON)  # ON or AUTO (a non-false string)
  if(NOT DEFINED Python3_EXECUTABLE AND EXISTS /usr/bin/python3)
    set(Python3_EXECUTABLE /usr/bin/python3)
  endif()
  if(SPORAVEL_BUILD_PYTHON STREQUAL "AUTO")
    find_package(Python3 COMPONENTS Interpreter Development.Module)
    if(Python3_FOUND)
      find_package(pybind11 2.6 CONFIG QUIET)
    endif()
  else()
    find_package(Python3 REQUIRED COMPONENTS Interpreter Development.Module)
    find_package(pybind11 2.6 CONFIG REQUIRED)
  endif()
endif()
if(SPORAVEL_BUILD_PYTHON AND Python3_FOUND AND pybind11_FOUND)
  set(SPORAVEL_PYTHON_PACKAGE ON)
  message(STATUS "The Python package is built")
else()
  set(SPORAVEL_PYTHON_PACKAGE OFF)
  message(STATUS "The Python package is not built (SPORAVEL_BUILD_PYTHON=${SPORAVEL_BUILD_PYTHON})")
endif()
