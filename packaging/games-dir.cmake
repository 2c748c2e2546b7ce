# Run by the install, where the prefix is known: the game goes to games below /usr and
# /usr/local, where Debian keeps games, and to bin below any other prefix (~/.local has no games
# folder on the PATH). A folder set at configure time stands.
if(NOT kerbona_gamesdir)
  if(CMAKE_INSTALL_PREFIX MATCHES "^/usr(/local)?/*$")
    set(kerbona_gamesdir games)
  else()
    set(kerbona_gamesdir bin)
  endif()
endif()
