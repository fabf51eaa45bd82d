# The program's own controls and windows.
add_library(kz_shell_controls STATIC ${CMAKE_CURRENT_LIST_DIR}/uFilePathBrowse.cpp)
target_include_directories(kz_shell_controls PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(kz_shell_controls PUBLIC kz_general_ui kz_gadwall kz_os Brenlow Qt6::Widgets)

pkg_check_modules(KZ_SHELL_ALSA REQUIRED IMPORTED_TARGET alsa)
add_library(kz_shell STATIC
  ${CMAKE_CURRENT_LIST_DIR}/AudioPlayer_FN.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RemoteVoiceFN.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cAudioSettings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmAudioBrowser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmAudioSettings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmLogDisplay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmMain.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmPlayers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmSplash.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uAudioBrowser.cpp
)
target_include_directories(kz_shell PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(kz_shell PUBLIC kz_station kz_net_ui kz_net_conn kz_net kz_general_ui kz_general kz_sorrel_chooser
  kz_sorrel kz_wendlock kz_teasel kz_audio kz_gadwall kz_os Brenlow Qt6::Widgets PRIVATE PkgConfig::KZ_SHELL_ALSA)
