# find_package(QVNFrame CONFIG) from an install tree of QVNFrame. It defines the imported target
# QVNFrame::QVNFrame: the public headers (include/), the import library for the host's linker
# (QVNFrame.lib for Microsoft's link.exe, lld-link and clang-cl; libQVNFrame.dll.a for MinGW's ld)
# and QVNFrame.dll as its run-time file ($<TARGET_FILE:QVNFrame::QVNFrame>); and QVNFrame::QVPlatform,
# whose file is the stand-in QVPlatform.dll that QVNFrame.dll loads (nothing links it). It refuses,
# with a message of its own, a host that is not built for Windows or not for 32 bits: the DLL is
# 32-bit (x86). The version file beside this one leaves the pointer size to it.
get_filename_component(_qvnframe_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)

if(NOT WIN32)
  set(QVNFrame_FOUND FALSE)
  set(QVNFrame_NOT_FOUND_MESSAGE "QVNFrame is a 32-bit Windows DLL: build the host for Windows x86")
  return()
endif()
if(CMAKE_SIZEOF_VOID_P AND NOT CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(QVNFrame_FOUND FALSE)
  set(QVNFrame_NOT_FOUND_MESSAGE
      "QVNFrame is a 32-bit (x86) DLL and this project builds for ${CMAKE_SIZEOF_VOID_P}-byte pointers: build the host for x86 (Visual Studio: -A Win32)")
  return()
endif()

if(NOT TARGET QVNFrame::QVNFrame)
  if(MSVC OR CMAKE_CXX_SIMULATE_ID STREQUAL "MSVC" OR CMAKE_C_SIMULATE_ID STREQUAL "MSVC")
    set(_qvnframe_implib "${_qvnframe_prefix}/lib/QVNFrame.lib")
  else()
    set(_qvnframe_implib "${_qvnframe_prefix}/lib/libQVNFrame.dll.a")
  endif()
  add_library(QVNFrame::QVNFrame SHARED IMPORTED)
  set_target_properties(QVNFrame::QVNFrame PROPERTIES
    IMPORTED_LOCATION "${_qvnframe_prefix}/bin/QVNFrame.dll"
    IMPORTED_IMPLIB "${_qvnframe_implib}"
    INTERFACE_INCLUDE_DIRECTORIES "${_qvnframe_prefix}/include")
  unset(_qvnframe_implib)
endif()
if(NOT TARGET QVNFrame::QVPlatform)
  add_library(QVNFrame::QVPlatform SHARED IMPORTED)
  set_target_properties(QVNFrame::QVPlatform PROPERTIES IMPORTED_LOCATION "${_qvnframe_prefix}/bin/QVPlatform.dll")
endif()
unset(_qvnframe_prefix)
