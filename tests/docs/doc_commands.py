#!/usr/bin/env python3
"""Runs every command of README.md and docs/*.md as written, from a fresh copy
of the tree, with the build directory linked in as build/.

    doc_commands.py SOURCE_DIR BUILD_DIR

The rules (docs/testing.md, "The commands of the documents"): the lines of
`sh` blocks and the `$ ` lines of `console` blocks are commands; each must
exit 0, or with the status a following `$ echo $?` shows, and a ctest command
must find its tests; a command whose comment says `not run: REASON` is listed with its reason and not run;
/dev/ttyUSBn stands for a simulated module started for the block, its model
given by a `<!-- modules: ... -->` line before the block."""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

COMMAND_SECONDS = 60
DEFAULT_MODEL = "PX30-RTU-MT"
# The images a command may name, by the model written into each.
IMAGES = {
    "image.bin": "PX30-RTU-MT",
    "adapter.bin": "PX30-RTU-MT",
    "io-module.bin": "PX30-8TC",
    "firmware/px30-rtu-mt.bin": "PX30-RTU-MT",
    "firmware/px30-8tc.bin": "PX30-8TC",
}
IMAGE_SIZE = 65536
# "# not run: REASON", or "# ... (not run: REASON)".
NOT_RUN = re.compile(r"#.*?\bnot run:\s*(.*?)\)?\s*$")
MODULES = re.compile(r"<!--\s*modules:\s*(.*?)\s*-->")
PORT = re.compile(r"/dev/ttyUSB(\d+)")
# What ctest prints, exiting 0, when a name or label matches no test (as from
# outside the build directory): the command did not do what it says.
FOUND_NOTHING = b"No tests were found"


class Command:
    def __init__(self, where, text, expected_status=0):
        self.where = where
        self.text = text
        self.expected_status = expected_status


class Block:
    def __init__(self, where, kind, lines, models):
        self.where = where
        self.kind = kind
        self.lines = lines
        self.models = models

    def commands(self):
        if self.kind == "sh":
            return self._shell_commands()
        return self._console_commands()

    def _shell_commands(self):
        commands = []
        pending = ""
        for number, line in self.lines:
            pending += line
            if pending.endswith("\\"):
                pending = pending[:-1] + " "
                continue
            if pending.strip() and not pending.lstrip().startswith("#"):
                commands.append(Command(f"{self.where[0]}:{number}", pending.strip()))
            pending = ""
        return commands

    # `$ ` lines are commands; `$ echo $?` and the line after it give the
    # status the command before must end with.
    def _console_commands(self):
        commands = []
        lines = self.lines
        i = 0
        while i < len(lines):
            number, line = lines[i]
            i += 1
            if not line.startswith("$ "):
                continue
            text = line[2:].strip()
            if text.startswith("#"):
                continue
            if text == "echo $?":
                if not commands or i >= len(lines):
                    raise ValueError(f"{self.where[0]}:{number}: echo $? without a command before or a status after")
                commands[-1].expected_status = int(lines[i][1].strip())
                i += 1
                continue
            commands.append(Command(f"{self.where[0]}:{number}", text))
        return commands

    def ports(self):
        return sorted({int(n) for _, line in self.lines for n in PORT.findall(line)})


def blocks_of(path, root):
    name = str(path.relative_to(root))
    blocks = []
    lines = path.read_text(encoding="utf-8").splitlines()
    models = []
    i = 0
    while i < len(lines):
        line = lines[i]
        fence = re.match(r"^```(\S*)\s*$", line)
        if not fence:
            found = MODULES.search(line)
            models = found.group(1).split() if found else (models if not line.strip() else [])
            i += 1
            continue
        kind = fence.group(1)
        body = []
        i += 1
        while i < len(lines) and not lines[i].startswith("```"):
            body.append((i + 1, lines[i]))
            i += 1
        i += 1
        if kind in ("sh", "console"):
            blocks.append(Block((name, body[0][0] if body else i), kind, body, models))
        models = []
    return blocks


LINK = re.compile(r"\]\(([^)\s]+)\)")


# Links between the documents point at files that exist: a section moved to
# another document leaves no dead link behind.
def dead_links(documents, root):
    dead = []
    for document in documents:
        for number, line in enumerate(document.read_text(encoding="utf-8").splitlines(), 1):
            for target in LINK.findall(line):
                if re.match(r"^[a-z]+:", target) or target.startswith("#"):
                    continue
                if not (document.parent / target.split("#")[0]).exists():
                    dead.append(f"{document.relative_to(root)}:{number}: {target}")
    return dead


def copy_tree(source, target):
    listed = subprocess.run(["git", "-C", str(source), "ls-files", "-z", "--cached", "--others",
                             "--exclude-standard"], check=True, capture_output=True).stdout
    for name in listed.decode().split("\0"):
        if not name:
            continue
        origin = source / name
        if not origin.exists() and not origin.is_symlink():
            continue  # deleted in the working tree
        (target / name).parent.mkdir(parents=True, exist_ok=True)
        if origin.is_symlink():
            os.symlink(os.readlink(origin), target / name)
        elif origin.is_file():
            shutil.copy2(origin, target / name)


