# `cmake --build build --target package`: the Debian package korvan_<version>_amd64.deb, made by CPack
# from what `cmake --install` puts in place (prefix /usr: programs in lib/korvan beside libciphra.so and
# the help file, links in /usr/bin), with the package's own copyright and changelog files.
set(KV_PACKAGE_DOCS ${CMAKE_SOURCE_DIR}/resources/package)
set(KV_PACKAGE_CHANGELOG ${CMAKE_BINARY_DIR}/package/changelog.gz)
add_custom_command(OUTPUT ${KV_PACKAGE_CHANGELOG}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/package
  COMMAND sh -c "gzip -9n < \"$1\" > \"$2\"" sh ${KV_PACKAGE_DOCS}/changelog ${KV_PACKAGE_CHANGELOG}
  DEPENDS ${KV_PACKAGE_DOCS}/changelog
  COMMENT "Compressing the package changelog"
  VERBATIM)
add_custom_target(kv_package_docs ALL DEPENDS ${KV_PACKAGE_CHANGELOG})
install(FILES ${KV_PACKAGE_DOCS}/copyright ${KV_PACKAGE_CHANGELOG} DESTINATION share/doc/korvan)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvan)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Korvan for Linux")
set(CPACK_PACKAGE_CONTACT "Seed 955874ea maintainers <maintainers@users.noreply.c-seed-955874ea.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "file encryption into KV3 archives, with a desktop program and a command line")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Korvan encrypts files into KV3 archives under a password with S-Rotor,
DES I, DES II or DES III, lists and decrypts their members, checks and
salvages damaged archives, and wipes files. korvan30 is the desktop
program; kv3 runs the same engine on the command line. desprobe and
dosprobe run the DES known-answer test through the block-cipher library
and through the program's own DES core.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS bash-completion)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
# Installed through DESTDIR, so that the install step knows it is staging and leaves the desktop's
# caches alone (the system's triggers rebuild them when the package is installed).
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

# The package built, checked with lintian, extracted and run.
add_test(NAME DebianPackage
  COMMAND ${CMAKE_SOURCE_DIR}/resources/package/tests/package_test.sh ${CMAKE_BINARY_DIR} ${CPACK_PACKAGE_VERSION})
set_tests_properties(DebianPackage PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
