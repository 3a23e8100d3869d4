# The help display's readers (hhctrl_core): #SYSTEM and the file header, the context map with
# topic lookup, and the contents and index files with the page decoding.
foreach(part system context sitemap)
  add_fuzz_target(hhctrl_${part}_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_hhctrl_${part}.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/corpus_hhctrl_${part} hhctrl_core educa_warnings)
endforeach()
# The whole file through chmlib: open, list, look up and read, then the readers above.
add_fuzz_target(hhctrl_archive_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_hhctrl_archive.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/corpus_hhctrl_archive hhctrl_core educa_warnings)
