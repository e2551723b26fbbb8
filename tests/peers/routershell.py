#!/usr/bin/python3
"""Scripted router shell for the tests.

Runs behind the telnet and SSH daemons. It answers command lines from a
fixture folder and never executes anything it receives.
"""
import argparse
import os
import re
import sys
import termios
import time

EXIT = object()
LETTERS = "abcdefghijklmnopqrstuvwxyz" * 3
PAGE_BREAK = b"<<MORE>>"
STEP_BREAK = b"<<NEXT>>"
# a number of a "rising" answer: digits that do not follow a letter, a digit or a dot
NUMBER = re.compile(rb"(?<![A-Za-z0-9.])[0-9]+")
BASE_NAME = re.compile(r"^[A-Za-z0-9_.-]+$")

GREP_USAGE = b"""BusyBox v1.19.4 (2023-02-11 09:14:52 CET) multi-call binary.

Usage: grep [-HhnlLoqvsriwFE] [-m N] [-A/B/C N] PATTERN/-e PATTERN.../-f FILE [FILE]...

Search for PATTERN in FILEs (or stdin)

\t-H\tAdd 'filename:' prefix
\t-h\tDo not add 'filename:' prefix
\t-n\tAdd 'line_no:' prefix
\t-v\tSelect non-matching lines
\t-i\tIgnore case
\t-F\tPATTERN is a literal (not regexp)
"""


def crlf(data):
    """Every line end becomes CR LF."""
    return data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")


def big_reply(lines):
    """Deterministic text: line i is 64 characters plus CR LF."""
    for i in range(1, lines + 1):
        pad = LETTERS[i % 26:i % 26 + 50]
        yield ("line %08d %s\r\n" % (i, pad)).encode("ascii")


def forever(data, pause):
    """The answer again and again, never followed by the prompt."""
    while True:
        yield data
        if pause:
            yield pause


def arg_bytes(text):
    """The bytes of a command-line argument as they were passed."""
    return os.fsencode(text)


def step_blocks(data):
    """The blocks of a steps file, each a list of lines of numbers."""
    blocks, block = [], []
    for line in data.splitlines():
        if line.strip() == STEP_BREAK:
            blocks.append(block)
            block = []
        else:
            block.append([int(m.group()) for m in NUMBER.finditer(line)])
    blocks.append(block)
    return blocks


def rise(data, blocks, turn):
    """data with each number raised by the steps of the first turn blocks, taken in turn.

    A step applies to the number at the same place: the same line, the same position
    among the numbers of that line.
    """
    if not blocks or turn <= 0:
        return data
    full, rest = divmod(turn, len(blocks))
    totals = {}
    for b, block in enumerate(blocks):
        times = full + (1 if b < rest else 0)
        for li, steps in enumerate(block):
            for pi, step in enumerate(steps):
                totals[(li, pi)] = totals.get((li, pi), 0) + times * step
    out = []
    for li, line in enumerate(data.splitlines(keepends=True)):
        at = iter(range(1 << 30))
        out.append(NUMBER.sub(
            lambda m: str(int(m.group()) + totals.get((li, next(at)), 0)).encode("ascii"), line))
    return b"".join(out)


def unquote(word):
    if len(word) >= 2 and word[0] == word[-1] and word[:1] in (b"'", b'"'):
        return word[1:-1]
    return word


def grep_lines(data, pattern):
    """The lines of data (CR LF kept) that contain pattern."""
    return b"".join(line for line in data.splitlines(keepends=True) if pattern in line)


class Pager:
    """Pages shown one at a time; a blank turns the page."""

    def __init__(self, pages, endless):
        self.pages = pages
        self.endless = endless


