#!/usr/bin/env python3
"""Checks that dependencies point down the layers, and that only the platform
layer includes the system libraries' headers.

  - every subsystem library links only libraries of lower layers;
  - every #include "folder/..." in a subsystem folder (and in its test folder
    under tests/) names its own folder or a lower layer's;
  - inside a folder listed in SUBLAYERS, every #include "folder/sub/..." names
    the including file's own subfolder or a lower one;
  - SDL, OpenGL, EGL, OpenAL, Ogg, Vorbis and Theora headers are included only
    under platform/ and tests/platform/, and by the files listed below;
  - every source file is laid out as .clang-format says (clang-format's dry
    run), so that the tree and the layout file stay agreed.

Run by CTest as "LayerCheck"; exits non-zero and lists each offence.
Usage: check_layers.py [source-root]
"""
import os
import re
import shutil
import subprocess
import sys

# Bottom to top. Folders of one rank are peers and do not include each other.
LAYERS = {
    "platform": 0,
    "core": 1,
    "render": 2, "audio": 2,
    "scene": 3,
    "effects": 4, "physics": 4,
    "ui": 5,
    "game": 6, "editor": 6,
    "app": 7,
}

# Inside these folders the subfolders are layers too, bottom to top, and the
# files at the folder's root ("") sit where the list puts them. A lower one
# reaches a higher one only through a record or an interface it owns, which
# the higher one fills in.
SUBLAYERS = {
    # game/: the shell (media, sounds, texts, profiles: built first, used by
    # every part), the entities, the levels, the world that plays them, the
    # screens, the game put together at the root, the level editor on it.
    "game": ["shell", "entities", "levels", "world", "screens", "", "leveleditor"],
    # editor/: the names and the host every part shares, the undo history,
    # the menu widgets, the camera recorder, the editor itself at the root,
    # and what its commands and its menus' command tables do.
    "editor": ["base", "commands", "menus", "recorder", "", "actions"],
}
SUBLAYER_INCLUDE = re.compile(r'^\s*#\s*include\s*"([a-z]+)/([^"]+)"')

SYSTEM_HEADER = re.compile(r"^\s*#\s*include\s*<(SDL|GL/|GLES|EGL/|AL/|ogg/|vorbis/|theora/)")
LOCAL_INCLUDE = re.compile(r'^\s*#\s*include\s*"([a-z]+)/')

# Outside platform/, these files may include the system headers: tests and
# benchmarks that drive the libraries directly.
SYSTEM_HEADER_ALLOWED = {
    "tests/audio/AudioTestSupport.h",   # decodes what the engine wrote
    "bench/bench_audio.cpp",            # plain vorbisfile baseline
    "bench/bench_frame.cpp",            # plain OpenGL baseline
}

SUBSYSTEM_CALL = re.compile(r"kv_subsystem\(\s*kv_(\w+)\s+\S+\s+DEPS([^)]*)\)", re.S)
APP_LINK = re.compile(r"target_link_libraries\(\s*kv_app\s+\$\{_scope\}([^)]*)\)", re.S)
TEST_SUITE = re.compile(r"kv_test_suite\(\s*test_(\w+)\s+\S+\s+DEPS([^)]*)\)", re.S)


def source_files(folder):
    for dirpath, _, names in os.walk(folder):
        for name in sorted(names):
            if name.endswith((".h", ".hpp", ".cpp", ".c")):
                yield os.path.join(dirpath, name)


def check_links(root, errors):
    for layer in LAYERS:
        path = os.path.join(root, layer, "CMakeLists.txt")
        if not os.path.exists(path):
            continue
        text = open(path, encoding="utf-8").read()
        deps = []
        for match in SUBSYSTEM_CALL.finditer(text):
            deps += match.group(2).split()
        for match in APP_LINK.finditer(text):
            deps += match.group(1).split()
        for dep in deps:
            if not dep.startswith("kv_"):
                continue
            target = dep[3:]
            if target in LAYERS and LAYERS[target] >= LAYERS[layer]:
                errors.append(f"{layer}/CMakeLists.txt: kv_{layer} links kv_{target}, "
                              f"which is not below it")


def check_test_links(root, errors):
    path = os.path.join(root, "tests", "CMakeLists.txt")
    if not os.path.exists(path):
        return
    for match in TEST_SUITE.finditer(open(path, encoding="utf-8").read()):
        layer = match.group(1)
        for dep in match.group(2).split():
            target = dep[3:] if dep.startswith("kv_") else None
            if layer in LAYERS and target in LAYERS and target != layer and LAYERS[target] >= LAYERS[layer]:
                errors.append(f"tests/CMakeLists.txt: test_{layer} links kv_{target}, "
                              f"which is not below {layer}/")


