# Finds Python 3 and pybind11 for the package in python/. The system's
# interpreter is preferred, since that is the one Debian's NumPy, SciPy and
# pybind11 belong to; -DPython3_EXECUTABLE=... picks another. Without either
# the package is skipped with a note.
if(NOT DEFINED Python3_EXECUTABLE AND EXISTS /usr/bin/python3)
  set(Python3_EXECUTABLE /usr/bin/python3)
endif()
find_package(Python3 3.7 COMPONENTS Interpreter Development.Module)
if(Python3_FOUND)
  set(PYBIND11_FINDPYTHON ON)
  find_package(pybind11 CONFIG QUIET)
endif()
if(NOT Python3_FOUND OR NOT pybind11_FOUND)
  message(STATUS "Python package qomath: not built (Python 3 development files or pybind11 missing)")
  set(QOMATH_PYTHON_ENABLED OFF)
  return()
endif()
set(QOMATH_PYTHON_ENABLED ON)

# Below the install prefix: lib/python3.X/site-packages (the prefix scheme,
# so that PYTHONPATH=<prefix>/lib/python3.X/site-packages finds it).
execute_process(
  COMMAND ${Python3_EXECUTABLE} -c
    "import sysconfig; print(sysconfig.get_path('platlib', 'posix_prefix', {'base': '', 'platbase': ''}).lstrip('/'))"
  OUTPUT_VARIABLE qomath_site OUTPUT_STRIP_TRAILING_WHITESPACE)
set(QOMATH_PYTHON_INSTALL_DIR "${qomath_site}" CACHE PATH
    "Where cmake --install puts the Python package, relative to the prefix")
file(RELATIVE_PATH QOMATH_PYTHON_RPATH
     /root/${QOMATH_PYTHON_INSTALL_DIR}/qomath /root/${CMAKE_INSTALL_LIBDIR})
add_subdirectory(python)
