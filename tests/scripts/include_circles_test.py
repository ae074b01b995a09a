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
            "application/core/p/x.h": ["application/core/q/y.h"],
            "application/core/q/y.h": ["application/core/p/x.h"],
        })
        self.assertEqual(code, 0, out)
        self.assertIn("folder circles: 0", out)
        self.assertIn("mutual feature pairs: 0", out)

    def test_circles_and_mutual_pairs_fail(self):
        # Each case: the tree, what the report must say, and the mutual pair (None: none).
        cases = [
            # Two features through a root-relative include each way: a circle and a pair.
            ({"application/checkout/x.h": ["application/sale/y.h"],
              "application/sale/y.cpp": ["application/checkout/x.h"],
              "application/sale/y.h": []},
             ["folder circles: 1 (application 1)",
              "2 folders: application/checkout application/sale"], "checkout <-> sale"),
            # A subfolder is part of its folder, and no folder is exempt: start-up's router
            # included by a page that start-up includes is a circle. Each edge inside it shows
            # one include that makes it.
            ({"ui/app/pages.cpp": ["ui/pos/pos_page.h"], "ui/app/router/router.h": [],
              "ui/pos/pos_page.h": [], "ui/pos/pos_page.cpp": ["ui/app/router/router.h"]},
             ["folder circles: 1 (ui 1)", "2 folders: ui/app ui/pos",
              'ui/pos -> ui/app: ui/pos/pos_page.cpp includes "ui/app/router/router.h"',
              'ui/app -> ui/pos: ui/app/pages.cpp includes "ui/pos/pos_page.h"'], None),
            # The kit and a shared folder, through their subfolders.
            ({"ui/core/navigation/shell.cpp": ["ui/common/selector.h"],
              "ui/common/selector.h": [], "ui/common/selector.cpp": ["ui/core/widgets/button.h"],
              "ui/core/widgets/button.h": []},
             ["2 folders: ui/common ui/core"], None),
            # Two folders side by side, one include written relative to its file.
            ({"data/local/db.h": ["data/sync/store.h"], "data/sync/store.h": ["../local/db.h"]},
             ["2 folders: data/local data/sync"], None),
            # Two features through different libraries: no folder circle, still a mutual pair.
            ({"application/a/data/x.h": ["application/b/data/y.h"], "application/b/data/y.h": [],
              "ui/b/z.cpp": ["application/a/data/x.h"]},
             ["folder circles: 0"], "a <-> b"),
        ]
        for files, said, pair in cases:
            with self.subTest(files=sorted(files)):
                code, out = measure(files)
                self.assertEqual(code, 1, out)
                for text in said:
                    self.assertIn(text, out)
                self.assertIn(pair or "mutual feature pairs: 0", out)

if __name__ == "__main__":
    unittest.main()
