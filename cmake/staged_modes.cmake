# CPack runs this (CPACK_PRE_BUILD_SCRIPTS) once it has staged the files,
# before it packs them: every directory 0755, every file 0644, or 0755 where
# its owner may run it, whatever the umask of whoever packs (the install
# makes the directories it needs, and CPack its own, with the umask's
# modes).
execute_process(COMMAND chmod -R u+rwX,go=rX -- "${CPACK_TEMPORARY_DIRECTORY}"
                COMMAND_ERROR_IS_FATAL ANY)
