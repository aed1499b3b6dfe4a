"""What the plain texts make of Markdown (texts/plain.py): each case of the
table plain_text.md, read as markdown-it-py reads its own fixtures.

  plain_text_test.py --source DIR"""

import argparse
import sys
import unittest
from pathlib import Path

# The command line's options, which main() reads into it.
options = argparse.Namespace()


class PlainTextTest(unittest.TestCase):
    def test_each_case_of_the_table(self):
        sys.path.insert(0, str(options.source / "texts"))
        from markdown_it.utils import read_fixture_file
        import plain
        cases = read_fixture_file(Path(__file__).with_name("plain_text.md"))
        self.assertTrue(cases)
        for line, title, markdown, expected in cases:
            with self.subTest(f"line {line + 1}: {title}"):
                if title.startswith("paged at 10 lines"):
                    made = plain.paged(markdown, page_lines=10)
                else:
                    made = plain.plain_text(markdown)
                self.assertEqual(made, expected)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True, type=Path)
    rest = parser.parse_known_args(namespace=options)[1]
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
