"""Starts the field simulator program for a check and stops it again, each step bounded in time."""
import os
import select
import signal
import subprocess
import sys
import tempfile

SKIP = 77  # CTest's code for a check that cannot run here


class Simulator:
    def __init__(self, exe, scenario, *options):
        self.process = subprocess.Popen([exe, scenario, *options], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        text=True)
        ready, _, _ = select.select([self.process.stdout], [], [], 15)
        if not ready:
            self.process.kill()
            raise RuntimeError("the simulator printed no path within 15 s")
        self.path = self.process.stdout.readline().strip()
        if not self.path.startswith("/"):
            self.process.kill()
            raise RuntimeError("the simulator printed %r, not a path: %s" % (self.path, self.process.stderr.read()))

    def stop(self, sig=signal.SIGTERM):
        if self.process.poll() is None:
            self.process.send_signal(sig)
        try:
            code = self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            raise RuntimeError("the simulator did not end within 10 s of its signal")
        if code != 0:
            raise RuntimeError("the simulator ended with %d: %s" % (code, self.process.stderr.read()))

    def __enter__(self):
        return self

    def __exit__(self, kind, value, trace):
        if kind is None:
            self.stop()
        else:
            self.process.kill()
            self.process.wait(timeout=10)
        return False


def work_dir():
    """A fresh folder under the build tree's test folder (the checks' third argument)."""
    base = sys.argv[3]
    os.makedirs(base, exist_ok=True)
    return tempfile.mkdtemp(prefix="fieldsim-", dir=base)


class Failures:
    def __init__(self):
        self.count = 0

    def check(self, condition, what):
        if not condition:
            self.count += 1
            print("FAILED:", what)

    def finish(self):
        if self.count:
            print("%d check(s) failed" % self.count)
            sys.exit(1)
        print("all checks passed")
        sys.exit(0)
