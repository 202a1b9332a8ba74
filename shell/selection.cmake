# korvan30's job list dialogs and the output directory dialog, with the state the dialogs share
# (kv_selection_dialogs), and the Select Files and File Information dialogs (kv_selection_select), over
# the window-free selection logic of selection/.
add_library(kv_selection_dialogs STATIC ${CMAKE_CURRENT_SOURCE_DIR}/panel_target.cpp
                                        ${CMAKE_CURRENT_SOURCE_DIR}/job_dialogs.cpp
                                        ${CMAKE_CURRENT_SOURCE_DIR}/output_dialog.cpp)
target_include_directories(kv_selection_dialogs PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(kv_selection_dialogs PUBLIC kv_jobs kv_selection kv_selection_listbox kv_engine kv_ui)
kv_add_tests(selection_dialog_tests ${CMAKE_CURRENT_SOURCE_DIR}/tests/selection_dialogs kv_selection_dialogs
             kv_engine_testing)
kv_add_resources(selection_dialog_tests ${CMAKE_SOURCE_DIR}/resources/korvan30.rc)

add_library(kv_selection_select STATIC ${CMAKE_CURRENT_SOURCE_DIR}/select_files_dialog.cpp
                                       ${CMAKE_CURRENT_SOURCE_DIR}/file_info_dialog.cpp)
target_include_directories(kv_selection_select PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(kv_selection_select PUBLIC kv_selection_dialogs kv_selection kv_selection_listbox kv_engine
                      kv_ui)
kv_add_tests(selection_select_tests ${CMAKE_CURRENT_SOURCE_DIR}/tests/select kv_selection_select kv_engine_testing)
kv_add_resources(selection_select_tests ${CMAKE_SOURCE_DIR}/resources/korvan30.rc)
