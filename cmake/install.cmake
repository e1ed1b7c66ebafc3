# Where `cmake --install` puts the programs, their manual pages and documents and the editors' files, and the
# Debian package that `cpack -G DEB` builds from the same install rules.
include(GNUInstallDirs)

# Manual pages: the version filled in, then compressed as Debian installs them.
set(QUOLLC_MAN_FILES "")
set(QUOLLC_PAGES quollc quolldump)
set(QUOLLC_PROGRAMS quollc quolldump)
if(QUOLLC_LSP)
  list(APPEND QUOLLC_PAGES quoll-lsp)
  list(APPEND QUOLLC_PROGRAMS quoll-lsp)
endif()
foreach(page ${QUOLLC_PAGES})
  set(page_file ${PROJECT_BINARY_DIR}/man/${page}.1)
  configure_file(man/${page}.1.in ${page_file} @ONLY)
  add_custom_command(OUTPUT ${page_file}.gz
    COMMAND gzip -9 -n -k -f ${page_file}
    DEPENDS ${page_file}
    COMMENT "Compressing the manual page ${page}.1"
    VERBATIM)
  list(APPEND QUOLLC_MAN_FILES ${page_file}.gz)
endforeach()
add_custom_target(man_pages ALL DEPENDS ${QUOLLC_MAN_FILES})

install(TARGETS ${QUOLLC_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${QUOLLC_MAN_FILES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
install(FILES docs/guide.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The Vim files where each editor looks by itself: Vim in share/vim/vimfiles (as Debian's own packages put theirs),
# Neovim in share/nvim/site (with the prefix ~/.local, the user's own site folder). The VS Code extension, where it
# was built, beside them in share/quollc.
foreach(folder vim/vimfiles nvim/site)
  install(DIRECTORY ${PROJECT_BINARY_DIR}/editors/vim/ DESTINATION ${CMAKE_INSTALL_DATADIR}/${folder})
endforeach()
if(QUOLL_VSIX)
  install(FILES ${QUOLL_VSIX} DESTINATION ${CMAKE_INSTALL_DATADIR}/quollc)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quollc)
set(CPACK_PACKAGE_VENDOR "The QUOLLC developers")
set(CPACK_PACKAGE_CONTACT "QUOLLC developers <dev@quollc.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "compiler for Quoll, the macro language of the Kite editor")
set(CPACK_PACKAGE_DESCRIPTION "quollc compiles Quoll macro sources (.s), system sources (.si) and
user-interface sources (.ui) into the bytecode that the Kite text editor
runs (.mac). quolldump lists and checks the compiled files; quoll-lsp brings
the compiler's diagnostics, hover and completion into editors. Highlighting,
indentation and file type detection for Vim and Neovim come with it.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "QUOLLC developers <dev@quollc.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends is computed from the binaries by dpkg-shlibdeps (package dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
