"""Throttling of one TCP link, for the slow-link fault."""
import time


class Throttle:
    """Keeps the bytes moved at or under a rate read from a callable (bytes/s, 0 = unlimited)."""

    def __init__(self, rate_of):
        self._rate_of = rate_of
        self._start = None
        self._moved = 0
        self._rate = 0

    def account(self, count):
        rate = self._rate_of() or 0
        if rate <= 0:
            self._start = None
            return
        now = time.monotonic()
        # An idle link earns no credit: a transfer after a pause still keeps the rate.
        behind = self._start is not None and self._start + self._moved / self._rate < now
        if self._start is None or rate != self._rate or behind:
            self._start, self._moved, self._rate = now, 0, rate
        self._moved += count
        due = self._start + self._moved / rate
        if due > now:
            time.sleep(due - now)
