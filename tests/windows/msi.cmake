# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows Installer package and the zip of the programs built here, packed as a release
# packs them (packaging/windows/pack.sh), and the package installed, upgraded and uninstalled
# by Wine's msiexec (tests/e2e/test_windows_msi.py).
find_program(EDUCA_WIXL wixl)
find_program(EDUCA_MSIBUILD msibuild)
if(NOT EDUCA_WINE OR NOT EDUCA_WIXL OR NOT EDUCA_MSIBUILD)
  message(STATUS "Windows Installer package test left out: it needs Wine, wixl and msibuild "
    "(Debian's packages wixl and msitools)")
  return()
endif()

set(pack ${PROJECT_SOURCE_DIR}/packaging/windows/pack.sh)
set(packed ${CMAKE_CURRENT_BINARY_DIR}/packed)
set(msi ${packed}/TransVeloraEDUCA-${PROJECT_VERSION}.msi)
set(zip ${packed}/TransVeloraEDUCA-${PROJECT_VERSION}-win32.zip)
add_custom_command(OUTPUT ${msi} ${zip}
  COMMAND ${pack} $<TARGET_FILE_DIR:TransVeloraEDUCA> ${PROJECT_VERSION} ${packed}
  DEPENDS TransVeloraEDUCA educa-export educa_chm ${EDUCA_CHM} ${pack}
    ${PROJECT_SOURCE_DIR}/packaging/windows/TransVeloraEDUCA.wxs
    ${PROJECT_SOURCE_DIR}/packaging/windows/LEEME.txt
    ${PROJECT_SOURCE_DIR}/packaging/icon/TransVeloraEDUCA.ico
  COMMENT "Packing the Windows edition: ${msi}"
  VERBATIM)
add_custom_target(windows_packages ALL DEPENDS ${msi} ${zip})

add_test(NAME windows_msi_e2e
  COMMAND ${EDUCA_PYTHON} -m unittest -v test_windows_msi
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/tests/e2e)
# A stand-in Plenhora docks the installed program, on the display.
set_tests_properties(windows_msi_e2e PROPERTIES TIMEOUT 300 LABELS "windows;e2e;window" RESOURCE_LOCK display
  ENVIRONMENT "EDUCA_WINE=${EDUCA_WINE};EDUCA_MSI=${msi};EDUCA_ZIP=${zip};\
EDUCA_WIN_BIN=$<TARGET_FILE_DIR:TransVeloraEDUCA>;EDUCA_VERSION=${PROJECT_VERSION};\
EDUCA_WIN_PROGRAM=$<TARGET_FILE:TransVeloraEDUCA>;EDUCA_WIN_HOST=$<TARGET_FILE:plenhora_host_win32>")
