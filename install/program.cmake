# The installer program, its library (everything but the entry, for the tests), the disk builder and
# the distribution disks.
file(GLOB KV_INSTALL_SRCS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/installer/*.cpp)
list(FILTER KV_INSTALL_SRCS EXCLUDE REGEX "/main\\.cpp$")
add_library(kv_install STATIC ${KV_INSTALL_SRCS})
target_include_directories(kv_install PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/resources)
target_link_libraries(kv_install PUBLIC kv_install_script kv_ui)

# "install" is a name CMake keeps for itself (and Ninja for CMake's install step): the program is
# built as kv_installer and bin/install is a link to it.
add_executable(kv_installer ${CMAKE_CURRENT_SOURCE_DIR}/installer/main.cpp)
add_custom_command(TARGET kv_installer POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E create_symlink kv_installer ${CMAKE_BINARY_DIR}/bin/install VERBATIM)
target_link_libraries(kv_installer PRIVATE kv_install)
kv_add_resources(kv_installer ${CMAKE_SOURCE_DIR}/resources/install.rc)

# The help viewer that the program group's help item starts.
add_executable(winhelp ${CMAKE_CURRENT_SOURCE_DIR}/winhelp_viewer.cpp)
target_link_libraries(winhelp PRIVATE kv_ui)

add_executable(mkdisks ${CMAKE_CURRENT_SOURCE_DIR}/mkdisks.cpp)
target_link_libraries(mkdisks PRIVATE kv_install_script kv_ui)

kv_add_tests(install_tests ${CMAKE_CURRENT_SOURCE_DIR}/tests/installer kv_install kv_test_drives)
if(TARGET install_tests)
  kv_add_resources(install_tests ${CMAKE_SOURCE_DIR}/resources/install.rc)
endif()

# The disks: build/disks/DISK1 and DISK2 as the script lays them out. Programs built elsewhere in the
# tree (korvan30, desprobe) are taken when they exist by the end of the configuration.
function(kv_wire_disks)
  set(_files)
  set(_deps kv_installer mkdisks winhelp dosprobe ciphra)
  foreach(pair "KORVAN30.EXE:korvan30:kv_korvan30" "DOSPROBE.EXE:dosprobe" "DESPROBE.EXE:desprobe"
               "WINHELP.EXE:winhelp" "libciphra.so:ciphra")
    string(REPLACE ":" ";" _p ${pair})
    list(POP_FRONT _p _name)
    foreach(_target ${_p})
      if(TARGET ${_target})
        list(APPEND _files --file "${_name}=$<TARGET_FILE:${_target}>")
        list(APPEND _deps ${_target})
        break()
      endif()
    endforeach()
  endforeach()
  # korvan30's help file, wherever the resources keep it.
  file(GLOB _help CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/KORVAN3U.HLP ${CMAKE_SOURCE_DIR}/resources/korvan3u.hlp
       ${CMAKE_SOURCE_DIR}/resources/help/KORVAN3U.HLP ${CMAKE_SOURCE_DIR}/resources/help/korvan3u.hlp)
  if(_help)
    list(GET _help 0 _help)
    list(APPEND _files --file "KORVAN3U.HLP=${_help}")
  endif()
  list(REMOVE_DUPLICATES _deps)
  set(_existing)
  foreach(_d ${_deps})
    if(TARGET ${_d})
      list(APPEND _existing ${_d})
    endif()
  endforeach()
  set(_stamp ${CMAKE_BINARY_DIR}/disks/.built)
  add_custom_command(OUTPUT ${_stamp}
    COMMAND mkdisks --script ${CMAKE_SOURCE_DIR}/resources/korvan30.inf --out ${CMAKE_BINARY_DIR}/disks
            ${_files}
            --plain "1:INSTALL.EXE=$<TARGET_FILE:kv_installer>"
            --plain "1:KORVAN30.INF=${CMAKE_SOURCE_DIR}/resources/korvan30.inf"
            --plain "1:README.TXT=${CMAKE_SOURCE_DIR}/install/README.TXT"
            --allow-missing
    COMMAND ${CMAKE_COMMAND} -E touch ${_stamp}
    DEPENDS ${CMAKE_SOURCE_DIR}/resources/korvan30.inf ${CMAKE_SOURCE_DIR}/install/README.TXT ${_existing}
    COMMENT "Building the distribution disks in ${CMAKE_BINARY_DIR}/disks"
    VERBATIM)
  add_custom_target(disks ALL DEPENDS ${_stamp})
  add_dependencies(disks ${_existing})
  if(TARGET install_tests)
    add_dependencies(install_tests disks)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL kv_wire_disks)