class Fixture:
    """A fixture folder and the folders it is based on (settings "base=NAME")."""

    def __init__(self, folder):
        self.folders = []
        folder = os.path.abspath(folder)
        while folder and folder not in self.folders and len(self.folders) < 8:
            self.folders.append(folder)
            base = self.read_settings(folder).get("base", "").strip()
            folder = os.path.join(os.path.dirname(folder), base) if BASE_NAME.match(base) else ""
        self.settings = {}
        for f in reversed(self.folders):
            self.settings.update(self.read_settings(f))
        self.dialect = self.settings.get("dialect", "linux")
        self.has_grep = self.settings.get("grep", "yes") != "missing"
        self.pager = self.settings.get("pager", "--- MORE ---").encode("latin-1")
        # how often each "rising" command line was answered in this session
        self.turns = {}

    @staticmethod
    def read_settings(folder):
        out = {}
        try:
            with open(os.path.join(folder, "settings"), "rb") as f:
                for raw in f:
                    line = raw.rstrip(b"\r\n").decode("latin-1")
                    if line.strip() and not line.lstrip().startswith("#"):
                        key, _, value = line.partition("=")
                        out[key.strip()] = value
        except OSError:
            pass
        return out

    def commands(self):
        """command line -> (answer file, mode words); re-read for every command."""
        table = {}
        for folder in reversed(self.folders):
            try:
                with open(os.path.join(folder, "commands"), "rb") as f:
                    raw_lines = f.read().splitlines()
            except OSError:
                continue
            for line in raw_lines:
                if not line.strip() or line.startswith(b"#"):
                    continue
                fields = line.split(b"\t")
                if len(fields) >= 2 and fields[0].strip():
                    name = fields[1].strip().decode("latin-1")
                    mode = fields[2].decode("latin-1").split() if len(fields) > 2 else []
                    table[fields[0].strip()] = (os.path.join(folder, name), mode, folder)
        return table

    def router_file(self, path):
        """Host path of a router path (first folder that has it), or None when it leaves files/."""
        rel = os.path.normpath("/" + path).lstrip("/")
        found = None
        for folder in self.folders:
            files = os.path.join(folder, "files")
            full = os.path.normpath(os.path.join(files, rel))
            if full != files and not full.startswith(files + os.sep):
                return None
            if found is None:
                found = full
            if os.path.exists(full):
                return full
        return found

    def cat_parts(self, args):
        """(is error, text) for each path, in order."""
        parts = []
        for path in args.split():
            full = self.router_file(path.decode("latin-1"))
            if full is None or not os.path.exists(full):
                parts.append((True, b"cat: " + path + b": No such file or directory\r\n"))
            elif os.path.isdir(full):
                parts.append((True, b"cat: " + path + b": Is a directory\r\n"))
            else:
                with open(full, "rb") as f:
                    parts.append((False, crlf(f.read())))
        return parts

    def cat(self, args):
        """(output, error text) of cat."""
        parts = self.cat_parts(args)
        return (b"".join(t for e, t in parts if not e), b"".join(t for e, t in parts if e))

    def grep(self, args, data):
        """(output, error text) of grep over data (a pipe) or over its file arguments."""
        if not self.has_grep:
            return b"", b"sh: grep: not found\r\n"
        words = args.split()
        if not words or (data is None and len(words) < 2):
            return b"", crlf(GREP_USAGE)
        pattern = unquote(words[0])
        if data is not None:
            return grep_lines(data, pattern), b""
        out, err = b"", b""
        many = len(words) > 2
        for path in words[1:]:
            text, error = self.cat(path)
            err += error.replace(b"cat: ", b"grep: ", 1)
            for line in grep_lines(text, pattern).splitlines(keepends=True):
                out += (path + b":" + line) if many else line
        return out, err

    def stage(self, cmd, data):
        """(output, error text) of one pipeline stage."""
        word, _, rest = cmd.strip().partition(b" ")
        if word == b"grep":
            return self.grep(rest, data)
        if data is None:
            table = self.commands()
            if cmd.strip() in table:
                return self.read_answer(table[cmd.strip()][0]), b""
            if word == b"cat":
                return self.cat(rest)
            if word == b"echo":
                return rest.strip() + b"\r\n", b""
        return b"", b"sh: " + word + b": not found\r\n"

    def pipeline(self, cmd):
        data, errors = None, b""
        for stage in cmd.split(b"|"):
            data, err = self.stage(stage, data)
            errors += err
        return [errors + data]

    def read_answer(self, path):
        try:
            with open(path, "rb") as f:
                return crlf(f.read())
        except OSError:
            return b"sh: fixture file missing: " + os.path.basename(path).encode("latin-1") + b"\r\n"

    def fixture_answer(self, path, mode, folder, cmd):
        """Items for a commands entry: bytes, pauses (int ms) or a Pager."""
        data = self.read_answer(path)
        opts = {}
        for word in mode:
            key, _, value = word.partition("=")
            opts[key] = value
        if opts.get("rising"):
            turn = self.turns.get(cmd, 0)
            self.turns[cmd] = turn + 1
            steps = os.path.normpath(os.path.join(folder, opts["rising"]))
            if steps.startswith(folder + os.sep) and os.path.isfile(steps):
                with open(steps, "rb") as f:
                    data = rise(data, step_blocks(f.read()), turn)
        lines = data.splitlines(keepends=True)
        if PAGE_BREAK + b"\r\n" in lines or (lines and lines[-1] == PAGE_BREAK):
            pages, page = [], b""
            for line in lines:
                if line.rstrip(b"\r\n") == PAGE_BREAK:
                    pages.append(page)
                    page = b""
                else:
                    page += line
            pages.append(page)
            return [Pager(pages, "endless" in opts)]
        if "endless" in opts:
            return [Pager([data], True)]

        def number(key, default):
            try:
                return max(0, int(opts.get(key, default)))
            except ValueError:
                return default
        if "forever" in opts:
            return forever(data, number("pause", 0))
        chunks, pause, delay = max(1, number("chunks", 1)), number("pause", 0), number("delay", 0)
        items = [delay] if delay else []
        count = min(chunks, len(lines)) or 1
        for i in range(count):
            if i:
                items.append(pause)
            items.append(b"".join(lines[i * len(lines) // count:(i + 1) * len(lines) // count]))
        return items

    def answer(self, line):
        """Output items for one command line, or EXIT."""
        cmd = line.strip()
        if not cmd:
            return []
        table = self.commands()
        if cmd in table:
            return self.fixture_answer(*table[cmd], cmd)
        word = cmd.partition(b" ")[0]
        if self.dialect == "vigor":
            if word in (b"exit", b"quit"):
                return EXIT
            return [b"% Unknown command: " + cmd + b"\r\n"]
        if word == b"exit":
            return EXIT
        if word == b"sh":
            return []
        if b"|" in cmd:
            return self.pipeline(cmd)
        rest = cmd[len(word):].strip()
        if word == b"echo":
            # a redirection prints nothing; nothing is written either
            return [] if b">" in rest else [rest + b"\r\n"]
        if word == b"cat":
            return [b"".join(t for _, t in self.cat_parts(rest))]
        if word == b"grep":
            out, err = self.grep(rest, None)
            return [err + out]
        if word == b"bigreply":
            try:
                return big_reply(max(0, int(rest)))
            except ValueError:
                return [b"bigreply: bad number\r\n"]
        return [b"sh: " + word + b": not found\r\n"]


class Terminal:
    """Byte-wise terminal on stdin/stdout with its own echo; unread input is kept."""

    def __init__(self, log_path):
        self.buf = b""
        self.pos = 0
        self.after_cr = False
        self.log = None
        if log_path:
            self.log = os.open(log_path, os.O_WRONLY | os.O_APPEND | os.O_CREAT, 0o666)
        if os.isatty(0):
            attrs = termios.tcgetattr(0)
            attrs[0] &= ~(termios.ICRNL | termios.INLCR | termios.IGNCR | termios.IXON |
                          termios.ISTRIP | termios.BRKINT | termios.PARMRK)
            attrs[1] &= ~termios.OPOST
            attrs[3] &= ~(termios.ICANON | termios.ECHO | termios.ECHONL | termios.ISIG |
                          termios.IEXTEN)
            attrs[6][termios.VMIN] = 1
            attrs[6][termios.VTIME] = 0
            termios.tcsetattr(0, termios.TCSANOW, attrs)

    def write(self, data):
        view = memoryview(data)
        while view:
            try:
                n = os.write(1, view)
            except OSError:
                raise SystemExit(0)
            view = view[n:]

    def byte(self):
        if self.pos >= len(self.buf):
            try:
                self.buf = os.read(0, 4096)
            except OSError:
                self.buf = b""
            self.pos = 0
            if not self.buf:
                return None
            if self.log is not None:
                os.write(self.log, self.buf)
        c = self.buf[self.pos]
        self.pos += 1
        return c

    def key(self):
        """One key press, not echoed; LF or NUL after CR is skipped. None at end of input."""
        while True:
            c = self.byte()
            if c is None:
                return None
            if self.after_cr:
                self.after_cr = False
                if c in (0x0A, 0x00):
                    continue
            self.after_cr = c == 0x0D
            return c

    def readline(self, echo=b"plain"):
        """One line; CR, LF, CR LF and CR NUL end it. None at end of input.

        echo: b"plain" echoes each character, b"stars" a '*' for each, anything else nothing.
        """
        line = bytearray()
        while True:
            c = self.byte()
            if c is None:
                return None
            if self.after_cr:
                self.after_cr = False
                if c in (0x0A, 0x00):
                    continue
            if c in (0x0D, 0x0A):
                self.after_cr = c == 0x0D
                self.write(b"\r\n")
                return bytes(line)
            if c == 0x00:
                continue
            if c in (0x08, 0x7F):
                if line:
                    line.pop()
                    if echo in (b"plain", b"stars"):
                        self.write(b"\b \b")
                continue
            line.append(c)
            if echo == b"plain":
                self.write(bytes([c]))
            elif echo == b"stars":
                self.write(b"*")


def login(term, args, dialect):
    """The login dialogue; True when the command loop may start."""
    if args.login == "none":
        return True
    vigor = dialect == "vigor"
    if vigor:
        ask_user = b"\r\nAccount:"
        refused = b"\r\nLogin failed: invalid account or password.\r\n"
    else:
        ask_user = b"\r\n" + arg_bytes(args.hostname) + b" login: "
        refused = b"\r\nLogin incorrect\r\n"
    for _ in range(3):
        user = arg_bytes(args.user)
        if args.login != "password":
            term.write(ask_user)
            user = term.readline()
            if user is None:
                return False
        term.write(b"Password: ")
        password = term.readline(echo=args.password_echo.encode("ascii"))
        if password is None:
            return False
        if (args.login != "incorrect" and user.strip() == arg_bytes(args.user)
                and password == arg_bytes(args.password)):
            return True
        term.write(refused)
    return False


def run_pager(term, pager_line, pager):
    """Shows the pages; a blank turns the page, any other key ends the listing."""
    erase = b" " * len(pager_line) + b"\r"
    i = 0
    while True:
        term.write(pager.pages[i])
        i += 1
        if i == len(pager.pages):
            if not pager.endless:
                return
            i = 0
        # the cursor goes back to the line start, as a pager does
        term.write(pager_line + b"\r")
        c = term.key()
        term.write(erase)
        if c != 0x20:
            return


def write_items(term, items, fixture):
    pending = []
    size = 0
    for item in items:
        if isinstance(item, (int, Pager)):
            if pending:
                term.write(b"".join(pending))
                pending, size = [], 0
            if isinstance(item, int):
                time.sleep(item / 1000.0)
            else:
                run_pager(term, fixture.pager, item)
            continue
        pending.append(item)
        size += len(item)
        if size >= 65536:
            term.write(b"".join(pending))
            pending, size = [], 0
    if pending:
        term.write(b"".join(pending))


def one_command(fixture, command):
    """SSH with a command: the answer without terminal; pages follow each other."""
    items = fixture.answer(command)
    if items is EXIT:
        return
    out = sys.stdout.buffer
    for item in items:
        if isinstance(item, int):
            out.flush()
            time.sleep(item / 1000.0)
        elif isinstance(item, Pager):
            out.write(b"".join(item.pages))
        else:
            out.write(item)
    out.flush()


def main():
    p = argparse.ArgumentParser(description="scripted router shell")
    p.add_argument("--fixture", required=True)
    p.add_argument("--dialect", choices=["fixture", "linux", "vigor"], default="fixture")
    p.add_argument("--login", choices=["login-password", "password", "none", "incorrect"],
                   default="none")
    p.add_argument("--password-echo", choices=["none", "plain", "stars"], default="none")
    p.add_argument("--user", default="admin")
    p.add_argument("--password", default="admin")
    p.add_argument("--prompt", default=None)
    p.add_argument("--hostname", default="router")
    p.add_argument("--banner", default="")
    p.add_argument("--log", default="")
    args = p.parse_args()
    fixture = Fixture(args.fixture)
    if args.dialect != "fixture":
        fixture.dialect = args.dialect

    command = os.environ.get("SSH_ORIGINAL_COMMAND")
    if command is not None:
        one_command(fixture, os.fsencode(command))
        return 0

    term = Terminal(args.log)
    if args.banner:
        term.write(crlf(arg_bytes(args.banner)))
    if not login(term, args, fixture.dialect):
        return 1
    if args.prompt is not None:
        prompt = arg_bytes(args.prompt)
    else:
        prompt = b"Vigor> " if fixture.dialect == "vigor" else b"router# "
    while True:
        term.write(prompt)
        line = term.readline()
        if line is None:
            return 0
        items = fixture.answer(line)
        if items is EXIT:
            return 0
        write_items(term, items, fixture)


if __name__ == "__main__":
    try:
        sys.exit(main())
    except KeyboardInterrupt:
        sys.exit(1)
