"""Values and texts of either direction inside the right-to-left page, measured where the glyphs
are drawn: each value and each English text reads in its own order."""
import os
import re
import shutil
import subprocess
import unicodedata
import unittest

from pages import (artifacts_dir, assert_drawn_in_order, assert_parts_drawn_in_order, contract,
                   create_contracts, navigate, print_preview)
from test_screens import ScreenTestCase

# Every glyph's box under `app` with the isolated runs in place and again with their texts put
# back where the runs stood: the runs counted, the glyphs counted, the glyphs that moved.
GLYPHS_WITHOUT_RUNS = """
const app = document.getElementById('app');
const glyphs = () => {
  const out = [];
  const walker = document.createTreeWalker(app, NodeFilter.SHOW_TEXT);
  for (let node; (node = walker.nextNode()); ) {
    for (let i = 0; i < node.data.length; i++) {
      if (/\\s/.test(node.data[i])) continue;
      const range = document.createRange();
      range.setStart(node, i);
      range.setEnd(node, i + 1);
      const box = range.getBoundingClientRect();
      out.push(`${node.data[i]} ${box.left.toFixed(2)} ${box.top.toFixed(2)} ${box.width.toFixed(2)}`);
    }
  }
  return out;
};
const before = glyphs();
const runs = [...app.querySelectorAll('bdi')];
for (const run of runs) run.replaceWith(...run.childNodes);
const after = glyphs();
return [runs.length, before.length, before.filter((glyph, i) => glyph !== after[i]).slice(0, 5)];
"""

MIXED = {
    "seller_phone": "0770 123 4567", "buyer_phone": "0780 765 4321",
    "vehicle_registration_no": "12345 BGD", "seller_id_number": "A 1998 4455",
    "vehicle_engine_no": "2GR 778812", "buyer_name": "12345 BGD",
}

# On the printable contract: the value and its parts in the order they must stand, left to right.
SHEET_VALUES = [
    ("seller phone", "0770 123 4567", ["0770", "123", "4567"]),
    ("buyer phone", "0780 765 4321", ["0780", "765", "4321"]),
    ("registration", "12345 BGD", ["12345", "BGD"]),
    ("seller identity number", "A 1998 4455", ["A", "1998", "4455"]),
    ("engine number", "2GR 778812", ["2GR", "778812"]),
]


def arabic_only(n):
    """A contract whose texts are Arabic and whose numbers are digits alone."""
    return contract(n, seller_id_number="12345678", buyer_id_number="87654321",
                    vehicle_registration_no="123456", vehicle_engine_no="998877",
                    vehicle_chassis_no="123456789")


class TextDirection(ScreenTestCase):
    def test_values_on_the_sheet_and_the_dashboard_keep_their_order(self):
        run = self.start_registered()
        (stored,) = create_contracts(run, [contract(1, **MIXED)])
        navigate(run, "dashboard")
        self.wait_rows(run, 1)
        with self.subTest("buyer name on the dashboard"):
            assert_drawn_in_order(self, run, "#contracts-list", "12345 BGD", ["12345", "BGD"])

        navigate(run, "contract-preview", {"id": stored["id"]})
        run.wait_until("document.getElementById('contract-printable')", 10)
        for name, value, parts in SHEET_VALUES:
            with self.subTest(name):
                assert_drawn_in_order(self, run, "#contract-printable", value, parts)

        info = print_preview(self, run, self.pdf)
        self.assertEqual(info["Pages"], "1")
        shutil.copy(self.pdf, os.path.join(artifacts_dir(), "contract-mixed-directions.pdf"))
        self.assertEqual(sub_clause_label_glyphs(self.pdf), "3(a)")

    def test_english_texts_read_left_to_right(self):
        run = self.start_registered()
        create_contracts(run, [contract(n, total_amount=29250000.0) for n in range(1, 58)])
        navigate(run, "dashboard")
        self.wait_rows(run, 20)
        run.driver.find_element("id", "lang-toggle").click()
        run.wait_until("document.documentElement.lang === 'en' && "
                       "document.querySelector('h1').textContent === 'Dashboard'", 10)
        self.wait_rows(run, 20)
        amount = self.locale_amount(run, 29250000)
        for root, value, parts in [
            ("#page-info", "1 / 3", ["1", "/", "3"]),
            ("#contracts-count", "57 contracts", ["57", "contracts"]),
            ("#contracts-list", f"{amount} IQD", [amount, "IQD"]),
        ]:
            with self.subTest(value):
                assert_drawn_in_order(self, run, root, value, parts)

        navigate(run, "contract-form")
        run.wait_until("document.getElementById('total-quick-amounts').textContent", 10)
        for root, value, parts in [
            ("#contract-form", "Serial No.: 58", ["Serial", "No.:", "58"]),
            ("#contract-form", "Engine No. *", ["Engine", "No.", "*"]),
            ("#contract-form", "Registration / Manifest No. *",
             ["Registration", "/", "Manifest", "No.", "*"]),
            ("#total-quick-amounts", "+250 IQD", ["+", "250", "IQD"]),
            ("#paid-quick-amounts", "+1,000,000 IQD", ["+", "1,000,000", "IQD"]),
        ]:
            with self.subTest(value):
                assert_drawn_in_order(self, run, root, value, parts)

    def test_a_value_without_letters_reads_in_the_language_the_sheet_stays_arabic(self):
        run = self.start_registered()
        d = run.driver
        # Wide enough for the date to stand on one line.
        run.set_inner_size(1200, 800)
        # An address of numbers alone has no order of its own.
        (stored,) = create_contracts(run, [contract(1, seller_address="37 / 12")])
        day, time = stored["created_at"].split(" ")
        sheet_address = ("#contract-printable", "37 / 12", ["12", "/", "37"])
        navigate(run, "dashboard")
        self.wait_rows(run, 1)
        for lang, date_order in (("ar", [time, day]), ("en", [day, time])):
            with self.subTest(lang=lang):
                if lang == "en":
                    d.find_element("id", "lang-toggle").click()
                    run.wait_until("document.documentElement.lang === 'en' && "
                                   "document.querySelector('h1').textContent === 'Dashboard'",
                                   10)
                    self.wait_rows(run, 1)
                # Arabic: the day to the right of the time; English: the day first, on the left.
                assert_parts_drawn_in_order(self, run, "#contracts-list", stored["created_at"],
                                            date_order)
                d.find_element("css selector", ".print-btn").click()
                run.wait_until("document.getElementById('contract-printable')", 10)
                # The sheet is Arabic in both languages.
                assert_parts_drawn_in_order(self, run, *sheet_address)
                d.find_element("id", "back-btn").click()
                self.wait_rows(run, 1)

    def test_arabic_screens_draw_every_glyph_where_they_did_without_the_runs(self):
        run = self.start_registered()
        (stored,) = create_contracts(run, [arabic_only(1)])
        screens = [("dashboard", {}, "document.querySelector('#contracts-list tbody tr')"),
                   ("contract-form", {"id": stored["id"]}, "document.getElementById('contract-id')"),
                   ("contract-preview", {"id": stored["id"]},
                    "document.getElementById('contract-printable')")]
        for screen, params, ready in screens:
            with self.subTest(screen):
                navigate(run, screen, params)
                run.wait_until(ready, 10)
                if screen == "dashboard":
                    run.wait_until("document.getElementById('showroom-info').textContent", 10)
                runs, glyphs, moved = run.driver.execute_script(GLYPHS_WITHOUT_RUNS)
                self.assertGreater(runs, 10)
                self.assertGreater(glyphs, 100)
                self.assertEqual(moved, [])


