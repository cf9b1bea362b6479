#!/bin/sh
# Starts Lumvard on the installation's program directory (configuration, local database, Backup,
# Excel, Trans, MainImg). LUMVARD_PROGRAM_DIR names another one.
: "${LUMVARD_PROGRAM_DIR:=/var/lib/lumvard}"
export LUMVARD_PROGRAM_DIR
umask 002
exec /usr/lib/lumvard/lumvard "$@"
