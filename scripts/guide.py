#!/usr/bin/env python3
"""Runs the commands of the Japanese guide (docs/ja) and draws its INI pictures.

  guide.py check    --source SRC --build BUILD
  guide.py pictures --source SRC --build BUILD --out DIR

Blocks of a page, by the info string of their fence:

  ```sh        run in order, in one scratch folder per page that holds a copy
               of examples/ and data/; `quillane` is a copy of the build's command in a
               program folder of its own with the definitions of data/.
               A line `<!-- 試験では実行しない: REASON -->` just before the fence
               leaves the block out (the reason is printed; readers do not see
               it); `<!-- 試験では起動だけを確かめる -->` there runs the block
               offscreen and wants it still running (the windows open, no
               failure) after a few seconds, then ends it;
               `<!-- 試験では QGIS で確かめる -->` there runs the block (which
               starts QGIS) on a virtual screen and wants QGIS to come up with
               the plugin, its 保安林凡例 button opening the tool window with
               the kinds that `quillane kinds` lists (tests/qgis/in_qgis.py),
               then ends it; where QGIS or xvfb-run is missing, the block is
               left out and the reason printed. A first line
               `# 失敗の例` expects the
               commands to fail, with the standard error of the ```text 端末
               block that follows.
  ```ini Pattern.ini 図=NAME
  ```ini Combination.ini 図=NAME
               the example of picture NAME: drawn along a bent line with the
               section `例` of Combination.ini (a missing Combination.ini block
               is `C1=例` / `B1=100` / `L1=`, a missing Pattern.ini block the pattern
               `例` below). `pictures` writes NAME.png with rsvg-convert.
"""
import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

SKIP = re.compile(r"^<!-- 試験では実行しない: (.*) -->$")
STARTS = "<!-- 試験では起動だけを確かめる -->"
IN_QGIS = "<!-- 試験では QGIS で確かめる -->"
# How long QGIS may take to come up with the plugin and open its window.
QGIS_SECONDS = 150
# How long a window that is only started has to keep running.
START_SECONDS = 5
FAILS = "# 失敗の例"
FENCE = re.compile(r"^```(.*)$")

DEFAULT_PATTERN = "[例]\nW1=400\nP1=100 -150 200 0 300 -150\n"
DEFAULT_COMBINATION = "[例]\nC1=例\nB1=100\nL1=\n"
# The line that every INI picture is drawn along: 1/1 scale, millimetres.
PICTURE_POINTS = "0 0\n24 0\n40 10\n"


class Block:
    def __init__(self, page, line, info, text, skip, starts, in_qgis):
        self.page, self.line, self.info, self.text = page, line, info.strip(), text
        self.skip, self.starts, self.in_qgis = skip, starts, in_qgis

    @property
    def where(self):
        return f"{self.page.name}:{self.line}"


def blocks_of(page):
    found, info, start, lines, skip, starts, in_qgis, previous = [], None, 0, [], None, False, False, ""
    for number, line in enumerate(page.read_text(encoding="utf-8").splitlines(), 1):
        match = FENCE.match(line)
        if info is None and match:
            info, start, lines = match.group(1), number, []
            reason = SKIP.match(previous.strip())
            skip = reason.group(1) if reason else None
            starts = previous.strip() == STARTS
            in_qgis = previous.strip() == IN_QGIS
        elif info is not None and line.startswith("```"):
            found.append(Block(page, start, info, "\n".join(lines) + "\n", skip, starts, in_qgis))
            info = None
        elif info is not None:
            lines.append(line)
        if info is None and line.strip():
            previous = line
    if info is not None:
        sys.exit(f"{page.name}:{start}: a code block is not closed")
    return found


def pages(source):
    return sorted((source / "docs" / "ja").glob("*.md"))


def program_folder(build, source, folder):
    """A copy of the command with the shipped definitions, so that the
    settings that the guide's drawings save stay in the scratch folder."""
    folder.mkdir(parents=True)
    for name in ("quillane", "quillane-gui"):
        if (build / name).exists():
            shutil.copy2(build / name, folder / name)
    for name in ("Pattern.ini", "Combination.ini", "ZudeVava.ini", "SheetTemplate.ini"):
        shutil.copy2(source / "data" / name, folder / name)
    return folder


def end_session(process):
    """Ends a process started in a session of its own, with everything it
    started."""
    os.killpg(process.pid, signal.SIGTERM)
    try:
        process.communicate(timeout=20)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.communicate()


