"""What the screen tests share: contract records, calls through the page, the screens' elements,
printing to a PDF file and the artefacts kept from a run."""
import os
import re
import subprocess
import time
import unicodedata

from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.select import Select

HERE = os.path.dirname(os.path.abspath(__file__))

# Form inputs in page order and the record field each fills; the category is a choice.
FORM_INPUTS = [
    ("legal-owner", "legal_owner_name"), ("seller-name", "seller_name"),
    ("seller-id", "seller_id_number"), ("seller-id-place", "seller_id_issuing_place"),
    ("seller-phone", "seller_phone"), ("seller-address", "seller_address"),
    ("buyer-name", "buyer_name"), ("buyer-id", "buyer_id_number"),
    ("buyer-id-place", "buyer_id_issuing_place"), ("buyer-phone", "buyer_phone"),
    ("buyer-address", "buyer_address"), ("vehicle-registration", "vehicle_registration_no"),
    ("vehicle-category", "vehicle_category"), ("vehicle-type", "vehicle_type"),
    ("vehicle-model", "vehicle_model"), ("vehicle-color", "vehicle_color"),
    ("vehicle-engine", "vehicle_engine_no"), ("vehicle-chassis", "vehicle_chassis_no"),
    ("total-amount", "total_amount"), ("paid-amount", "paid_amount"),
]

TEXT_FIELDS = [field for _, field in FORM_INPUTS if not field.endswith("_amount")]


def contract(n=1, **changes):
    """A complete form record; `n` makes its chassis and identity numbers its own."""
    record = {
        "legal_owner_name": f"مالك {n}", "seller_name": f"بائع {n}",
        "seller_id_number": f"S-{n:03d}-1100", "seller_id_issuing_place": "بغداد",
        "seller_phone": "07701234567", "seller_address": "بغداد - الكرادة",
        "buyer_name": f"مشتري {n}", "buyer_id_number": f"ID-{n:03d}-7788",
        "buyer_id_issuing_place": "البصرة", "buyer_phone": "07801234567",
        "buyer_address": "البصرة - العشار", "vehicle_registration_no": f"REG-{n}",
        "vehicle_category": "private", "vehicle_type": "سيارة صالون", "vehicle_model": "2021",
        "vehicle_color": "أبيض", "vehicle_engine_no": f"ENG{n:05d}",
        "vehicle_chassis_no": f"WVWZZZ1JZ3W{n:06d}",
        "total_amount": 15000000.0, "paid_amount": 5000000.0, "remaining_amount": 10000000.0,
    }
    record.update(changes)
    return record


def create_contracts(run, records):
    """Stores `records` one after the other through the page's bridge; the stored contracts."""
    reply = run.driver.execute_async_script(
        """
        const [records, done] = arguments;
        (async () => {
          const out = [];
          for (const contract of records) {
            out.push(await window.__DOVREL__.invoke('create_contract', { contract }));
          }
          return out;
        })().then((out) => done(['ok', out]), (error) => done(['err', String(error)]));
        """, records)
    if reply[0] != "ok":
        raise AssertionError(f"create_contract failed: {reply[1]}")
    return reply[1]


def navigate(run, screen, params=None):
    """Shows `screen` through the router and waits until it has drawn itself."""
    run.driver.execute_async_script(
        "const [screen, params, done] = arguments;"
        "window.appNavigate(screen, params || {}).then(() => done(), () => done());",
        screen, params)


def text_of(run, selector):
    return run.driver.execute_script(
        "const e = document.querySelector(arguments[0]); return e ? e.textContent : null;",
        selector)


def value_of(run, element_id):
    return run.driver.execute_script("return document.getElementById(arguments[0]).value;",
                                     element_id)


def rows(run):
    """The dashboard's body rows as lists of cell texts (whitespace at the ends dropped)."""
    return run.driver.execute_script(
        """
        return [...document.querySelectorAll('#contracts-list tbody tr')].map(
            (tr) => [...tr.cells].map((td) => td.textContent.trim()));
        """)


