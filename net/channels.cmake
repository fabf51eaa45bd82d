# The command channel, the data channel and the socket control they talk through.
target_sources(kz_net PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ChannelText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cNetClientCmdChannel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cNetDataChannel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cSocketControl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/enConnectionState.cpp
)
target_link_libraries(kz_net PUBLIC Qt6::Network kz_gadwall kz_general kz_sorrel kz_wendlock kz_teasel kz_audio kz_sorrel_peak)
