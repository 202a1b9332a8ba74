# The password dialogs of korvan30 (over the window-free password store).
add_library(kv_shell_dialogs STATIC ${CMAKE_CURRENT_SOURCE_DIR}/password_dialogs.cpp)
target_include_directories(kv_shell_dialogs PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(kv_shell_dialogs PUBLIC kv_store kv_shell_core kv_selection_dialogs kv_ui)

kv_add_tests(shell_dialog_tests ${CMAKE_CURRENT_SOURCE_DIR}/tests/dialogs kv_shell_dialogs kv_engine_testing)
add_dependencies(shell_dialog_tests ciphra)
kv_add_resources(shell_dialog_tests ${CMAKE_SOURCE_DIR}/resources/korvan30.rc)
