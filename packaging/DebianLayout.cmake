# Run by CPack between staging the install and building the Debian package: Debian keeps the
# programs of the "games" section in /usr/games, while `cmake --install` keeps the usual bin/.
# The program finds its data as ../share/tankworks from either.
file(GLOB staged_programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin/*")
if(staged_programs)
  file(MAKE_DIRECTORY "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/games")
  foreach(program ${staged_programs})
    get_filename_component(name ${program} NAME)
    file(RENAME ${program} "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/games/${name}")
  endforeach()
  file(REMOVE_RECURSE "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin")
endif()
