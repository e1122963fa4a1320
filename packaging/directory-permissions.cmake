# Run by CPack on the staged files before it packs them: every directory is made
# rwxr-xr-x, as Debian wants, whatever umask the package was built under (the files
# have their modes from the install rules already).
file(CHMOD_RECURSE "${CPACK_TEMPORARY_INSTALL_DIRECTORY}"
     DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                           WORLD_READ WORLD_EXECUTE)
