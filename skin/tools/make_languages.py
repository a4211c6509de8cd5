#!/usr/bin/env python3
"""Writes the three language files of the skin from texts.txt.

The Traditional Chinese texts are drafted from the Simplified ones with OpenCC (s2twp)
and then corrected by the table TRADITIONAL_OVERRIDES below, which wins where the
conversion differs from the wording the program relies on (the settings dialog
recognises its two placeholders by their exact text).
Usage: make_languages.py <output folder>
"""
import subprocess
import sys
from pathlib import Path
from xml.sax.saxutils import quoteattr

TRADITIONAL_OVERRIDES = {
    "ids_enter_ip_or_domain_name": "請輸入管理中心的IP地址或功能變數名稱",
    "ids_enter_server_port": "請輸入服務接入埠",
    "ids_use_ie_proxy": "使用系統代理",
}

# Phrases where the conversion picks a word that reads wrong in this program's context.
TRADITIONAL_PHRASES = {"型別": "類型", "測試透過": "測試通過", "釋出": "發佈", "透過驗證": "通過驗證"}

def read_texts(path):
    groups = []
    for line in Path(path).read_text(encoding="utf-8").splitlines():
        if not line or line.startswith("#"):
            continue
        if line.startswith("@ "):
            groups.append((line[2:], []))
            continue
        ident, simplified, english = line.split("|")
        groups[-1][1].append((ident, simplified, english))
    return groups

def to_traditional(texts):
    joined = "\n".join(texts) + "\n"
    out = subprocess.run(["opencc", "-c", "s2twp"], input=joined.encode("utf-8"),
                         capture_output=True, check=True).stdout.decode("utf-8")
    lines = out.split("\n")[: len(texts)]
    for wrong, right in TRADITIONAL_PHRASES.items():
        lines = [line.replace(wrong, right) for line in lines]
    assert len(lines) == len(texts)
    return lines

def write_file(path, groups, pick):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "<Res>"]
    for name, entries in groups:
        lines.append(f"\t<!-- {name} -->")
        for entry in entries:
            lines.append(f"\t<Text id={quoteattr(entry[0])} value={quoteattr(pick(entry))} />")
    lines.append("</Res>")
    Path(path).write_bytes(("\r\n".join(lines) + "\r\n").encode("utf-8"))

def main():
    out = Path(sys.argv[1])
    groups = read_texts(Path(__file__).with_name("texts.txt"))
    flat = [e for _, entries in groups for e in entries]
    trad = dict(zip((e[0] for e in flat), to_traditional([e[1] for e in flat])))
    trad.update(TRADITIONAL_OVERRIDES)
    write_file(out / "orvlineupd_cn.xml", groups, lambda e: e[1])
    write_file(out / "orvlineupd_tn.xml", groups, lambda e: trad[e[0]])
    write_file(out / "orvlineupd_en.xml", groups, lambda e: e[2])

if __name__ == "__main__":
    main()
