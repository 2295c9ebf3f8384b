include(CMakePackageConfigHelpers)

install(TARGETS QoMathControlUtility QoMathNumerics
  EXPORT QoMathNumericsTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The public headers: the umbrella header and every header it reaches, plus
# those a caller includes by name that the umbrella does not pull in
# (QOMATH_PUBLIC_EXTRA_HEADERS). Public headers include each other by paths
# relative to themselves ("Vector.h", "../containers/Matrix.h"), so that a
# caller's own folders of the same names cannot stand in for them; an
# include that is not found beside the including header stops the
# configuration. Internal headers are never installed.
set(QOMATH_PUBLIC_EXTRA_HEADERS)  # paths from the source root, e.g. analysis/SVDSubMatrix.h
set(QOMATH_PUBLIC_HEADERS)
set(todo QoMathNumerics.h ${QOMATH_PUBLIC_EXTRA_HEADERS})
while(todo)
  list(POP_FRONT todo header)
  if(header IN_LIST QOMATH_PUBLIC_HEADERS)
    continue()
  endif()
  list(APPEND QOMATH_PUBLIC_HEADERS ${header})
  set(path ${PROJECT_SOURCE_DIR}/${header})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
  file(STRINGS ${path} includes REGEX "^ *# *include *\"")
  get_filename_component(dir ${path} DIRECTORY)
  foreach(line ${includes})
    string(REGEX REPLACE "^ *# *include *\"([^\"]+)\".*" "\\1" name "${line}")
    get_filename_component(target ${dir}/${name} ABSOLUTE)
    if(NOT EXISTS ${target})
      message(FATAL_ERROR "${header} includes \"${name}\", which is not beside it: "
                          "public headers include each other by relative paths")
    endif()
    file(RELATIVE_PATH included ${PROJECT_SOURCE_DIR} ${target})
    list(APPEND todo ${included})
  endforeach()
endwhile()
foreach(header ${QOMATH_PUBLIC_HEADERS})
  get_filename_component(dir ${header} DIRECTORY)
  install(FILES ${PROJECT_SOURCE_DIR}/${header} DESTINATION ${QOMATH_INCLUDE_DEST}/${dir})
endforeach()

install(EXPORT QoMathNumericsTargets
  NAMESPACE QoMathNumerics::
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/QoMathNumerics)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/QoMathNumericsConfig.cmake.in
  ${PROJECT_BINARY_DIR}/QoMathNumericsConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/QoMathNumerics)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/QoMathNumericsConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/QoMathNumericsConfig.cmake
              ${PROJECT_BINARY_DIR}/QoMathNumericsConfigVersion.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/QoMathNumerics)

# The .pc file locates the prefix from its own place, so the installed tree
# can be moved (or installed with --prefix).
file(RELATIVE_PATH QOMATH_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
configure_file(${PROJECT_SOURCE_DIR}/cmake/QoMathNumerics.pc.in
  ${PROJECT_BINARY_DIR}/QoMathNumerics.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/QoMathNumerics.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
