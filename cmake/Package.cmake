# What find_package(FolionClassification) reads.

include(CMakePackageConfigHelpers)

set(packageDir ${CMAKE_INSTALL_LIBDIR}/cmake/FolionClassification)
set(versionFile ${PROJECT_BINARY_DIR}/FolionClassificationConfigVersion.cmake)

write_basic_package_version_file(${versionFile} COMPATIBILITY SameMajorVersion)
install(EXPORT FolionClassification NAMESPACE Folion:: FILE FolionClassificationTargets.cmake DESTINATION ${packageDir})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/FolionClassificationConfig.cmake ${versionFile} DESTINATION ${packageDir})
