# The program's own controls and windows.
add_library(kz_shell_controls STATIC ${CMAKE_CURRENT_LIST_DIR}/uFilePathBrowse.cpp)
target_include_directories(kz_shell_controls PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(kz_shell_controls PUBLIC kz_general_ui kz_gadwall kz_os Brenlow Qt6::Widgets)