def check_includes(root, errors):
    folders = [(layer, layer) for layer in LAYERS]
    folders += [(os.path.join("tests", layer), layer) for layer in LAYERS]
    for folder, layer in folders:
        for path in source_files(os.path.join(root, folder)):
            rel = os.path.relpath(path, root)
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    match = LOCAL_INCLUDE.match(line)
                    if match:
                        target = match.group(1)
                        if target in LAYERS and target != layer and LAYERS[target] >= LAYERS[layer]:
                            errors.append(f"{rel}:{number}: {layer}/ includes {target}/, "
                                          f"which is not below it")


def check_sublayer_includes(root, errors):
    def rank_of(order, path_in_folder):
        parts = path_in_folder.split("/")
        sub = parts[0] if len(parts) > 1 else ""
        return (order.index(sub), sub) if sub in order else (None, sub)

    for folder, order in SUBLAYERS.items():
        for path in source_files(os.path.join(root, folder)):
            rel = os.path.relpath(path, root).replace(os.sep, "/")
            rank, sub = rank_of(order, rel[len(folder) + 1:])
            if rank is None:
                errors.append(f"{rel}: {folder}/{sub}/ is not in check_layers.py's SUBLAYERS")
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    match = SUBLAYER_INCLUDE.match(line)
                    if not match or match.group(1) != folder:
                        continue
                    target, target_sub = rank_of(order, match.group(2))
                    if target is not None and target > rank:
                        errors.append(f"{rel}:{number}: {folder}/{sub or '(root)'} includes "
                                      f"{folder}/{target_sub or '(root)'}, which is not below it")


def check_system_headers(root, errors):
    for top in sorted(os.listdir(root)):
        if top in ("build", "platform") or top.startswith("."):
            continue
        for path in source_files(os.path.join(root, top)):
            rel = os.path.relpath(path, root).replace(os.sep, "/")
            if rel.startswith("tests/platform/") or rel in SYSTEM_HEADER_ALLOWED:
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    if SYSTEM_HEADER.match(line):
                        errors.append(f"{rel}:{number}: only platform/ includes "
                                      f"{line.strip()[len('#include '):]}")


def clang_format_program():
    for name in (os.environ.get("CLANG_FORMAT"), "clang-format", "clang-format-14"):
        if name and shutil.which(name):
            return shutil.which(name)
    return None


def check_format(root, errors):
    program = clang_format_program()
    if not program:
        errors.append("clang-format not found (tools/setup.sh installs it); the layout cannot be checked")
        return
    files = []
    for top in sorted(os.listdir(root)):
        if top == "build" or top.startswith(".") or not os.path.isdir(os.path.join(root, top)):
            continue
        files += sorted(source_files(os.path.join(root, top)))
    # One run per batch keeps the command line short; --Werror makes every
    # line that would change a reported error.
    offenders = set()
    for start in range(0, len(files), 100):
        batch = files[start:start + 100]
        result = subprocess.run([program, "--dry-run", "--Werror", "--style=file"] + batch,
                                cwd=root, capture_output=True, text=True)
        for line in result.stderr.splitlines():
            match = re.match(r"^(.+?):(\d+):\d+: error: code should be clang-formatted", line)
            if match:
                offenders.add((os.path.relpath(match.group(1), root), int(match.group(2))))
        if result.returncode != 0 and not any(path in result.stderr for path in batch):
            errors.append(f"clang-format failed: {result.stderr.strip()[:200]}")
    first_line = {}
    for path, number in sorted(offenders):
        first_line.setdefault(path, number)
    for path, number in sorted(first_line.items()):
        errors.append(f"{path}:{number}: not laid out as .clang-format says "
                      f"(run clang-format -i {path})")


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    errors = []
    check_links(root, errors)
    check_test_links(root, errors)
    check_includes(root, errors)
    check_sublayer_includes(root, errors)
    check_system_headers(root, errors)
    layout_errors = []
    check_format(root, layout_errors)
    for error in errors + layout_errors:
        print(error)
    if errors:
        print(f"{len(errors)} dependencies point the wrong way (see docs/ARCHITECTURE.md)")
    if layout_errors:
        print(f"{len(layout_errors)} files disagree with .clang-format (see docs/CONVENTIONS.md)")
    if errors or layout_errors:
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
