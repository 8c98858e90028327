# The Python package: found when pybind11 and Python 3's development files
# are there. Debian's own interpreter is preferred where it exists, as the
# Debian packages the package and its tests use (numpy, pandas, dask) are
# installed for it.
if(NOT DEFINED Python3_EXECUTABLE AND EXISTS /usr/bin/python3)
  set(Python3_EXECUTABLE /usr/bin/python3)
endif()
find_package(Python3 COMPONENTS Interpreter Development.Module)
if(Python3_FOUND)
  find_package(pybind11 2.6 CONFIG QUIET)
endif()
if(Python3_FOUND AND pybind11_FOUND)
  set(sporavel_python_default ON)
else()
  set(sporavel_python_default OFF)
endif()
option(SPORAVEL_BUILD_PYTHON "Build the Python package (needs pybind11 and Python 3's development files)"
       ${sporavel_python_default})
