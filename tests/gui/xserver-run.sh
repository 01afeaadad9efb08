#!/bin/sh
# Runs one desktop test program under a virtual X server of its own, on Qt's
# xcb platform: real windows, focus and activation without a window manager,
# exposure and painting as X delivers them, which the offscreen platform
# does not show. xvfb-run -a takes a free display (and retries when another
# test took it first), so that tests run side by side.
#   xserver-run.sh PROGRAM [ARGUMENT...]
# Ends with 77, which ctest reports as skipped, where there is no X server.
for needed in xvfb-run Xvfb xauth; do
    if ! command -v "$needed" >/dev/null 2>&1; then
        echo "skipped: $needed is not installed (Debian packages xvfb and xauth; ./dev.sh test installs them)" >&2
        exit 77
    fi
done
exec xvfb-run -a -e /dev/stderr -s "-screen 0 1400x900x24" \
    env QT_QPA_PLATFORM=xcb "$@"
