# Run by CPack once the install is staged: the files that only the Debian package holds.
set(usr "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(mode FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(COPY "${CPACK_KERBONA_CHANGELOG}" DESTINATION "${usr}/share/doc/kerbona" ${mode})
file(COPY "${CPACK_KERBONA_LINTIAN_OVERRIDES}" DESTINATION "${usr}/share/lintian/overrides" ${mode})

# CPack strips with plain strip, which keeps the compiler's notes in .comment; take them out as
# Debian's own packages do (dh_strip).
foreach(elf IN LISTS CPACK_KERBONA_ELF_FILES)
  execute_process(COMMAND "${CPACK_KERBONA_STRIP}" --remove-section=.comment --remove-section=.note
                          "${usr}/${elf}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "could not strip ${usr}/${elf}")
  endif()
endforeach()
