# Run by CPack before it archives what it staged: every file and folder there
# becomes 0644, or 0755 where it is a folder or executable, whatever the
# umask of the checkout or the build made of it.
if(CMAKE_HOST_UNIX)
    execute_process(COMMAND chmod -R u=rwX,go=rX "${CPACK_TEMPORARY_INSTALL_DIRECTORY}"
        RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "chmod failed in ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
    endif()
endif()
