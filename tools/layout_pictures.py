#!/usr/bin/python3
"""Writes the pictures from resources/ into the main window's stored layout.

The layout is self-contained (the program reads no files), so its binary
blocks hold the pictures' bytes. Run this after redrawing the pictures:

    tools/layout_pictures.py
"""
import pathlib
import re

ROOT = pathlib.Path(__file__).resolve().parent.parent
LAYOUT = ROOT / "app" / "ufrmMain.layout"

BUTTONS = {
    "SpeedButton1": "lock.bmp",
    "SpeedButton2": "logoff.bmp",
    "SpeedButton3": "restart.bmp",
    "SpeedButton4": "standby.bmp",
    "SpeedButton5": "poweroff.bmp",
    "SpeedButton6": "hibernate.bmp",
}


def pictures_for(name):
    if name in BUTTONS:
        return (ROOT / "resources" / "buttons" / BUTTONS[name]).read_bytes()
    if name == "ILWinIcons":
        close = ROOT / "resources" / "close"
        return b"".join((close / f"close{i}{part}.bmp").read_bytes()
                        for i in range(3) for part in ("", "_mask"))
    raise KeyError(name)


def block(data, indent):
    rows = [data[i:i + 32].hex().upper() for i in range(0, len(data), 32)]
    pad = " " * (indent + 2)
    return "{\n" + "\n".join(pad + row for row in rows) + "}"


def main():
    lines = LAYOUT.read_text().split("\n")
    out = []
    current = None
    i = 0
    while i < len(lines):
        line = lines[i]
        header = re.match(r"\s*object (\w+):", line)
        if header:
            current = header.group(1)
        prop = re.match(r"(\s*)(Glyph\.Data|Bitmap) = \{", line)
        if prop:
            # Skip the old block up to its closing brace.
            while "}" not in lines[i]:
                i += 1
            out.append(f"{prop.group(1)}{prop.group(2)} = " +
                       block(pictures_for(current), len(prop.group(1))))
        else:
            out.append(line)
        i += 1
    LAYOUT.write_text("\n".join(out))


if __name__ == "__main__":
    main()
