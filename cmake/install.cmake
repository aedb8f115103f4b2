# What a host developer picks up. `cmake --install build/win --prefix <dir>` lays out
#   bin/      QVNFrame.dll, QVPlatform.dll and the sample host qvnhost.exe
#   lib/      libQVNFrame.dll.a (MinGW) and QVNFrame.lib (MSVC, made from QVNFrame.def)
#   include/  the public headers (QVNFrame.h includes them all)
#   share/QVNFrame/examples/  the example configuration and its image script
#   lib/cmake/QVNFrame/       the CMake package: find_package(QVNFrame CONFIG), QVNFrame::QVNFrame
# and gives QVNFrame.dll its version resource.
if(NOT QVN_WINDOWS)
  return()
endif()

if(TARGET QVNFrame)
  set(qvn_rc ${PROJECT_SOURCE_DIR}/framework/QVNFrame.rc)
  target_sources(QVNFrame PRIVATE ${qvn_rc})
  set_property(SOURCE ${qvn_rc} TARGET_DIRECTORY QVNFrame APPEND PROPERTY COMPILE_DEFINITIONS
               QVN_VERSION_MAJOR=${PROJECT_VERSION_MAJOR}
               QVN_VERSION_MINOR=${PROJECT_VERSION_MINOR}
               QVN_VERSION_PATCH=${PROJECT_VERSION_PATCH})
  install(TARGETS QVNFrame RUNTIME DESTINATION bin ARCHIVE DESTINATION lib)
  install(FILES $<TARGET_FILE_DIR:QVNFrame>/QVNFrame.lib DESTINATION lib)
endif()
if(TARGET QVPlatform)
  install(FILES $<TARGET_FILE:QVPlatform> DESTINATION bin)
endif()
if(TARGET qvnhost)
  install(TARGETS qvnhost RUNTIME DESTINATION bin)
endif()

file(GLOB qvn_public_headers ${PROJECT_SOURCE_DIR}/include/*.h)
install(FILES ${qvn_public_headers} DESTINATION include)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION share/QVNFrame/examples
        USE_SOURCE_PERMISSIONS)

# The CMake package. Its version file compares versions only: the package itself refuses a
# 64-bit host with its own message, which a version file's refusal would hide.
include(CMakePackageConfigHelpers)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/QVNFrameConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/QVNFrameConfig.cmake ${CMAKE_BINARY_DIR}/QVNFrameConfigVersion.cmake
        DESTINATION lib/cmake/QVNFrame)
