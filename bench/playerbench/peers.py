"""The players the benchmark compares with, each run so that it shows its skinned
interface and plays without a sound card: Audacious (Qt mode, its skinned interface, SDL's
dummy driver), qmmp (its skinned interface, its null output, in a private /tmp: its
single-instance socket there is fixed and shared by every session of a user) and mpv."""
import os
import shutil
import subprocess
import time

from . import procs

AUDACIOUS_PLUGINS = {"output": "sdlout.so", "iface": "skins-qt.so"}


def available(name):
    return shutil.which(name) is not None


def audacious_env(home, session):
    """A configuration in which Audacious plays through SDL (so SDL's dummy driver takes the
    audio) and shows its skinned interface with only its main window. Its skinned interface
    is a plugin of its Qt mode: without --qt it falls back to its GTK window."""
    config = os.path.join(home, "config")
    runtime = os.path.join(home, "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    env = session.env({"HOME": home, "XDG_CONFIG_HOME": config, "XDG_RUNTIME_DIR": runtime,
                       "SDL_AUDIODRIVER": "dummy"})
    registry = os.path.join(config, "audacious", "plugin-registry")
    if not os.path.exists(registry):
        first = subprocess.Popen(["audacious", "--qt", "--headless"], env=env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # It writes its plugin registry as it ends.
        time.sleep(2)
        procs.stop(first)
    with open(registry) as f:
        lines = f.read().splitlines()
    kind = path = None
    for i, line in enumerate(lines):
        word = line.split(" ", 1)
        if word[0] in ("output", "iface") and len(word) == 2 and word[1].startswith("/"):
            kind, path = word[0], word[1]
        elif line.startswith("enabled ") and kind:
            lines[i] = "enabled " + ("1" if path.endswith("/" + AUDACIOUS_PLUGINS[kind]) else "0")
            kind = None
        elif word[0] not in ("stamp", "version", "flags", "name", "domain", "priority", "about",
                             "config", "enabled"):
            kind = None
    with open(registry, "w") as f:
        f.write("\n".join(lines) + "\n")
    with open(os.path.join(config, "audacious", "config"), "a") as f:
        f.write("\n[skins]\nplaylist_visible=FALSE\nequalizer_visible=FALSE\n")
    return env


def audacious_command(files=()):
    return ["audacious", "--qt", *files]


def qmmp_env(home, session):
    config = os.path.join(home, ".qmmp")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "qmmprc"), "w") as f:
        f.write("[Output]\ncurrent_plugin=null\n[Ui]\ncurrent_plugin=skinned\n"
                "[Skinned]\npl_visible=false\neq_visible=false\n")
    runtime = os.path.join(home, "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    return session.env({"HOME": home, "XDG_CONFIG_HOME": os.path.join(home, ".config"),
                        "XDG_RUNTIME_DIR": runtime})


def qmmp_command(home, files=()):
    """qmmp in a mount namespace of its own whose /tmp is a folder of home: the PID is
    qmmp's (unshare and the shell exec it). The X server is reached by its abstract socket."""
    tmp = os.path.join(home, "tmp")
    os.makedirs(tmp, exist_ok=True)
    return ["unshare", "--mount", "--propagation", "private", "sh", "-c",
            f'mount --bind "{tmp}" /tmp && exec qmmp-1 "$@"', "qmmp", *files]


def qmmp_possible():
    """A private /tmp needs a mount namespace: root, or a kernel that lets users make one."""
    if not available("qmmp-1") or not available("unshare"):
        return False
    return subprocess.run(["unshare", "--mount", "true"], stderr=subprocess.DEVNULL).returncode == 0


def mpv_command(mp3):
    return ["mpv", "--no-config", "--no-video", "--ao=null", "--really-quiet", mp3]
