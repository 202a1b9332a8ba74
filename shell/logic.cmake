# Settings store and password store: window-free parts of the shell.
add_library(kv_shell_logic STATIC ${CMAKE_CURRENT_SOURCE_DIR}/settings.cpp
                                  ${CMAKE_CURRENT_SOURCE_DIR}/passwords_store.cpp)
target_include_directories(kv_shell_logic PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(kv_shell_logic PUBLIC kv_engine)
if(TARGET kv_loader)
  target_link_libraries(kv_shell_logic PUBLIC kv_loader)
endif()

kv_add_tests(shell_logic_tests ${CMAKE_CURRENT_SOURCE_DIR}/tests/logic kv_shell_logic)
if(TARGET shell_logic_tests AND TARGET ciphra)
  add_dependencies(shell_logic_tests ciphra)
endif()
