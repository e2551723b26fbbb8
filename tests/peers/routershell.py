#!/usr/bin/python3
"""Scripted router shell for the tests.

Runs behind the telnet and SSH daemons. It answers command lines from a
fixture folder and never executes anything it receives.
"""
import argparse
import os
import sys
import termios

EXIT = object()
LETTERS = "abcdefghijklmnopqrstuvwxyz" * 3


def crlf(data):
    """Every line end becomes CR LF."""
    return data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")


def big_reply(lines):
    """Deterministic text: line i is 64 characters plus CR LF."""
    for i in range(1, lines + 1):
        pad = LETTERS[i % 26:i % 26 + 50]
        yield ("line %08d %s\r\n" % (i, pad)).encode("ascii")


class Fixture:
    def __init__(self, folder):
        self.folder = os.path.abspath(folder)
        self.files = os.path.join(self.folder, "files")
        self.commands = {}
        path = os.path.join(self.folder, "commands")
        if os.path.isfile(path):
            with open(path, "rb") as f:
                for raw in f:
                    line = raw.rstrip(b"\r\n")
                    if not line.strip() or line.startswith(b"#"):
                        continue
                    cmd, sep, name = line.partition(b"\t")
                    if sep:
                        self.commands[cmd.strip()] = name.strip().decode("latin-1")

    def router_file(self, path):
        """Host path of a router path, or None when it leaves files/."""
        rel = os.path.normpath("/" + path).lstrip("/")
        full = os.path.normpath(os.path.join(self.files, rel))
        if full != self.files and not full.startswith(self.files + os.sep):
            return None
        return full

    def cat(self, args):
        out = []
        for path in args.split():
            full = self.router_file(path)
            name = path.encode("latin-1")
            if full is None or not os.path.exists(full):
                out.append(b"cat: " + name + b": No such file or directory\n")
            elif os.path.isdir(full):
                out.append(b"cat: " + name + b": Is a directory\n")
            else:
                with open(full, "rb") as f:
                    out.append(f.read())
        return [crlf(b"".join(out))]

    def answer(self, line):
        """Output chunks for one command line, or EXIT."""
        cmd = line.strip()
        if not cmd:
            return []
        if cmd in self.commands:
            name = self.commands[cmd]
            try:
                with open(os.path.join(self.folder, name), "rb") as f:
                    return [crlf(f.read())]
            except OSError:
                return [b"sh: fixture file missing: " + name.encode("latin-1") + b"\r\n"]
        word, _, rest = cmd.decode("latin-1").partition(" ")
        rest = rest.strip()
        if word == "exit":
            return EXIT
        if word == "sh":
            return []
        if word == "echo":
            return [rest.encode("latin-1") + b"\r\n"]
        if word == "cat":
            return self.cat(rest)
        if word == "bigreply":
            try:
                return big_reply(max(0, int(rest)))
            except ValueError:
                return [b"bigreply: bad number\r\n"]
        return [b"sh: " + word.encode("latin-1") + b": not found\r\n"]


class Terminal:
    """Byte-wise terminal on stdin/stdout with its own echo."""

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

    def readline(self, echo=True):
        """One line; CR, LF, CR LF and CR NUL end it. None at end of input."""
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
                    if echo:
                        self.write(b"\b \b")
                continue
            line.append(c)
            if echo:
                self.write(bytes([c]))


def login(term, args):
    """The login dialogue; True when the command loop may start."""
    if args.login == "none":
        return True
    for _ in range(3):
        user = args.user.encode("latin-1")
        if args.login != "password":
            term.write(b"\r\n" + args.hostname.encode("latin-1") + b" login: ")
            user = term.readline()
            if user is None:
                return False
        term.write(b"Password: ")
        password = term.readline(echo=False)
        if password is None:
            return False
        if (args.login != "incorrect" and user.strip() == args.user.encode("latin-1")
                and password == args.password.encode("latin-1")):
            return True
        term.write(b"\r\nLogin incorrect\r\n")
    return False


def main():
    p = argparse.ArgumentParser(description="scripted router shell")
    p.add_argument("--fixture", required=True)
    p.add_argument("--login", choices=["login-password", "password", "none", "incorrect"],
                   default="none")
    p.add_argument("--user", default="admin")
    p.add_argument("--password", default="admin")
    p.add_argument("--prompt", default="router# ")
    p.add_argument("--hostname", default="router")
    p.add_argument("--banner", default="")
    p.add_argument("--log", default="")
    args = p.parse_args()
    fixture = Fixture(args.fixture)

    command = os.environ.get("SSH_ORIGINAL_COMMAND")
    if command is not None:
        chunks = fixture.answer(command.encode("latin-1", "replace"))
        if chunks is not EXIT:
            for chunk in chunks:
                sys.stdout.buffer.write(chunk)
        sys.stdout.buffer.flush()
        return 0

    term = Terminal(args.log)
    if args.banner:
        term.write(crlf(args.banner.encode("latin-1")))
    if not login(term, args):
        return 1
    prompt = args.prompt.encode("latin-1")
    while True:
        term.write(prompt)
        line = term.readline()
        if line is None:
            return 0
        chunks = fixture.answer(line)
        if chunks is EXIT:
            return 0
        pending = []
        size = 0
        for chunk in chunks:
            pending.append(chunk)
            size += len(chunk)
            if size >= 65536:
                term.write(b"".join(pending))
                pending, size = [], 0
        if pending:
            term.write(b"".join(pending))


if __name__ == "__main__":
    try:
        sys.exit(main())
    except KeyboardInterrupt:
        sys.exit(1)