def started(block, work, env):
    """Runs a block that opens windows; an error text when it ended (or
    failed) within START_SECONDS, None when it was still running."""
    process = subprocess.Popen(["sh", "-e", "-c", block.text], cwd=work, env=env,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                               start_new_session=True)
    try:
        out, err = process.communicate(timeout=START_SECONDS)
    except subprocess.TimeoutExpired:
        end_session(process)
        return None
    return f"ended with status {process.returncode} at once\n{block.text}{out}{err}"


def missing_for_qgis(build):
    """Why the QGIS blocks cannot run here, or None."""
    missing = [name for name in ("qgis", "xvfb-run") if shutil.which(name) is None]
    if missing:
        return (f"QGIS is not installed here ({' and '.join(missing)} not found): "
                "the plugin is not tried in QGIS")
    if not (build / "qgis-plugin" / "libquillaneplugin.so").exists():
        return (f"the build {build} has no QGIS plugin (QGIS's development files were not "
                "found, or it is a sanitizer build): the plugin is not tried in QGIS")
    return None


def in_qgis(block, source, work, env):
    """Runs a block that starts QGIS, on a virtual screen; an error text
    unless the plugin's tool window came up listing the shipped kinds."""
    result = work / "qgis-check.txt"
    result.unlink(missing_ok=True)
    qgis_env = dict(env)
    qgis_env.pop("QT_QPA_PLATFORM", None)  # QGIS's own window needs a screen
    # QGIS's Python takes its library from the first python3 on PATH: keep
    # the folder of the interpreter running this script (a pyenv one, say)
    # off it, so that QGIS finds its own.
    mine = Path(sys.executable).resolve().parent
    if mine != Path(shutil.which("qgis")).resolve().parent:
        qgis_env["PATH"] = os.pathsep.join(
            folder for folder in env["PATH"].split(os.pathsep)
            if folder and Path(folder).resolve() != mine)
    qgis_env["PYQGIS_STARTUP"] = str(source / "tests" / "qgis" / "in_qgis.py")
    qgis_env["QUILLANE_QGIS_CHECK"] = str(result)
    log = work / "qgis.log"
    with open(log, "w") as out:
        process = subprocess.Popen(["xvfb-run", "-a", "sh", "-e", "-c", block.text], cwd=work,
                                   env=qgis_env, stdout=out, stderr=subprocess.STDOUT,
                                   start_new_session=True)
        deadline = time.monotonic() + QGIS_SECONDS
        while not result.exists() and process.poll() is None and time.monotonic() < deadline:
            time.sleep(0.5)
        if process.poll() is None:
            end_session(process)
    if not result.exists():
        tail = "".join(log.read_text(errors="replace").splitlines(keepends=True)[-10:])
        return f"QGIS did not come up with the plugin\n{block.text}{tail}"
    lines = result.read_text(encoding="utf-8").splitlines()
    if not lines or lines[0] != "kinds":
        return "QGIS with the plugin: " + "\n".join(lines)
    kinds = subprocess.run(["quillane", "kinds"], cwd=work, env=env, capture_output=True,
                           text=True).stdout.splitlines()
    if lines[1:] != kinds:
        return f"the plugin's tool window lists {lines[1:]}, quillane kinds {kinds}"
    return None


def environment(bin_folder, home):
    env = dict(os.environ)
    env["PATH"] = f"{bin_folder}:{env.get('PATH', '/usr/bin:/bin')}"
    env["HOME"] = str(home)
    env["XDG_CONFIG_HOME"] = str(home / ".config")
    env["QT_QPA_PLATFORM"] = "offscreen"
    # The desktop program's one-copy lock lies here, clear of a copy that
    # the user (or another test) runs.
    runtime = home / ".run"
    runtime.mkdir(mode=0o700, exist_ok=True)
    env["XDG_RUNTIME_DIR"] = str(runtime)
    env["LC_ALL"] = "C.UTF-8"
    return env