def sub_clause_label_glyphs(pdf):
    """The label of the first sub-clause as printed, read from its ink at 600 dpi: the order, left
    to right, of its digit, its letter and its two brackets, e.g. "3(a)"."""
    layout = subprocess.run(["pdftotext", "-bbox-layout", pdf, "-"], capture_output=True,
                            text=True, check=True).stdout
    band = None
    for attributes, body in re.findall(r"<line ([^>]*)>(.*?)</line>", layout, re.S):
        # pdftotext may give the Arabic words with their letters in drawn order, reversed.
        words = unicodedata.normalize("NFKC", " ".join(re.findall(r">([^<]*)</word>", body)))
        if "الضريبة" in words or "الضريبة"[::-1] in words:
            band = {k: float(v) for k, v in re.findall(r'(\w+)="([\d.]+)"', attributes)}
            break
    if band is None:
        raise AssertionError("the first sub-clause is not in the printed text")
    dpi = 600
    scale = dpi / 72
    # The line's box, a little larger: the sheet's navy frame stays outside it.
    left, right = int(band["xMin"] * scale) - 40, int(band["xMax"] * scale) + 40
    top, bottom = int(band["yMin"] * scale) - 4, int(band["yMax"] * scale) + 4
    image = subprocess.run(["pdftoppm", "-r", str(dpi), "-x", str(left), "-y", str(top),
                            "-W", str(right - left), "-H", str(bottom - top), pdf],
                           capture_output=True, check=True).stdout
    width, height, pixels = read_ppm(image)

    # The label is the only navy ink of the line (its text is grey-black): blue well above red.
    def navy(x, y):
        r, _, b = pixels[(y * width + x) * 3:(y * width + x) * 3 + 3]
        return 255 - r > 60 and (b - r) > 0.2 * (255 - r)

    # pdftotext's box can be taller than the line spacing, so it may take in the top of the next
    # sub-clause's label: keep the rows of the run of navy ink nearest the box's middle.
    inked = [y for y in range(height) if any(navy(x, y) for x in range(width))]
    if not inked:
        raise AssertionError("the label left no ink")
    runs = [[inked[0], inked[0]]]
    for y in inked[1:]:
        if y == runs[-1][1] + 1:
            runs[-1][1] = y
        else:
            runs.append([y, y])
    middle = height / 2
    first, last = min(runs, key=lambda run: max(run[0] - middle, middle - run[1], 0))
    columns = [[y for y in range(first, last + 1) if navy(x, y)] for x in range(width)]
    glyphs = []
    for x, ink in enumerate(columns):
        if not ink:
            continue
        if glyphs and glyphs[-1]["right"] == x - 1:
            glyph = glyphs[-1]
            glyph.update(right=x, top=min(glyph["top"], ink[0]), bottom=max(glyph["bottom"], ink[-1]))
        else:
            glyphs.append({"right": x, "top": ink[0], "bottom": ink[-1]})
    if len(glyphs) != 4:
        raise AssertionError(f"the label's ink is not four glyphs: {glyphs}")
    # Brackets reach below the baseline; of the two others the digit stands taller than the letter.
    baseline = sorted(g["bottom"] for g in glyphs)[1]
    letters = [g for g in glyphs if g["bottom"] <= baseline + 2]
    digit = min(letters, key=lambda g: g["top"]) if len(letters) == 2 else None
    return "".join("(" if g["bottom"] > baseline + 2 and not any(
        o["bottom"] > baseline + 2 for o in glyphs[:i]) else ")" if g["bottom"] > baseline + 2
        else "3" if g is digit else "a" for i, g in enumerate(glyphs))


def read_ppm(data):
    """(width, height, RGB bytes) of a binary PPM image."""
    match = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
    return int(match.group(1)), int(match.group(2)), data[match.end():]


if __name__ == "__main__":
    unittest.main()
