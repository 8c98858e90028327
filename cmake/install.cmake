# Installing Sporavel: programs, desktop entry, icons, MIME type, AppStream
# metainfo, man pages, the licence and the example scenarios, so that a desktop lists
# Sporavel and opens saved season files with it.
include(GNUInstallDirs)

set(SPORAVEL_APPSTREAM_ID io.github.sporavel.sporavel)

install(TARGETS sporavel sporavel-batch RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The desktop file id stays "sporavel", as the program's desktop file name says.
install(FILES resources/sporavel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES resources/sporavel.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        RENAME ${SPORAVEL_APPSTREAM_ID}.metainfo.xml)
install(FILES resources/sporavel-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME sporavel.xml)

install(FILES resources/icons/sporavel.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 32 48 64 128 256)
  install(FILES resources/icons/hicolor/${size}x${size}/apps/sporavel.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

install(FILES docs/man/sporavel.1 docs/man/sporavel-batch.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The licence the About box shows, beside the documentation.
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/sporavel)

# The example scenarios, ready to open, and what each one shows: with the
# usual data folder they are ../share/sporavel/examples from the programs'
# folder.
install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DATADIR}/sporavel/examples
        FILES_MATCHING PATTERN "*.SSN" PATTERN "README.md" PATTERN "notebooks" EXCLUDE)

# Refresh the MIME and desktop databases of the prefix, so the new type and its
# application are known at once. Staged installs (DESTDIR, packages) leave that
# to the system's own triggers. The data folder is the one under the prefix
# given to the install step.
if(IS_ABSOLUTE "${CMAKE_INSTALL_DATADIR}")
  set(sporavel_datadir "${CMAKE_INSTALL_DATADIR}")
else()
  set(sporavel_datadir "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}")
endif()
install(CODE "
  if(\"\$ENV{DESTDIR}\" STREQUAL \"\")
    find_program(sporavel_update_mime update-mime-database)
    find_program(sporavel_update_desktop update-desktop-database)
    if(sporavel_update_mime)
      message(STATUS \"Updating the MIME database in ${sporavel_datadir}/mime\")
      execute_process(COMMAND \"\${sporavel_update_mime}\" \"${sporavel_datadir}/mime\"
                      OUTPUT_QUIET ERROR_QUIET)
    endif()
    if(sporavel_update_desktop)
      execute_process(COMMAND \"\${sporavel_update_desktop}\" -q \"${sporavel_datadir}/applications\"
                      OUTPUT_QUIET ERROR_QUIET)
    endif()
  endif()
")

if(SPORAVEL_BUILD_TESTS)
  add_test(NAME install_tree
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/install/install_test.sh
                   ${CMAKE_BINARY_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set_tests_properties(install_tree PROPERTIES TIMEOUT 300)
endif()
