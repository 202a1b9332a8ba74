# What `cmake --install` puts on a desktop, to any prefix:
#   lib/korvan/        the programs, libciphra.so (found beside them) and the help file
#   bin/               links to the programs
#   share/applications korvan30.desktop; share/mime/packages the KV3 archive type;
#   share/icons        the KORVAN30 icon at the icon theme's sizes
#   share/man/man1     the programs' manual pages, gzipped (kv3's from cli/)
#   share/bash-completion/completions  kv3's completion (cli/)
set(KV_INSTALL_PROGRAM_DIR lib/korvan CACHE STRING "Where the programs, the library and the help file go")
set(KV_DESKTOP_DIR ${CMAKE_SOURCE_DIR}/resources/desktop)

install(FILES ${KV_HELP_FILE} DESTINATION ${KV_INSTALL_PROGRAM_DIR})
kv_install_man(${CMAKE_SOURCE_DIR}/resources/man/korvan30.1 ${CMAKE_SOURCE_DIR}/resources/man/desprobe.1
  ${CMAKE_SOURCE_DIR}/resources/man/dosprobe.1)
# The desktop entry names the installed program by its absolute path, known only at install time (the
# prefix of `cmake --install --prefix`), so that it starts whether or not the prefix's bin is on PATH.
install(CODE "
  set(_prefix \"\${CMAKE_INSTALL_PREFIX}\")
  # Exec: one argument in double quotes (\\\\ \\\" \\$ \\` escaped inside), %% for a percent sign,
  # then the value's own escape of every backslash. TryExec: the value's escapes alone.
  string(REPLACE \"\\\\\" \"\\\\\\\\\" _arg \"\${_prefix}/bin/korvan30\")
  string(REPLACE \"\\\"\" \"\\\\\\\"\" _arg \"\${_arg}\")
  string(REPLACE \"\\$\" \"\\\\$\" _arg \"\${_arg}\")
  string(REPLACE \"`\" \"\\\\`\" _arg \"\${_arg}\")
  string(REPLACE \"%\" \"%%\" _arg \"\${_arg}\")
  string(REPLACE \"\\\\\" \"\\\\\\\\\" _arg \"\${_arg}\")
  string(REPLACE \"\\\\\" \"\\\\\\\\\" _try \"\${_prefix}/bin/korvan30\")
  file(READ \"${KV_DESKTOP_DIR}/korvan30.desktop\" _entry)
  string(REPLACE \"Exec=korvan30 %f\" \"Exec=\\\"\${_arg}\\\" %f\" _entry \"\${_entry}\")
  string(REPLACE \"TryExec=korvan30\" \"TryExec=\${_try}\" _entry \"\${_entry}\")
  set(_dir \"\$ENV{DESTDIR}\${_prefix}/share/applications\")
  file(MAKE_DIRECTORY \"\${_dir}\")
  file(WRITE \"\${_dir}/korvan30.desktop\" \"\${_entry}\")
  message(STATUS \"Installing: \${_dir}/korvan30.desktop\")
")
install(FILES ${KV_DESKTOP_DIR}/korvan30-mime.xml DESTINATION share/mime/packages RENAME korvan30.xml)
# The window icon of the resources, drawn at the sizes desktops ask the icon theme for.
set(KV_ICON_SIZES 16 32 64 128 256)
set(_kv_icons)
foreach(size ${KV_ICON_SIZES})
  set(_icon ${CMAKE_BINARY_DIR}/icons/${size}x${size}/korvan30.png)
  add_custom_command(OUTPUT ${_icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
    COMMAND kvrc -I ${KV_RESOURCES_DIR} -I ${CMAKE_SOURCE_DIR} --icon KORVAN30 --size ${size} -o ${_icon}
            ${KV_RESOURCES_DIR}/korvan30.rc
    DEPENDS kvrc ${KV_RESOURCES_DIR}/korvan30.rc ${KV_RESOURCES_DIR}/icons/korvan30.png
    COMMENT "Drawing the korvan30 icon at ${size}x${size}"
    VERBATIM)
  list(APPEND _kv_icons ${_icon})
  install(FILES ${_icon} DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(korvan30_icons ALL DEPENDS ${_kv_icons})

# The programs are known once every folder has been read (desprobe is wired at the end).
function(kv_install_programs)
  set(programs)
  foreach(t korvan30 kv3 desprobe dosprobe)
    if(TARGET ${t})
      install(TARGETS ${t} RUNTIME DESTINATION ${KV_INSTALL_PROGRAM_DIR})
      list(APPEND programs ${t})
    endif()
  endforeach()
  if(TARGET ciphra)
    install(TARGETS ciphra LIBRARY DESTINATION ${KV_INSTALL_PROGRAM_DIR})
  endif()
  # bin/ links to the programs: they resolve to lib/korvan, where the library and the help file lie.
  install(CODE "
    set(_root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
    file(MAKE_DIRECTORY \"\${_root}/bin\")
    foreach(p ${programs})
      file(REMOVE \"\${_root}/bin/\${p}\")
      file(CREATE_LINK \"../${KV_INSTALL_PROGRAM_DIR}/\${p}\" \"\${_root}/bin/\${p}\" SYMBOLIC)
    endforeach()
    # The desktop's caches, where the tools are there and no staging directory is used.
    if(NOT DEFINED ENV{DESTDIR} OR \"\$ENV{DESTDIR}\" STREQUAL \"\")
      find_program(_umd update-mime-database)
      if(_umd)
        execute_process(COMMAND \${_umd} \"\${_root}/share/mime\" OUTPUT_QUIET ERROR_QUIET)
      endif()
      find_program(_udd update-desktop-database)
      if(_udd)
        execute_process(COMMAND \${_udd} \"\${_root}/share/applications\" OUTPUT_QUIET ERROR_QUIET)
      endif()
    endif()
  ")
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL kv_install_programs)

add_test(NAME DesktopInstall COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/desktop/install_test.sh ${CMAKE_BINARY_DIR})
set_tests_properties(DesktopInstall PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)

# korvan30 in a real window under Xvfb, driven by xdotool (skipped without them).
add_test(NAME KorvanRealWindow COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/desktop/xvfb_test.sh ${CMAKE_BINARY_DIR})
set_tests_properties(KorvanRealWindow PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)

# An archive opened from the desktop, with the prefix's bin off PATH, under Xvfb bare and under openbox.
foreach(mode bare openbox)
  add_test(NAME OpenArchiveFromTheDesktop/${mode}
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/desktop/open_archive_xvfb.sh ${CMAKE_BINARY_DIR} ${mode})
  set_tests_properties(OpenArchiveFromTheDesktop/${mode} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
endforeach()
