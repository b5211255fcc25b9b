#!/usr/bin/env python3
"""Writes the seed corpora: the texts of the unit tests, one small file each.

Every C++ string literal of the given test sources (adjacent literals joined, escapes decoded)
becomes one seed under fuzz/corpus/<target>/, named by the hash of its bytes, so rerunning the
script adds only what is new.

    fuzz/make_seeds.py
"""
import hashlib
import pathlib
import re

ROOT = pathlib.Path(__file__).resolve().parent.parent
SOURCES = {
    "fuzz_lexer": ["platform/tokens/lexer_test.cpp", "platform/tokens/quote_test.cpp",
                   "platform/syntax/derive_input_test.cpp", "platform/syntax/path_test.cpp"],
    "fuzz_derive": ["platform/syntax/derive_input_test.cpp", "platform/syntax/path_test.cpp",
                    "macro_utils/src/label_test.cpp"],
    "fuzz_toml": sorted(str(p.relative_to(ROOT)) for p in ROOT.glob("platform/toml/*_test.cpp"))
    + ["macro_utils/src/velk_manifest_test.cpp", "macro_utils/src/velk_manifest_paths_test.cpp"],
}
MAX_SEED = 4096

LITERAL = re.compile(r'(?:u8)?R"([^(\s]*)\((.*?)\)\1"|(?:u8)?"((?:[^"\\\n]|\\.)*)"', re.S)
SIMPLE = {"n": 10, "t": 9, "r": 13, "0": 0, "\\": 92, '"': 34, "'": 39, "?": 63, "a": 7,
          "b": 8, "f": 12, "v": 11}


def decode(body):
    out = bytearray()
    i = 0
    while i < len(body):
        c = body[i]
        if c != "\\":
            out += c.encode()
            i += 1
            continue
        e = body[i + 1]
        if e == "x":
            j = i + 2
            while j < len(body) and body[j] in "0123456789abcdefABCDEF":
                j += 1
            out.append(int(body[i + 2:j], 16) & 0xFF)
            i = j
        elif e in "uU":
            n = 4 if e == "u" else 8
            out += chr(int(body[i + 2:i + 2 + n], 16)).encode("utf-8", "surrogatepass")
            i += 2 + n
        elif e in "01234567" and body[i + 1:i + 4].isdigit():
            j = i + 1
            while j < i + 4 and j < len(body) and body[j] in "01234567":
                j += 1
            out.append(int(body[i + 1:j], 8) & 0xFF)
            i = j
        else:
            out.append(SIMPLE.get(e, ord(e)))
            i += 2
    return bytes(out)


def literals(text):
    # Comments out first, so that quotes in them start no literal.
    text = re.sub(r"//[^\n]*", "", text)
    pieces = []
    last_end = None
    for m in LITERAL.finditer(text):
        value = m.group(2).encode() if m.group(2) is not None else decode(m.group(3))
        if last_end is not None and text[last_end:m.start()].strip() == "" and pieces:
            pieces[-1] += value  # adjacent literals are one
        else:
            pieces.append(value)
        last_end = m.end()
    return pieces


def main():
    for target, sources in SOURCES.items():
        directory = ROOT / "fuzz" / "corpus" / target
        directory.mkdir(parents=True, exist_ok=True)
        for source in sources:
            path = ROOT / source
            if not path.exists():
                continue
            for seed in literals(path.read_text(encoding="utf-8")):
                if not seed or len(seed) > MAX_SEED:
                    continue
                name = hashlib.sha1(seed).hexdigest()[:16]
                (directory / name).write_bytes(seed)


if __name__ == "__main__":
    main()
