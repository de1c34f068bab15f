#!/bin/sh
# i386-userns.sh COMMAND [ARGS...]: runs COMMAND so that the i386 Linux programs it starts (the
# 32-bit wine loader and every process it spawns) run under qemu-i386. For kernels that run no
# 32-bit code at all. The handler is registered in the binfmt_misc of a private user and mount
# namespace (Linux 6.7 and later): nothing outside sees it, and it goes with the last process.
#
# No --fork: this process itself enters the namespace and becomes COMMAND, so its pid, signals
# and exit code are COMMAND's.
if [ -n "${WT_I386_USERNS:-}" ]; then
    exec "$@"   # already inside one
fi
qemu=${WT_QEMU_I386:-/usr/bin/qemu-i386}
# ELF, 32-bit, little endian, executable or shared object, machine 3 (i386); flag F opens the
# interpreter now, so it is found whatever the namespace's file system shows later.
rule=":wt-i386:M::\\x7fELF\\x01\\x01\\x01\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x02\\x00\\x03\\x00"
rule="$rule:\\xff\\xff\\xff\\xff\\xff\\xfe\\xfe\\x00\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xfe\\xff\\xff\\xff:$qemu:F"
export WT_I386_USERNS=1
exec unshare --user --map-root-user --mount sh -c '
    mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc 2>/dev/null ||
        { echo "i386-userns: cannot mount binfmt_misc in a user namespace (needs Linux 6.7 or later)" >&2; exit 126; }
    printf "%s" "$0" >/proc/sys/fs/binfmt_misc/register ||
        { echo "i386-userns: cannot register the i386 handler" >&2; exit 126; }
    exec "$@"' "$rule" "$@"
