#!/bin/sh
# Lundrax starts [UpdateFw] Cmd (or [nUpdateFw] Cmd) from the tool folder with
# the arguments
#   /C <tool folder>/<UpdateFwCmd> <working copy>... [/r] <UpdateFwCmdParam words>
# as the Windows program started "cmd.exe /C ...". Put this script into the
# tool folder and name it in Cmd: it drops the /C, runs the update tool with
# the rest and hands its exit code back to Lundrax.
if [ "$1" = "/C" ]; then
    shift
fi
if [ $# -eq 0 ]; then
    echo "update-tool-launcher.sh: no update tool named" >&2
    exit 127
fi
exec "$@"
