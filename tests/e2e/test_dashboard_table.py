"""The dashboard's contract table as drawn in narrow and wide windows."""
import unittest

from pages import contract, create_contracts, navigate
from test_screens import ScreenTestCase

LONG_NAME = " ".join(["عبد الرحمن محمد حسين علي الجبوري"] * 4)

# Per body row: the number of lines each cell's text is drawn on, the number of rows the two
# icon buttons stand in, and for each button whether scrolling it into view brings it wholly
# inside the list area.
MEASURE_ROWS = """
const lines = (node) => {
  const range = document.createRange();
  range.selectNodeContents(node);
  const tops = [];
  for (const r of range.getClientRects()) {
    if (r.width > 0 && !tops.some((t) => Math.abs(t - r.top) < r.height / 2)) tops.push(r.top);
  }
  return tops.length;
};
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
    serial: lines(cells[0]), date: lines(cells[4]), amount: lines(cells[5]),
    view: lines(cells[6]), seller: lines(cells[2]),
    icons: new Set([...cells[7].querySelectorAll('button')].map(
      (b) => Math.round(b.getBoundingClientRect().top))).size,
    buttons,
  };
});
"""


class DashboardTable(ScreenTestCase):
    def test_serial_date_amount_and_actions_stay_on_one_line(self):
        run = self.start_registered()
        create_contracts(run, [contract(1, total_amount=29250000.0),
                               contract(2, seller_name=LONG_NAME, total_amount=1500000.5)])
        for width in (900, 1200):
            with self.subTest(width=width):
                run.set_inner_size(width, 800)
                navigate(run, "dashboard")
                self.wait_rows(run, 2)
                long, ordinary = run.driver.execute_script(MEASURE_ROWS)
                for row in (long, ordinary):
                    self.assertEqual(
                        (row["serial"], row["date"], row["amount"], row["view"], row["icons"]),
                        (1, 1, 1, 1, 1), row)
                    self.assertEqual(row["buttons"], [True, True, True], row)
                # The long name wraps in its own column instead of pushing the others out.
                self.assertGreater(long["seller"], 1, long)
        self.assertEqual(run.driver.execute_script(
            "return getComputedStyle(document.getElementById('contracts-list')).overflowX;"),
            "auto")


if __name__ == "__main__":
    unittest.main()
