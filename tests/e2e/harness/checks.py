"""How the end-to-end harness fails and waits: one failure type, the deadlines, the polls that
wait for a condition and, when a deadline runs out, say what they waited for and what they saw,
and the findings that let one test report every mismatch at once."""
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[3]

# Deadlines in seconds: generous for a slow machine under load; only a failing test waits them out.
WAIT = 30.0            # a window, title or picture to appear as expected
DIALOG_WAIT = 60.0     # a dialog or box to come up or go
START_WAIT = 120.0     # the viewer's first window (Wine may still be starting)
EXIT_WAIT = 60.0       # a process to end
POLL = 0.05


class E2EFailure(AssertionError):
    pass


def check(condition, message):
    if not condition:
        raise E2EFailure(message)


def wait_for(probe, what, deadline=WAIT, seen=None):
    """Polls probe() until it returns something true and returns that. When the deadline passes,
    fails naming `what` it waited for and what it saw last: seen(), or else probe()'s value."""
    limit = time.monotonic() + deadline
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() >= limit:
            last = seen() if seen else value
            raise E2EFailure(f"waited {deadline:.0f} s for {what}; saw {last}")
        time.sleep(POLL)


def poll(probe, deadline=WAIT):
    """Polls probe() until it returns something true or the deadline passes; returns the last
    value. For callers that report the failure themselves."""
    limit = time.monotonic() + deadline
    while True:
        value = probe()
        if value or time.monotonic() >= limit:
            return value
        time.sleep(POLL)


class Findings:
    """Collects every mismatch of a test, so one run reports them all."""

    def __init__(self):
        self.failures = []

    def equal(self, what, got, wanted):
        if got != wanted:
            shown = [v.hex(" ") if isinstance(v, bytes) else repr(v) for v in (got, wanted)]
            self.failures.append(f"{what}: got {shown[0]}, wanted {shown[1]}")
        return got == wanted

    def true(self, condition, what):
        if not condition:
            self.failures.append(what)
        return bool(condition)

    def finish(self):
        check(not self.failures, "\n  ".join([""] + self.failures))
