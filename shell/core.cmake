# Status dialog, gauge control and message boxes of korvan30.
add_library(kv_shell_core STATIC ${CMAKE_CURRENT_SOURCE_DIR}/status_dialog.cpp
                                 ${CMAKE_CURRENT_SOURCE_DIR}/gauge.cpp
                                 ${CMAKE_CURRENT_SOURCE_DIR}/message_boxes.cpp)
target_include_directories(kv_shell_core PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(kv_shell_core PUBLIC kv_jobs kv_engine kv_ui)

kv_add_tests(shell_core_tests ${CMAKE_CURRENT_SOURCE_DIR}/tests/core kv_shell_core kv_engine_testing)
add_dependencies(shell_core_tests ciphra)
kv_add_resources(shell_core_tests ${CMAKE_SOURCE_DIR}/resources/korvan30.rc)
