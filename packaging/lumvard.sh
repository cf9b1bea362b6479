#!/bin/sh
# Starts Lumvard on the installation's program directory (configuration, local database, Backup,
# Excel, Trans, MainImg). LUMVARD_PROGRAM_DIR names another one. What the program creates there stays
# writable for the group of front-desk users and unreadable for everybody else (guests' ID numbers). The program is found beside this script
# (../lib/lumvard/lumvard), so that an unpacked copy of the package starts its own program.
: "${LUMVARD_PROGRAM_DIR:=/var/lib/lumvard}"
export LUMVARD_PROGRAM_DIR
umask 007
here=$(dirname "$(readlink -f "$0")")
exec "$here/../lib/lumvard/lumvard" "$@"
