# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows edition's resources, compiled by the toolchain's windres: a program's resource
# script, which includes the shared manifest and version information (src/app/win32/).

# The version for the resources, from the project's: the text as --version prints it, and the
# four numbers of the fixed part, missing parts 0.
set(EDUCA_VERSION_NUMBERS)
foreach(part MAJOR MINOR PATCH TWEAK)
  if("${PROJECT_VERSION_${part}}" STREQUAL "")
    list(APPEND EDUCA_VERSION_NUMBERS 0)
  else()
    list(APPEND EDUCA_VERSION_NUMBERS ${PROJECT_VERSION_${part}})
  endif()
endforeach()
list(JOIN EDUCA_VERSION_NUMBERS "," EDUCA_VERSION_NUMBERS)
set(EDUCA_RESOURCES_GENERATED ${CMAKE_BINARY_DIR}/generated/resources)
configure_file(${PROJECT_SOURCE_DIR}/src/app/win32/VersionNumbers.h.in ${EDUCA_RESOURCES_GENERATED}/VersionNumbers.h
  @ONLY)

# Compiles `script` into `target`. The files it names are found from src/ and from the
# project's root; windres reports no dependencies, so they are listed here.
function(educa_windows_resources target script)
  target_sources(${target} PRIVATE ${script})
  target_include_directories(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:RC>:${EDUCA_RESOURCES_GENERATED};${PROJECT_SOURCE_DIR}/src;${PROJECT_SOURCE_DIR}>)
  set_property(SOURCE ${script} APPEND PROPERTY OBJECT_DEPENDS
    ${EDUCA_RESOURCES_GENERATED}/VersionNumbers.h
    ${PROJECT_SOURCE_DIR}/src/app/win32/Program.manifest
    ${PROJECT_SOURCE_DIR}/src/app/win32/VersionInfo.rc
    ${PROJECT_SOURCE_DIR}/src/ui/win32/ResourceIds.h
    ${PROJECT_SOURCE_DIR}/packaging/icon/TransVeloraEDUCA.ico)
endfunction()
