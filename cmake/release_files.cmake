# What a Windows user gets: the files `cmake --install` puts in the prefix, which scripts/package
# zips as dist/brackwen-VERSION-win32.zip. Everything sits in one folder: the programs, README.txt,
# LICENSE.txt and the sample pictures. The texts get Windows line ends, so every Notepad shows them.
foreach(text IN ITEMS "docs/README.txt;README.txt" "LICENSE;LICENSE.txt")
  list(GET text 0 source)
  list(GET text 1 target)
  file(READ ${PROJECT_SOURCE_DIR}/${source} content)
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/release/${target} CONTENT "${content}" @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${PROJECT_BINARY_DIR}/release/${target} DESTINATION .)
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/docs/README.txt ${PROJECT_SOURCE_DIR}/LICENSE)

set(brackwen_release_programs brackwen)
if(TARGET brackwen-convert)
  list(APPEND brackwen_release_programs brackwen-convert)
endif()
install(TARGETS ${brackwen_release_programs} RUNTIME DESTINATION .)
# The targets to build before installing, one a line, for scripts/package.
list(JOIN brackwen_release_programs "\n" brackwen_release_list)
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/release/programs.txt CONTENT "${brackwen_release_list}\n")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/samples/ DESTINATION samples FILES_MATCHING PATTERN "*.iff")
