# SPDX-License-Identifier: GPL-3.0-or-later
# The exchange document: arbitrary bytes as attribute values and names, written and read back.
find_package(pugixml REQUIRED)
add_fuzz_target(xml_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_xml.cpp ${CMAKE_CURRENT_SOURCE_DIR}/corpus_xml
  educa_xml pugixml::pugixml educa_warnings)
