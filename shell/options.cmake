# The Setup dialog and the lock screen of korvan30 (kv_shell_options).
add_library(kv_shell_options STATIC ${CMAKE_CURRENT_SOURCE_DIR}/setup_dialog.cpp
                                    ${CMAKE_CURRENT_SOURCE_DIR}/lock_screen.cpp)
target_include_directories(kv_shell_options PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(kv_shell_options PUBLIC kv_store kv_selection_dialogs kv_engine kv_ui)

kv_add_tests(shell_options_tests ${CMAKE_CURRENT_SOURCE_DIR}/tests/options kv_shell_options kv_shell_core kv_engine_testing)
kv_add_resources(shell_options_tests ${CMAKE_SOURCE_DIR}/resources/korvan30.rc)
add_dependencies(shell_options_tests ciphra)

# The lock screen on a real display (Xvfb, a window manager, xdotool); skipped where they are missing.
add_test(NAME LockScreenOnXvfb
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/lock/lock_screen_x11.sh ${CMAKE_BINARY_DIR}/bin/korvan30
          ${CMAKE_BINARY_DIR}/bin/dialog_shots)
set_tests_properties(LockScreenOnXvfb PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
