#!/usr/bin/env python3
"""The test share runner, over a small stand-in for a GoogleTest program."""
import os
import stat
import subprocess
import tempfile
import textwrap
import unittest

RUNNER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "run-shard")

# Answers --gtest_list_tests and --gtest_filter as GoogleTest does. Suite.Broken always fails,
# Suite.Flaky fails the first time only, Suite.Crash ends the process without a verdict.
PROGRAM = textwrap.dedent("""\
    #!/usr/bin/env bash
    state="$(dirname "$0")/flaky-ran"
    if [ "$1" = --gtest_list_tests ]; then
      printf 'Suite.\\n  Broken\\n  Crash\\n  Flaky\\n  Good\\n'
      exit 0
    fi
    rc=0
    for test in $(echo "${1#--gtest_filter=}" | tr ':' ' '); do
      echo "[ RUN      ] $test"
      case "$test" in
        Suite.Broken)
          echo "noise before the failure"
          echo "/src/a_test.cpp:12: Failure"
          echo "Expected equality of these values:"
          echo "  shown()"
          echo "[  FAILED  ] $test (3 ms)"
          rc=1 ;;
        Suite.Crash)
          echo "the last words of $test"
          exit 134 ;;
        Suite.Flaky)
          if [ -e "$state" ]; then echo "[       OK ] $test (1 ms)"
          else : >"$state"; echo "/src/b_test.cpp:5: Failure"; echo "[  FAILED  ] $test (1 ms)"; rc=1
          fi ;;
        *) echo "[       OK ] $test (1 ms)" ;;
      esac
    done
    exit $rc
    """)


class RunShardTest(unittest.TestCase):
    def test_tests_failing_twice_are_named_with_their_failure_lines(self):
        with tempfile.TemporaryDirectory() as root:
            program = os.path.join(root, "fake_tests")
            with open(program, "w", encoding="utf-8") as f:
                f.write(PROGRAM)
            os.chmod(program, os.stat(program).st_mode | stat.S_IXUSR)
            failed = os.path.join(root, "failed.log")
            retried = os.path.join(root, "retried.log")
            env = dict(os.environ, BRINDO_FAILED_LOG=failed, BRINDO_RETRIED_LOG=retried)
            run = subprocess.run([RUNNER, program, "0", "1"], capture_output=True, text=True,
                                 env=env)
            self.assertNotEqual(run.returncode, 0, run.stdout)
            with open(failed, encoding="utf-8") as f:
                summary = f.read()
            with open(retried, encoding="utf-8") as f:
                self.assertEqual(f.read(), "Suite.Flaky\n")

        share = "(fake_tests (share 1 of 1))"
        self.assertIn(f"Failed twice: Suite.Broken {share}\n"
                      "    /src/a_test.cpp:12: Failure\n"
                      "    Expected equality of these values:\n"
                      "      shown()\n", summary)
        self.assertNotIn("noise before the failure", summary)
        # A crash has no assertion: the end of its output stands in for it.
        self.assertIn(f"Failed twice: Suite.Crash {share}\n"
                      "    [ RUN      ] Suite.Crash\n"
                      "    the last words of Suite.Crash\n", summary)
        self.assertNotIn("Suite.Flaky", summary)
        self.assertNotIn("Suite.Good", summary)


if __name__ == "__main__":
    unittest.main()
