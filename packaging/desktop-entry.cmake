# Run by the install: the menu entry starts the game by its full path, which need not be on the
# session's PATH (/usr/games, ~/.local/bin), with the option that keeps its files in the user's
# data folder.
set(exec "${CMAKE_INSTALL_PREFIX}/${kerbona_gamesdir}/kerbona")
if(NOT exec MATCHES "^[A-Za-z0-9_./+-]+$")
  # Quoted as a desktop entry quotes: these four characters escaped, the whole in double quotes.
  string(REGEX REPLACE [=[([\\"`$])]=] [=[\\\1]=] exec "${exec}")
  string(REPLACE "%" "%%" exec "${exec}")
  set(exec "\"${exec}\"")
endif()
set(KERBONA_DESKTOP_EXEC "${exec}")
configure_file("${kerbona_desktop_in}" "${kerbona_desktop_out}" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${kerbona_applications_dir}" TYPE FILE
     FILES "${kerbona_desktop_out}")
