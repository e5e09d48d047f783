#!/usr/bin/env python3
"""Runs a command beside a private ADB server and virtual phones, then tears them down.

    with_adb.py [--phone personality:model[:option...]]... [--adb-port auto]
                [--timeout SECONDS] [--keep] -- COMMAND...

The command sees ANDROID_ADB_SERVER_PORT, QUOM_PHONE_SERIALS, QUOM_PHONE_STATES,
QUOM_PHONE_FAULTS (comma-separated, in --phone order) and QUOM_PHONE_DIR.
Python tests may instead use `AdbWorld` from this module as a context manager.
"""
import argparse
import os
import signal
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from phones import PhoneSpec  # noqa: E402
from world import AdbWorld  # noqa: E402


def parse_args(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--phone", action="append", default=[], type=PhoneSpec.parse,
                        metavar="personality:model[:option...]")
    parser.add_argument("--adb-port", default="auto", choices=["auto"],
                        help="the server's port: always a free one, never 5037")
    parser.add_argument("--timeout", type=float, default=None,
                        help="kill COMMAND after this many seconds (exit status 124)")
    parser.add_argument("--keep", action="store_true", help="keep the scratch folder")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args(argv)
    if args.command[:1] == ["--"]:
        args.command = args.command[1:]
    if not args.command:
        parser.error("no COMMAND given after --")
    return args


def _raise_exit(signum, frame):
    raise SystemExit(128 + signum)


def main(argv=None):
    args = parse_args(sys.argv[1:] if argv is None else argv)
    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(sig, _raise_exit)
    try:
        with AdbWorld(args.phone, keep=args.keep) as world:
            if args.keep:
                print("with_adb: scratch folder %s" % world.scratch, file=sys.stderr)
            return world.run(args.command, args.timeout)
    except RuntimeError as error:
        print("with_adb: %s" % error, file=sys.stderr)
        return 125


if __name__ == "__main__":
    sys.exit(main())