def check(source, build):
    failures, ran, skipped = [], 0, 0
    with tempfile.TemporaryDirectory(prefix="quillane-guide-") as scratch:
        scratch = Path(scratch)
        bin_folder = program_folder(build, source, scratch / "bin")
        for page in pages(source):
            work = scratch / page.stem
            shutil.copytree(source / "examples", work / "examples")
            shutil.copytree(source / "data", work / "data")
            # The build, where the guide has it (`./dev.sh demo` makes build/).
            (work / "build").symlink_to(build, target_is_directory=True)
            home = work / ".home"
            home.mkdir()
            env = environment(bin_folder, home)
            page_blocks = blocks_of(page)
            for index, block in enumerate(page_blocks):
                if block.info.startswith("ini ") and "図=" in block.info:
                    error = draw_picture_of(page_blocks, block, work, env, None)
                    if error:
                        failures.append(f"{block.where}: {error}")
                    continue
                if block.info != "sh":
                    continue
                first = block.text.splitlines()[0] if block.text.strip() else ""
                if block.skip is not None:
                    skipped += 1
                    print(f"{block.where}: not run ({block.skip})")
                    continue
                if block.in_qgis:
                    why = missing_for_qgis(build)
                    if why is not None:
                        skipped += 1
                        print(f"{block.where}: not run ({why})")
                        continue
                    ran += 1
                    error = in_qgis(block, source, work, env)
                    if error:
                        failures.append(f"{block.where}: {error}")
                    else:
                        print(f"{block.where}: QGIS came up with the plugin's tool window")
                    continue
                ran += 1
                if block.starts:
                    error = started(block, work, env)
                    if error:
                        failures.append(f"{block.where}: {error}")
                    else:
                        print(f"{block.where}: started")
                    continue
                result = subprocess.run(["sh", "-e", "-c", block.text], cwd=work, env=env,
                                        capture_output=True, text=True, timeout=240)
                if first.startswith(FAILS):
                    expected = next((b for b in page_blocks[index + 1:] if b.info == "text 端末"),
                                    None)
                    if result.returncode == 0:
                        failures.append(f"{block.where}: the failure example succeeded")
                    elif expected is None:
                        failures.append(f"{block.where}: no ```text 端末 block with the message")
                    elif result.stderr.strip() != expected.text.strip():
                        failures.append(f"{block.where}: the message is now\n{result.stderr}"
                                        f"and the guide says\n{expected.text}")
                    else:
                        print(f"{block.where}: fails as shown")
                elif result.returncode != 0:
                    failures.append(f"{block.where}: status {result.returncode}\n"
                                    f"{block.text}{result.stdout}{result.stderr}")
                else:
                    print(f"{block.where}: ok")
    print(f"{ran} blocks run, {skipped} not run")
    for failure in failures:
        print(f"FAILED {failure}", file=sys.stderr)
    return 1 if failures else 0


def figure_of(block):
    return re.search(r"図=(\S+)", block.info).group(1)


def draw_picture_of(page_blocks, block, work, env, out):
    """Draws the picture of `block`'s figure once, at its first block;
    gives an error text or None."""
    name = figure_of(block)
    mine = [b for b in page_blocks if b.info.startswith("ini ") and "図=" in b.info
            and figure_of(b) == name]
    if mine[0] is not block:
        return None
    texts = {"Pattern.ini": DEFAULT_PATTERN, "Combination.ini": DEFAULT_COMBINATION}
    for b in mine:
        file = b.info.split()[1]
        if file not in texts:
            return f"figure {name}: unknown file {file}"
        texts[file] = b.text
    folder = work / "figures" / name
    folder.mkdir(parents=True)
    for file, text in texts.items():
        (folder / file).write_bytes(text.encode("cp932"))
    (folder / "line.txt").write_text(PICTURE_POINTS, encoding="utf-8")
    svg = folder / f"{name}.svg"
    result = subprocess.run(
        ["quillane", "draw", "--definitions", str(folder), "--kind", "例", "--scale", "1:1",
         "--curve", "0", "--mag", "100", "--points", str(folder / "line.txt"), "--out", str(svg)],
        env=env, capture_output=True, text=True)
    if result.returncode != 0:
        return f"figure {name}: {result.stderr.strip()}"
    if out is not None:
        png = out / f"{name}.png"
        subprocess.run(["rsvg-convert", "--width", "640", "--background-color", "white",
                        "--output", str(png), str(svg)], check=True)
        print(f"wrote {png}")
    return None


def pictures(source, build, out):
    out.mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory(prefix="quillane-guide-") as scratch:
        scratch = Path(scratch)
        env = environment(program_folder(build, source, scratch / "bin"), scratch)
        errors = []
        for page in pages(source):
            page_blocks = blocks_of(page)
            for block in page_blocks:
                if block.info.startswith("ini ") and "図=" in block.info:
                    error = draw_picture_of(page_blocks, block, scratch / page.stem, env, out)
                    if error:
                        errors.append(error)
        for error in errors:
            print(error, file=sys.stderr)
        return 1 if errors else 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("what", choices=["check", "pictures"])
    parser.add_argument("--source", type=Path, required=True)
    parser.add_argument("--build", type=Path, required=True)
    parser.add_argument("--out", type=Path)
    args = parser.parse_args()
    if args.what == "check":
        return check(args.source.resolve(), args.build.resolve())
    if args.out is None:
        parser.error("pictures needs --out")
    return pictures(args.source.resolve(), args.build.resolve(), args.out.resolve())


if __name__ == "__main__":
    sys.exit(main())
