"""The test side of the end-to-end drivers' line protocol (tests/e2e/
LineDriver.h): one command line in, one JSON line out."""

import json
import subprocess


class LineDriver:
    """A driver process run in directory; its log is log_base + ".log"."""

    def __init__(self, argv, directory, log_base):
        self.log_base = log_base
        self.process = subprocess.Popen(argv, cwd=directory, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                        text=True)

    def run(self, *words):
        self.process.stdin.write(" ".join(str(w) for w in words) + "\n")
        self.process.stdin.flush()
        line = self.process.stdout.readline()
        if not line:
            raise AssertionError("the driver ended")
        answer = json.loads(line)
        if "error" in answer:
            raise AssertionError("driver: " + answer["error"])
        return answer

    def stop(self):
        """The exit status once the input is closed, or "hung"."""
        self.process.stdin.close()
        try:
            return self.process.wait(30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            return "hung"
        finally:
            self.process.stdout.close()