def make_images(build, root):
    for name, model in IMAGES.items():
        (root / name).parent.mkdir(parents=True, exist_ok=True)
        subprocess.run([str(build / "bench" / "bench_make_image"), str(root / name), str(IMAGE_SIZE), model],
                       check=True, capture_output=True)


class Modules:
    """The simulated modules of one block, one per /dev/ttyUSBn it names."""

    def __init__(self, build, root, block):
        self.processes = []
        self.links = {}
        models = block.models
        for n in block.ports():
            model = models[n] if n < len(models) else DEFAULT_MODEL
            link = root / "dev" / f"ttyUSB{n}"
            link.parent.mkdir(exist_ok=True)
            if link.is_symlink():
                link.unlink()
            identity = "0A1B2C3D4E5F60718293A4" + format(0xB5 + 0x12 * n, "02X")
            process = subprocess.Popen([str(build / "bin" / "orvane-modsim"), "--model", model, "--identity",
                                        identity, "--link", str(link)],
                                       stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
            self.processes.append(process)
            self.links[n] = link
        deadline = time.monotonic() + 10
        while not all(link.exists() for link in self.links.values()):
            if time.monotonic() > deadline:
                raise RuntimeError(f"the simulated modules of {block.where[0]}:{block.where[1]} did not start")
            time.sleep(0.02)

    def rewrite(self, text):
        return PORT.sub(lambda m: str(self.links[int(m.group(1))]), text)

    def stop(self):
        for process in self.processes:
            try:
                process.stdin.close()
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()


def environment(root, build, home):
    env = dict(os.environ)
    env["PATH"] = f"{root / 'build' / 'bin'}:{env.get('PATH', '')}"
    env["HOME"] = str(home)
    env["XDG_STATE_HOME"] = str(home / "state")
    env["XDG_CONFIG_HOME"] = str(home / "config")
    env["XDG_RUNTIME_DIR"] = str(home / "runtime")
    for directory in ("state", "config", "runtime"):
        (home / directory).mkdir(parents=True, exist_ok=True)
    os.chmod(home / "runtime", 0o700)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    env.pop("QT_QPA_PLATFORM", None)
    env["MANPAGER"] = "cat"
    return env


def run(command, text, root, env):
    process = subprocess.Popen(["bash", "-c", text], cwd=root, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, start_new_session=True)
    try:
        output, _ = process.communicate(timeout=COMMAND_SECONDS)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        output, _ = process.communicate()
        return None, output
    return process.returncode, output


def main():
    source = Path(sys.argv[1]).resolve()
    build = Path(sys.argv[2]).resolve()
    documents = [source / "README.md"] + sorted((source / "docs").glob("*.md"))
    blocks = [block for document in documents for block in blocks_of(document, source)]
    failures = []
    for link in dead_links(documents, source):
        failures.append(link)
        print(f"FAILED   {link}: no such file")
    ran = skipped = 0
    with tempfile.TemporaryDirectory(prefix="doc_commands.") as work:
        work = Path(work)
        root = work / "tree"
        root.mkdir()
        copy_tree(source, root)
        (root / "build").symlink_to(build)
        make_images(build, root)
        env = environment(root, build, work / "home")
        for block in blocks:
            commands = block.commands()
            to_run = [c for c in commands if not NOT_RUN.search(c.text)]
            for command in commands:
                reason = NOT_RUN.search(command.text)
                if reason:
                    skipped += 1
                    print(f"not run  {command.where}: {command.text.split('#')[0].strip()}  ({reason.group(1)})")
            if not to_run:
                continue
            modules = Modules(build, root, block)
            try:
                for command in to_run:
                    text = modules.rewrite(command.text)
                    started = time.monotonic()
                    status, output = run(command, text, root, env)
                    seconds = time.monotonic() - started
                    ran += 1
                    if status == command.expected_status and FOUND_NOTHING not in output:
                        print(f"ok       {command.where}: {command.text}  ({seconds:.1f} s, exit {status})")
                        continue
                    said = "did not end within %d s" % COMMAND_SECONDS if status is None else f"exit {status}"
                    if FOUND_NOTHING in output:
                        said += ", no tests found"
                    failures.append(command.where)
                    print(f"FAILED   {command.where}: {command.text}\n         {said}, "
                          f"expected {command.expected_status}; it said:")
                    print("         " + output.decode(errors="replace").rstrip().replace("\n", "\n         "))
            finally:
                modules.stop()
    print(f"{ran} commands run, {skipped} not run (reasons above), {len(failures)} failed")
    if ran == 0:
        print("FAILED: no command found")
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
