"""The dashboard's contract table as drawn in narrow and wide windows."""
import unittest

from pages import contract, create_contracts, drawn_parts, navigate, save_screenshot
from test_screens import ScreenTestCase

LONG_NAME = " ".join(["عبد الرحمن محمد حسين علي الجبوري"] * 4)
# A seller name of 30 letters, as long as real ones get.
NAME_30 = "عبد الرحمن محمد حسين عبد الله الكعبي"
# Seller and buyer names with words longer than a name column gets at 900 px: in Latin script,
# and in Arabic written without the space inside a compound name.
LONG_WORDS = [("Abdulrahman Al-Jubouri", "Mohammed Abdulkareem"),
              ("عبدالرحمن الجبوري", "عبدالكريم المحمداوي")]

# The number of lines a node's text is drawn on.
LINES = """
const lines = (node) => {
  const range = document.createRange();
  range.selectNodeContents(node);
  const tops = [];
  for (const r of range.getClientRects()) {
    if (r.width > 0 && !tops.some((t) => Math.abs(t - r.top) < r.height / 2)) tops.push(r.top);
  }
  return tops.length;
};
"""

# Per body row: the number of lines each cell's text is drawn on, the number of rows the two
# icon buttons stand in, for each button whether scrolling it into view brings it wholly inside
# the list area, and the row's stored date.
MEASURE_ROWS = LINES + """
const list = document.getElementById('contracts-list');
return [...list.querySelectorAll('tbody tr')].map((tr) => {
  const cells = [...tr.cells];
  const buttons = [...tr.querySelectorAll('button')].map((button) => {
    button.scrollIntoView({ block: 'nearest', inline: 'nearest' });
    const seen = button.getBoundingClientRect();
    const shown = list.getBoundingClientRect();
    return seen.width > 0 && seen.left >= shown.left - 1 && seen.right <= shown.right + 1;
  });
  list.scrollLeft = 0;
  return {
    serial: lines(cells[0]), date: cells[4].textContent.trim(), amount: lines(cells[5]),
    view: lines(cells[6]), seller: lines(cells[2]),
    icons: new Set([...cells[7].querySelectorAll('button')].map(
      (b) => Math.round(b.getBoundingClientRect().top))).size,
    buttons,
  };
});
"""


# As the list is shown, without scrolling it: the list area's width and scroll width, and per
# body row the number of lines of the serial, the chassis, the amount and the view button, the
# number of rows the two icon buttons stand in, whether each button stands wholly inside the
# list area and the window, and the row's stored date.
MEASURE_FIT = LINES + """
const list = document.getElementById('contracts-list');
const shown = list.getBoundingClientRect();
return {
  clientWidth: list.clientWidth, scrollWidth: list.scrollWidth,
  table: list.querySelector('table').getBoundingClientRect().width,
  rows: [...list.querySelectorAll('tbody tr')].map((tr) => {
    const cells = [...tr.cells];
    return {
      serial: lines(cells[0]), chassis: lines(cells[1]), amount: lines(cells[5]),
      view: lines(cells[6]),
      icons: new Set([...cells[7].querySelectorAll('button')].map(
        (b) => Math.round(b.getBoundingClientRect().top))).size,
      buttons: [...tr.querySelectorAll('button')].map((button) => {
        const seen = button.getBoundingClientRect();
        return seen.width > 0 && seen.left >= shown.left - 0.5 && seen.right <= shown.right + 0.5
          && seen.left >= 0 && seen.right <= innerWidth;
      }),
      date: cells[4].textContent.trim(),
    };
  }),
};
"""


def date_lines(run, row, date):
    """The number of lines the day and the time of the `row`th row's date are each drawn on: the
    date may wrap between them, never inside either."""
    day, time = date.split(" ")
    cell = f"#contracts-list tbody tr:nth-child({row}) td:nth-child(5)"
    return [part["lines"] for part in drawn_parts(run, cell, date, [day, time])]


class DashboardTable(ScreenTestCase):
    def test_serial_amount_actions_and_the_dates_day_and_time_stay_on_one_line(self):
        run = self.start_registered()
        create_contracts(run, [contract(1, total_amount=29250000.0),
                               contract(2, seller_name=LONG_NAME, total_amount=1500000.5)])
        for width in (900, 1200):
            with self.subTest(width=width):
                run.set_inner_size(width, 800)
                navigate(run, "dashboard")
                self.wait_rows(run, 2)
                long, ordinary = run.driver.execute_script(MEASURE_ROWS)
                for n, row in enumerate((long, ordinary), 1):
                    self.assertEqual(
                        (row["serial"], row["amount"], row["view"], row["icons"]),
                        (1, 1, 1, 1), row)
                    self.assertEqual(row["buttons"], [True, True, True], row)
                    self.assertEqual(date_lines(run, n, row["date"]), [1, 1], row)
                # The long name wraps in its own column instead of pushing the others out.
                self.assertGreater(long["seller"], 1, long)
        self.assertEqual(run.driver.execute_script(
            "return getComputedStyle(document.getElementById('contracts-list')).overflowX;"),
            "auto")

    def assert_rows_fit(self, run, count, shot=None):
        """In both languages at 900 and 1200 px, the `count` listed contracts fit the list: no
        sideways scrolling, every button wholly in view, and serial, chassis, amount, buttons,
        day and time each on one line. At 900 px the window is saved as `shot` with the
        language filled in, when given."""
        for lang in ("ar", "en"):
            if run.driver.execute_script("return document.documentElement.lang;") != lang:
                run.driver.find_element("id", "lang-toggle").click()
                run.wait_until(f"document.documentElement.lang === '{lang}'", 10)
            for width in (900, 1200):
                with self.subTest(lang=lang, width=width):
                    run.set_inner_size(width, 800)
                    navigate(run, "dashboard")
                    self.wait_rows(run, count)
                    if shot and width == 900:
                        save_screenshot(run, shot.format(lang=lang))
                    fit = run.driver.execute_script(MEASURE_FIT)
                    self.assertLessEqual(fit["scrollWidth"], fit["clientWidth"], fit)
                    self.assertLessEqual(fit["table"], fit["clientWidth"] + 0.5, fit)
                    for n, row in enumerate(fit["rows"], 1):
                        self.assertEqual(
                            (row["serial"], row["chassis"], row["amount"], row["view"],
                             row["icons"]), (1, 1, 1, 1, 1), row)
                        self.assertEqual(row["buttons"], [True, True, True], row)
                        self.assertEqual(date_lines(run, n, row["date"]), [1, 1], row)

    def test_five_contracts_fit_the_list_with_every_button_in_view(self):
        run = self.start_registered()
        create_contracts(run, [contract(n, seller_name=NAME_30, total_amount=29250000.5)
                               for n in range(1, 6)])
        self.assertEqual(len(NAME_30.replace(" ", "")), 30)
        self.assertEqual(len(contract(1)["vehicle_chassis_no"]), 17)
        self.assert_rows_fit(run, 5, "dashboard-900-{lang}.png")

    def test_names_with_words_longer_than_their_column_still_fit(self):
        run = self.start_registered()
        create_contracts(run, [contract(n, seller_name=seller, buyer_name=buyer,
                                        total_amount=29250000.5)
                               for n, (seller, buyer) in enumerate(LONG_WORDS, 1)])
        self.assert_rows_fit(run, len(LONG_WORDS), "dashboard-900-long-words-{lang}.png")

if __name__ == "__main__":
    unittest.main()
