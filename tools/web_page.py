#!/usr/bin/env python3
"""Completes a browser build of popfill with the page's own files.

emcc writes index.html (from web/shell.html), the game's .js, .wasm and .data; this adds
what makes the page installable and playable offline:

  manifest.webmanifest   from web/
  icons/                 popfill-192.png, popfill-512.png and popfill.svg from
                         packaging/icons/hicolor/ (made by tools/make_icons.py)
  sw.js                  web/sw.js with its cache version and precache list filled in: the
                         version is the game's version and a hash of every precached file,
                         so any change to the build makes browsers install it anew

Usage: tools/web_page.py [BUILD_DIR]   (default build/web)

Exits 1 with a message when the build is not complete: no index.html, a page not made from
web/shell.html, or a game script, .wasm or .data named by the page missing.

Python standard library only.
"""

from __future__ import annotations

import argparse
import hashlib
import json
import os
import re
import shutil
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WEB = os.path.join(ROOT, "web")
ICONS = os.path.join(ROOT, "packaging", "icons", "hicolor")

# Where each icon of the page comes from, by its name in the build.
ICON_SOURCES = {
    "icons/popfill-192.png": os.path.join(ICONS, "192x192", "apps", "popfill.png"),
    "icons/popfill-512.png": os.path.join(ICONS, "512x512", "apps", "popfill.png"),
    "icons/popfill.svg": os.path.join(ICONS, "scalable", "apps", "popfill.svg"),
}


class BuildError(Exception):
    pass


def project_version() -> str:
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as f:
        m = re.search(r"project\(popfill VERSION ([0-9.]+)", f.read())
    if not m:
        raise BuildError("CMakeLists.txt: no project(popfill VERSION ...) line")
    return m.group(1)


def game_files(build: str) -> list[str]:
    """The page and what it loads, relative to the build folder: index.html, the game's
    script, its .wasm and, when the game packs files, its .data."""
    page = os.path.join(build, "index.html")
    try:
        with open(page, encoding="utf-8") as f:
            html = f.read()
    except OSError as e:
        raise BuildError(f"{page}: cannot read it ({e.strerror}); build the game first "
                         "(scripts/web)") from None
    holder = re.search(r'<template id="game-script">(.*?)</template>', html, re.S)
    if not holder:
        raise BuildError(f"{page} is not made from web/shell.html: link the game with "
                         "--shell-file web/shell.html")
    script = re.search(r'<script[^>]*\ssrc="([^"]+)"', holder.group(1))
    if not script:
        raise BuildError(f"{page}: the game's script is not a file (SINGLE_FILE builds "
                         "cannot be precached)")
    js = script.group(1)
    files = ["index.html", js, re.sub(r"\.js$", ".wasm", js)]
    data = re.sub(r"\.js$", ".data", js)
    if os.path.isfile(os.path.join(build, data)):
        files.append(data)
    for name in files:
        if not os.path.isfile(os.path.join(build, name)):
            raise BuildError(f"{os.path.join(build, name)}: missing, though index.html loads it")
    return files


def copy_if_changed(source: str, target: str) -> None:
    os.makedirs(os.path.dirname(target), exist_ok=True)
    with open(source, "rb") as f:
        data = f.read()
    if os.path.isfile(target):
        with open(target, "rb") as f:
            if f.read() == data:
                return
    shutil.copyfile(source, target)


def cache_version(build: str, files: list[str], template: str) -> str:
    digest = hashlib.sha256(template.encode("utf-8"))
    for name in files:
        digest.update(name.encode("utf-8") + b"\0")
        with open(os.path.join(build, name), "rb") as f:
            for block in iter(lambda: f.read(1 << 20), b""):
                digest.update(block)
    return f"{project_version()}-{digest.hexdigest()[:16]}"


def service_worker(template: str, version: str, files: list[str]) -> str:
    for placeholder in ("@CACHE_VERSION@", "@PRECACHE_FILES@"):
        if placeholder not in template:
            raise BuildError(f"web/sw.js has no {placeholder}")
    return (template.replace("@CACHE_VERSION@", version)
            .replace("@PRECACHE_FILES@", json.dumps(files)))


def complete(build: str) -> tuple[str, list[str]]:
    files = game_files(build)
    copy_if_changed(os.path.join(WEB, "manifest.webmanifest"),
                    os.path.join(build, "manifest.webmanifest"))
    for name, source in ICON_SOURCES.items():
        if not os.path.isfile(source):
            raise BuildError(f"{source}: missing; run tools/make_icons.py")
        copy_if_changed(source, os.path.join(build, name))
    files += ["manifest.webmanifest"] + list(ICON_SOURCES)
    with open(os.path.join(WEB, "sw.js"), encoding="utf-8") as f:
        template = f.read()
    version = cache_version(build, files, template)
    text = service_worker(template, version, files)
    target = os.path.join(build, "sw.js")
    old = None
    if os.path.isfile(target):
        with open(target, encoding="utf-8") as f:
            old = f.read()
    if old != text:
        with open(target, "w", encoding="utf-8") as f:
            f.write(text)
    return version, files


def main(argv: list[str] | None = None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build", nargs="?", default=os.path.join(ROOT, "build", "web"),
                        help="the browser build's folder (default build/web)")
    args = parser.parse_args(argv)
    try:
        version, files = complete(args.build)
    except BuildError as e:
        print(f"web_page: {e}", file=sys.stderr)
        return 1
    print(f"web_page: {args.build}: service worker cache popfill-{version}, "
          f"{len(files)} files precached")
    return 0


if __name__ == "__main__":
    sys.exit(main())
