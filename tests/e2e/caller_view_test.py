#!/usr/bin/python3
"""What a caller on an 80-column ANSI terminal sees of the example board's bulletin.

Runs the built heraldn on a copy of examples/board/, feeds the ANSI bulletin (code
page 437) to the pyte terminal emulator and checks the screen: the boxes, the name
at columns 59 to 67, the colours of header text, body text and markup, and the
pause lines. Exits 77 (skipped) when pyte is not installed.

Usage: caller_view_test.py HERALDN_BINARY EXAMPLE_BOARD_DIRECTORY
"""

import os
import shutil
import subprocess
import sys
import tempfile

try:
    import pyte
except ImportError:
    print("skipped: python3-pyte is not installed")
    sys.exit(77)

# The PC colour numbers of the markup and of heraldn.cfg as the terminal shows them:
# (pyte colour name, bold).
PC_COLOURS = {
    "0": ("black", False), "1": ("blue", False), "2": ("green", False),
    "3": ("cyan", False), "4": ("red", False), "5": ("magenta", False),
    "6": ("brown", False), "7": ("white", False), "8": ("black", True),
    "9": ("blue", True), "10": ("green", True), "11": ("cyan", True),
    "12": ("red", True), "13": ("magenta", True), "14": ("brown", True),
    "15": ("white", True),
}
NO_COLOUR = ("default", False)  # a reset that names no colour

BOX_STYLES = {1: "┌─┐│├─└─┘", 2: "╒═╕│╞═╘═╛", 3: "╓─╖║╟─╙─╜", 4: "╔═╗║╠═╚═╝",
              5: "+-+||-+-+"}

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def read_settings(path):
    settings = {}
    with open(path, "rb") as config:
        for raw in config.read().split(b"\r\n"):
            line = raw.decode("cp437")
            if line.startswith(";") or "=" not in line:
                continue
            key, value = line.split("=", 1)
            settings[key.strip().upper()] = value.strip()
    return settings


def read_items(path, separator):
    """The items of news.txt: (date line, headline, body lines)."""
    with open(path, "rb") as news:
        lines = news.read().decode("cp437").split("\r\n")
    items = []
    at = 0
    while at + 3 <= len(lines) and lines[at] != "":
        date_line, headline = lines[at], lines[at + 2]
        at += 3
        body = []
        while lines[at].strip(" ") != separator:
            body.append(lines[at])
            at += 1
        items.append((date_line, headline, body))
        at += 1
    return items


def colour_runs(line, main):
    """The visible characters of a body line, each with the colour it should show."""
    runs = []
    colour = main
    at = 0
    while at < len(line):
        if line[at] == "{" and at + 3 < len(line) and line[at + 3] == "}":
            pair = line[at + 1:at + 3]
            colour = main if pair == "**" else PC_COLOURS.get(pair, NO_COLOUR)
            at += 4
            continue
        runs.append((line[at], colour))
        at += 1
    return runs


def shown(char):
    return (char.fg, char.bold)


def main():
    binary, example = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as temporary:
        board = os.path.join(temporary, "board")
        shutil.copytree(example, board)
        run = subprocess.run([binary], cwd=board, stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, check=False)
        if run.returncode != 0:
            print("FAIL: heraldn exited with %d:" % run.returncode)
            print(run.stdout.decode("cp437"))
            return 1
        settings = read_settings(os.path.join(board, "heraldn.cfg"))
        check(settings.get("USECLEAR", "NO").upper() != "YES",
              "the example must keep USECLEAR off: pyte's clear screen keeps no lines")
        name = settings["PATHTOFILE"].upper() + "." + settings["ANSEXT"].upper()
        with open(os.path.join(board, name), "rb") as bulletin:
            data = bulletin.read().decode("cp437")
        items = read_items(os.path.join(example, "news.txt"), settings["SEPARATOR"].upper())

    rows = data.count("\r\n") + 2
    screen = pyte.Screen(80, rows)
    pyte.Stream(screen).feed(data)
    display = screen.display

    box = BOX_STYLES[int(settings["BOXTYPE"])]
    box_colour = PC_COLOURS[settings["BOXCOLOR"]]
    header_colour = PC_COLOURS[settings["HEADERCOLOR"]]
    main_colour = PC_COLOURS[settings["MAINTEXTCOLOR"]]
    headers = {(headline.strip(" ") + "    " + date_line.strip(" ")): body
               for date_line, headline, body in items}

    boxes = [row for row in range(rows) if display[row].startswith(box[0])]
    check(len(boxes) >= 1, "no header box on the screen")
    for top in boxes:
        middle, bottom = top + 1, top + 2
        line = screen.buffer[top]
        check(display[top][58:67] == "Heraldane" and display[top][67:].strip() == "",
              "row %d: Heraldane not at columns 59 to 67: %r" % (top, display[top]))
        right = display[top].index(box[2])
        check(display[middle][0] == box[3] and display[middle][right] == box[4],
              "row %d: middle line edges" % middle)
        check(display[middle][right + 1:70] == box[5] * (69 - right)
              and display[middle][70:].strip() == "", "row %d: rule to column 70" % middle)
        check(display[bottom] == box[6] + box[7] * (right - 1) + box[8] + " " * (79 - right),
              "row %d: bottom line %r" % (bottom, display[bottom]))
        for column in list(range(0, right + 1)) + list(range(58, 67)):
            check(shown(line[column]) == box_colour, "row %d column %d: box colour %r"
                  % (top, column + 1, shown(line[column])))
        for column in range(right + 1, 70):
            check(shown(screen.buffer[middle][column]) == box_colour,
                  "row %d column %d: rule colour" % (middle, column + 1))
        header = display[middle][2:right - 1]
        check(header in headers, "row %d: header text %r is no item of news.txt" % (middle, header))
        for column in range(2, right - 1):
            check(shown(screen.buffer[middle][column]) == header_colour,
                  "row %d column %d: header colour" % (middle, column + 1))
        # The body lines follow the box and the blank line after it.
        for offset, body_line in enumerate(headers.get(header, [])):
            row = top + 4 + offset
            runs = colour_runs(body_line.rstrip(" "), main_colour)
            text = "".join(char for char, _ in runs)
            check(display[row].rstrip(" ") == text.rstrip(" "),
                  "row %d: body %r, expected %r" % (row, display[row], text))
            for column, (char, colour) in enumerate(runs):
                if char != " ":
                    check(shown(screen.buffer[row][column]) == colour,
                          "row %d column %d (%r): colour %r, expected %r"
                          % (row, column + 1, char, shown(screen.buffer[row][column]), colour))

    pause = " " * 21 + "Press <ENTER> to continue " + settings.get("PAUSECODE", "").upper()
    pauses = [row for row in range(rows) if display[row].rstrip(" ") == pause.rstrip(" ")]
    check(len(pauses) == len(boxes), "%d pause lines for %d boxes" % (len(pauses), len(boxes)))
    for row in pauses:
        for column in range(21, len(pause.rstrip(" "))):
            check(shown(screen.buffer[row][column]) == ("white", True),
                  "row %d column %d: the pause line is not bright white" % (row, column + 1))

    for failure in failures:
        print("FAIL:", failure)
    if failures:
        print("\n".join(display))
        return 1
    print("the caller sees %d items as drawn" % len(boxes))
    return 0


if __name__ == "__main__":
    sys.exit(main())
