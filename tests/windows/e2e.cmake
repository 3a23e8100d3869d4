# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows edition end to end under Wine: the real program, a stand-in Plenhora host that
# drives it across the process boundary, and the help control, on a real X server. The tests
# are Python scripts beside the Linux edition's; they start Wine themselves.

# The stand-in host: a console program, so that its report lines reach the test on stdout.
add_executable(plenhora_host_win32 ${PROJECT_SOURCE_DIR}/tests/host/plenhora_host_win32.cpp)
target_link_options(plenhora_host_win32 PRIVATE -municode)
target_link_libraries(plenhora_host_win32 PRIVATE user32 gdi32 educa_warnings)
# The same host built as a 64-bit program: the hosted cases run under both.
ExternalProject_Add(plenhora_host_win64
  SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/host64
  BINARY_DIR ${CMAKE_CURRENT_BINARY_DIR}/host64
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake
    -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${CMAKE_CURRENT_BINARY_DIR}/host64/plenhora_host_win64.exe)

if(NOT EDUCA_WINE)
  message(STATUS "Windows end-to-end tests left out: they need Wine")
  return()
endif()

# Everything the tests start, with the recording help control (HHCtrl.ocx) of the help tests.
set(windows_e2e_environment
  "EDUCA_WINE=${EDUCA_WINE}"
  "EDUCA_WIN_PROGRAM=$<TARGET_FILE:TransVeloraEDUCA>"
  "EDUCA_WIN_HOST=$<TARGET_FILE:plenhora_host_win32>"
  "EDUCA_WIN_HOST64=${CMAKE_CURRENT_BINARY_DIR}/host64/plenhora_host_win64.exe"
  "EDUCA_WIN_RECORDING_HHCTRL=$<TARGET_FILE:windows_recording_hhctrl>"
  "EDUCA_CHM=${EDUCA_CHM}")
add_custom_target(windows_e2e_programs ALL DEPENDS plenhora_host_win32 plenhora_host_win64 windows_recording_hhctrl
  TransVeloraEDUCA educa_chm)

# The windows take the focus from each other: one test program at a time on the display.
foreach(suite window help)
  add_test(NAME windows_${suite}_e2e
    COMMAND /usr/bin/python3 -m unittest -v test_windows_${suite}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/tests/e2e)
  set_tests_properties(windows_${suite}_e2e PROPERTIES RESOURCE_LOCK display TIMEOUT 300 LABELS "windows;e2e;window"
    ENVIRONMENT "${windows_e2e_environment}")
endforeach()