def type_into(driver, element_id, text):
    """Replaces the input's text by typing, as the clerk would."""
    element = driver.find_element("id", element_id)
    element.send_keys(Keys.CONTROL, "a")
    element.send_keys(Keys.DELETE)
    element.send_keys(text)


def fill_form(driver, record):
    """Types `record` into the contract form and chooses its category."""
    for element_id, field in FORM_INPUTS:
        if field == "vehicle_category":
            Select(driver.find_element("id", element_id)).select_by_value(record[field])
        elif field.endswith("_amount"):
            type_into(driver, element_id, f"{record[field]:,.0f}")
        else:
            type_into(driver, element_id, record[field])


def artifacts_dir():
    """Where screenshots and printed files are kept: DOVREL_E2E_ARTIFACTS, or artifacts/e2e."""
    path = os.environ.get("DOVREL_E2E_ARTIFACTS") or os.path.join(HERE, "..", "..", "artifacts",
                                                                   "e2e")
    os.makedirs(path, exist_ok=True)
    return os.path.abspath(path)


def print_preview(test, run, pdf, timeout=60):
    """Presses the preview's print button and waits for the printed file; its pdfinfo fields."""
    if os.path.exists(pdf):
        os.remove(pdf)
    run.driver.find_element("id", "print-btn").click()
    deadline = time.monotonic() + timeout
    while not os.path.exists(pdf):
        if time.monotonic() > deadline:
            test.fail(f"nothing printed to {pdf}:\n{run.output()[-4000:]}")
        time.sleep(0.05)
    done = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True, check=True)
    return dict(re.findall(r"^([^:\n]+):\s*(.*)$", done.stdout, re.M))


def page_size_points(info):
    """(width, height) of the pages in whole points, from pdfinfo's "Page size" field."""
    match = re.match(r"([\d.]+) x ([\d.]+) pts", info["Page size"])
    return round(float(match.group(1))), round(float(match.group(2)))


def pdf_text(pdf):
    """The PDF's text with Arabic presentation forms folded to letters and direction marks gone."""
    done = subprocess.run(["pdftotext", pdf, "-"], capture_output=True, text=True, check=True)
    text = unicodedata.normalize("NFKC", done.stdout)
    return re.sub(r"[\u200e\u200f\u202a-\u202e\u2066-\u2069]", "", text)


# Where each part of `value` is drawn: [left, right] of every part, in the first text node under
# `root` that holds the value; null when no text node holds it.
DRAWN_PARTS = """
const [root, value, parts] = arguments;
const walker = document.createTreeWalker(document.querySelector(root), NodeFilter.SHOW_TEXT);
for (let node; (node = walker.nextNode()); ) {
  const at = node.data.indexOf(value);
  if (at < 0) continue;
  let from = 0;
  return parts.map((part) => {
    from = value.indexOf(part, from);
    const range = document.createRange();
    range.setStart(node, at + from);
    range.setEnd(node, at + from + part.length);
    from += part.length;
    const box = range.getBoundingClientRect();
    return [box.left, box.right];
  });
}
return null;
"""


def assert_drawn_in_order(test, run, root, value, parts):
    """Fails `test` unless the `parts` of `value`, drawn under `root`, stand left to right."""
    drawn = run.driver.execute_script(DRAWN_PARTS, root, value, parts)
    test.assertIsNotNone(drawn, f"{value!r} is not drawn under {root}")
    for (_, right), (left, _), first, second in zip(drawn, drawn[1:], parts, parts[1:]):
        test.assertLessEqual(right, left + 0.5,
                             f"{first!r} is not drawn left of {second!r} in {value!r}: {drawn}")


def pdf_fonts(pdf):
    """The PostScript names of the fonts a PDF draws with, each without its subset prefix."""
    done = subprocess.run(["pdffonts", pdf], capture_output=True, text=True, check=True)
    rows = done.stdout.splitlines()[2:]
    return {re.sub(r"^[A-Z]{6}\+", "", row.split()[0]) for row in rows if row.strip()}


