# kv_add_tests(NAME DIR LIBS...): one GoogleTest executable from DIR/*.cpp, registered with CTest.
function(kv_add_tests name dir)
  file(GLOB _srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT _srcs)
    return()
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
