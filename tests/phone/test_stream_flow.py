"""Flow control of one stream: the host's OKAY is held back while the service lags."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__)))), "tools", "phone"))

from vphone.stream import BACKLOG_LIMIT, StreamInput  # noqa: E402


class StreamFlowTest(unittest.TestCase):
    def test_okay_is_held_while_backlogged_and_sent_once_drained(self):
        okays = []
        source = StreamInput(lambda: okays.append(1))
        chunk = b"x" * (256 * 1024)
        fed = 0
        while fed <= BACKLOG_LIMIT:
            source.feed(chunk)
            fed += len(chunk)
        self.assertEqual(len(okays), fed // len(chunk) - 1)  # the last WRTE waits
        self.assertIsNotNone(source.read_exact(2 * len(chunk)))
        self.assertEqual(len(okays), fed // len(chunk))  # released exactly once
        self.assertIsNotNone(source.read_exact(fed - 2 * len(chunk)))
        self.assertEqual(len(okays), fed // len(chunk))

    def test_reads_across_chunk_edges_and_end_of_stream(self):
        source = StreamInput(lambda: None)
        for part in (b"SE", b"ND\x05", b"\x00\x00\x00abc"):
            source.feed(part)
        source.end()
        self.assertEqual(source.read_exact(8), b"SEND\x05\x00\x00\x00")
        sink = []
        self.assertTrue(source.pump(2, lambda view: sink.append(bytes(view))))
        self.assertEqual(b"".join(sink), b"ab")
        self.assertIsNone(source.read_exact(2))


if __name__ == "__main__":
    unittest.main()
