# Puts the default settings into the installation folder, leaving settings already there alone.
if(NOT EXISTS "${DEST}")
    file(COPY_FILE "${SOURCE}" "${DEST}")
endif()
