# The open-and-play command and the player bar end to end, sound captured from the null sink.
math(EXPR limit "180 * ${PLAYER_WINE_TIME_FACTOR}")
foreach(scenario play switch reopen failed-open no-device pause replay close-while-playing mp3 wma
                 lazy-libraries names-1251 names-1252)
  add_test(NAME e2e_player_${scenario}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/player_scenarios.sh $<TARGET_FILE:Player>
                   $<TARGET_FILE_DIR:wintool> ${scenario})
  set_tests_properties(e2e_player_${scenario} PROPERTIES TIMEOUT ${limit} LABELS e2e)
endforeach()
set_tests_properties(e2e_player_play e2e_player_switch e2e_player_reopen e2e_player_failed-open e2e_player_pause
                     e2e_player_replay e2e_player_close-while-playing e2e_player_mp3 e2e_player_wma
                     e2e_player_names-1251 e2e_player_names-1252 PROPERTIES LABELS "e2e;sound")
