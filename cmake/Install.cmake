include(CMakePackageConfigHelpers)

install(TARGETS QoMathControlUtility QoMathNumerics
  EXPORT QoMathNumericsTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${QOMATH_INCLUDE_DEST})

install(FILES ${PROJECT_SOURCE_DIR}/QoMathNumerics.h DESTINATION ${QOMATH_INCLUDE_DEST})
foreach(dir ${QOMATH_DIRS})
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/${dir}/ DESTINATION ${QOMATH_INCLUDE_DEST}/${dir}
          FILES_MATCHING PATTERN "*.h")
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
