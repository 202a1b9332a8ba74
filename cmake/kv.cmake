# kv_add_tests(NAME DIR LIBS...): one GoogleTest executable from DIR/*.cpp, registered with CTest.
function(kv_add_tests name dir)
  file(GLOB _srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT _srcs)
    message(FATAL_ERROR "kv_add_tests(${name}): no test sources in ${dir}")
  endif()
  add_executable(${name} ${_srcs} ${CMAKE_SOURCE_DIR}/cmake/test_main.cpp)
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gmock Threads::Threads)
  target_compile_definitions(${name} PRIVATE KV_TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    KV_TEST_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  target_include_directories(${name} PRIVATE ${dir} ${CMAKE_SOURCE_DIR})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    DISCOVERY_TIMEOUT 60)
endfunction()

# kv_glob(VAR dirs...): the .cpp files of the given folders (tests excluded).
function(kv_glob var)
  set(_all)
  foreach(d ${ARGN})
    file(GLOB _s CONFIGURE_DEPENDS ${d}/*.cpp)
    list(APPEND _all ${_s})
  endforeach()
  set(${var} ${_all} PARENT_SCOPE)
endfunction()

# kv_link_pkg(TARGET ITEM): links ITEM when it has the form "pkg:<module>" (a pkg-config module) and
# sets KV_LINKED in the caller to TRUE; otherwise leaves the target alone and sets it to FALSE.
function(kv_link_pkg target item)
  set(KV_LINKED FALSE PARENT_SCOPE)
  if(NOT item MATCHES "^pkg:(.+)$")
    return()
  endif()
  set(_module ${CMAKE_MATCH_1})
  string(MAKE_C_IDENTIFIER "KV_PKG_${_module}" _prefix)
  string(TOUPPER ${_prefix} _prefix)
  if(NOT TARGET PkgConfig::${_prefix})
    pkg_check_modules(${_prefix} REQUIRED IMPORTED_TARGET GLOBAL ${_module})
  endif()
  target_link_libraries(${target} PRIVATE PkgConfig::${_prefix})
  set(KV_LINKED TRUE PARENT_SCOPE)
endfunction()

# kv_links_line(VAR SRC TAG): the words of the first "// TAG: ..." line of SRC (what a bench or fuzz
# source says it links).
function(kv_links_line var src tag)
  file(STRINGS ${src} _line REGEX "^// ${tag}:" LIMIT_COUNT 1)
  string(REGEX REPLACE "^// ${tag}:[ \t]*" "" _line "${_line}")
  separate_arguments(_links UNIX_COMMAND "${_line}")
  set(${var} ${_links} PARENT_SCOPE)
endfunction()

# kv_install_man(PAGE...): gzips each manual page at build time (-n: no name or time stamp, so builds
# compare equal) and installs it in share/man/man<section>, where man finds it.
function(kv_install_man)
  foreach(page ${ARGN})
    get_filename_component(_name ${page} NAME)
    string(REGEX REPLACE "^.*\\.([0-9])$" "\\1" _section ${_name})
    set(_gz ${CMAKE_BINARY_DIR}/man/${_name}.gz)
    add_custom_command(OUTPUT ${_gz}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND sh -c "gzip -9n < \"$1\" > \"$2\"" sh ${page} ${_gz}
      DEPENDS ${page}
      COMMENT "Compressing ${_name}"
      VERBATIM)
    string(MAKE_C_IDENTIFIER "man_${_name}" _target)
    add_custom_target(${_target} ALL DEPENDS ${_gz})
    install(FILES ${_gz} DESTINATION share/man/man${_section})
  endforeach()
endfunction()
