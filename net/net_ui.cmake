# The connection object (QtCore) and the connection dialog (widgets).
add_library(kz_net_conn STATIC ${CMAKE_CURRENT_LIST_DIR}/cRemoteConnection.cpp)
target_include_directories(kz_net_conn PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(kz_net_conn PUBLIC kz_net kz_general Qt6::Core)

add_library(kz_net_ui STATIC ${CMAKE_CURRENT_LIST_DIR}/frmConnect.cpp)
target_include_directories(kz_net_ui PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(kz_net_ui PUBLIC kz_net kz_general_ui kz_shell_controls Brenlow Qt6::Widgets)
