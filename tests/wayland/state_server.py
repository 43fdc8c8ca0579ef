"""The loop with which a desktop's state script serves a whole session: a journey asks several
times a second, and a Python costs tens of milliseconds of CPU to start, on a machine that runs
four sessions at a time. session.sh's start_state_server starts it, ask_state asks it.

Each request is one line on stdin, its fields separated by tabs: an id, then the command and its
arguments. The answer is its lines on stdout, error messages prefixed with NAK (0x15), then one
line of EOT (0x04), the id and the status: 0, or 1 when what was asked for is not there or the
desktop does not answer.
"""
import sys


class Failed(Exception):
    """The request fails, with a message or none."""


def serve(answer, errors=()):
    """Answers each request with answer(command, args), a list of lines; it raises Failed, or
    one of errors, where the request fails."""
    for request in sys.stdin:
        request_id, command, *args = request.rstrip("\n").split("\t")
        status = 0
        try:
            lines = answer(command, args)
        except (Failed, OSError, ValueError, IndexError, KeyError, StopIteration, *errors) as error:
            lines = [f"\x15{message}" for message in str(error).splitlines()]
            status = 1
        print(*lines, f"\x04 {request_id} {status}", sep="\n", flush=True)