# Where each part of `value` is drawn when the value may run across several text nodes (a value
# with elements inside it): per part its [left, right] and the number of lines it is drawn on, in
# the text under `root`; null when that text does not hold the value. The parts may be listed in
# any order: each is its first occurrence in the value that no earlier part took.
DRAWN_PARTS_ACROSS_NODES = """
const [root, value, parts] = arguments;
const nodes = [];
let text = '';
const walker = document.createTreeWalker(document.querySelector(root), NodeFilter.SHOW_TEXT);
for (let node; (node = walker.nextNode()); ) {
  nodes.push([node, text.length]);
  text += node.data;
}
const at = text.indexOf(value);
if (at < 0) return null;
// The node and offset of a start (the character at `i`) or an end (just after `i - 1`).
const locate = (i, end) => {
  for (const [node, start] of nodes) {
    const stop = start + node.data.length;
    if (end ? i > start && i <= stop : i >= start && i < stop) return [node, i - start];
  }
  return null;
};
const taken = [];
return parts.map((part) => {
  let from = value.indexOf(part);
  while (from >= 0 && taken.some(([a, b]) => from < b && from + part.length > a)) {
    from = value.indexOf(part, from + 1);
  }
  if (from < 0) throw new Error(`${JSON.stringify(part)} is not a part of ${JSON.stringify(value)}`);
  taken.push([from, from + part.length]);
  const range = document.createRange();
  range.setStart(...locate(at + from, false));
  range.setEnd(...locate(at + from + part.length, true));
  const tops = [];
  for (const r of range.getClientRects()) {
    if (r.width > 0 && !tops.some((t) => Math.abs(t - r.top) < r.height / 2)) tops.push(r.top);
  }
  const box = range.getBoundingClientRect();
  return { left: box.left, right: box.right, lines: tops.length };
});
"""


def drawn_parts(run, root, value, parts):
    """The `parts` of `value` as drawn under `root`, across text nodes: each part's left, right
    and number of lines; None when `root`'s text does not hold the value."""
    return run.driver.execute_script(DRAWN_PARTS_ACROSS_NODES, root, value, parts)


def assert_parts_drawn_in_order(test, run, root, value, parts):
    """Fails `test` unless the `parts` of `value` stand left to right under `root`, each on one
    line, wherever the value's text nodes begin and end."""
    drawn = drawn_parts(run, root, value, parts)
    test.assertIsNotNone(drawn, f"{value!r} is not drawn under {root}")
    test.assertEqual([d["lines"] for d in drawn], [1] * len(parts), f"{value!r}: {drawn}")
    for a, b, first, second in zip(drawn, drawn[1:], parts, parts[1:]):
        test.assertLessEqual(a["right"], b["left"] + 0.5,
                             f"{first!r} is not drawn left of {second!r} in {value!r}: {drawn}")


# Saves the X screen's rectangle (argv 2 to 5: x, y, width, height) as a PNG file (argv 1).
GRAB_SCREEN = """
import sys
import gi
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk
x, y, width, height = (int(v) for v in sys.argv[2:6])
pixels = Gdk.pixbuf_get_from_window(Gdk.get_default_root_window(), x, y, width, height)
if pixels is None:
    sys.exit("nothing to grab")
pixels.savev(sys.argv[1], "png", [], [])
"""


def save_screenshot(run, name):
    """Saves the window as the screen shows it to `name` among the artefacts, once the page has
    been painted; the file's path. The pixels come from the X server, as a clerk would see
    them: WebKitWebDriver's own snapshot waits for a presentation of the view that, painting on
    the CPU without a window manager, may never come."""
    run.driver.execute_async_script(
        "requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(arguments[0], 100)));")
    path = os.path.join(artifacts_dir(), name)
    rect = run.driver.get_window_rect()
    subprocess.run(["/usr/bin/python3", "-c", GRAB_SCREEN, path] +
                   [str(rect[k]) for k in ("x", "y", "width", "height")],
                   env=dict(os.environ, DISPLAY=run.display_name), check=True, timeout=60)
    return path
