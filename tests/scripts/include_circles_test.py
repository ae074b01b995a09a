#!/usr/bin/env python3
"""The include measure that check-layers gates on, run on small trees."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                      "include-circles")


def measure(files):
    with tempfile.TemporaryDirectory() as root:
        for path, includes in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                f.write("".join(f'#include "{i}"\n' for i in includes) + "#include <QString>\n")
        run = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)
        return run.returncode, run.stdout


class IncludeCirclesTest(unittest.TestCase):
    def test_one_way_tree_passes(self):
        code, out = measure({
            "ui/core/kit/a.h": [],
            "ui/core/kit/a.cpp": ["ui/core/kit/a.h"],
            "domain/sale/cart.h": [],
            "ui/checkout/page.cpp": ["domain/sale/cart.h", "ui/checkout/page.h",
                                     "ui/core/kit/a.h", "ui/missing/x.h"],
            "ui/checkout/page.h": [],
            # A folder and its own subfolder are one folder.
            "data/local/db.h": ["data/local/daos/dao.h"],
            "data/local/daos/dao.h": ["../db.h"],
        })
        self.assertEqual(code, 0, out)
        self.assertIn("folder circles: 0", out)
        self.assertIn("mutual feature pairs: 0", out)

    def test_circles_and_mutual_pairs_fail(self):
        cases = [
            # Two folders through a root-relative include each way.
            ({"application/core/p/x.h": ["application/core/q/y.h"],
              "application/core/q/y.cpp": ["application/core/p/x.h"],
              "application/core/q/y.h": []},
             "2 folders: application/core/p application/core/q", None),
            # Two folders side by side, one include written relative to its file.
            ({"data/local/db.h": ["data/sync/store.h"], "data/sync/store.h": ["../local/db.h"]},
             "2 folders: data/local data/sync", None),
            # Two features through different libraries: no folder circle, still a mutual pair.
            ({"application/a/data/x.h": ["application/b/data/y.h"], "application/b/data/y.h": [],
              "ui/b/z.cpp": ["application/a/data/x.h"]},
             None, "a <-> b"),
        ]
        for files, circle, pair in cases:
            with self.subTest(files=sorted(files)):
                code, out = measure(files)
                self.assertEqual(code, 1, out)
                if circle:
                    self.assertIn(circle, out)
                else:
                    self.assertIn("folder circles: 0", out)
                if pair:
                    self.assertIn(pair, out)
                else:
                    self.assertIn("mutual feature pairs: 0", out)


if __name__ == "__main__":
    unittest.main()
