"""The printed contract in windows of every height: one A4 sheet, whatever the window."""
import unittest

from pages import (TEXT_FIELDS, contract, create_contracts, navigate, page_size_points, pdf_fonts,
                   print_preview)
from test_screens import ScreenTestCase

# Inner window heights in CSS pixels; A4 is 1122.5 of them, so the last three are taller.
WINDOW_HEIGHTS = (600, 800, 1100, 1300, 1600)

# Without the web font (offline), the sheet's Arabic must come from the style sheet's fallback,
# not from DejaVu Sans, which fontconfig picks when Noto Sans Arabic is missing. The long
# contract's Arabic in the monospaced chassis number is still drawn in DejaVu: no monospace
# family has Arabic, and fontconfig falls back there.
ARABIC_FONTS = {"NotoSansArabic-Regular", "NotoSansArabic-Bold"}


class PrintedSheet(ScreenTestCase):
    # Larger than the tallest window, so the window gets the height it asks for.
    screen_size = "2000x1800"

    def test_every_window_height_prints_exactly_one_a4_sheet(self):
        run = self.start_registered()
        words = " ".join(["نص طويل"] * 60)
        long = contract(2, **{field: f"{field} {words}" for field in TEXT_FIELDS
                              if field != "vehicle_category"})
        self.assertTrue(all(len(long[field]) > 400 for field in TEXT_FIELDS
                            if field != "vehicle_category"))
        ordinary, long = create_contracts(run, [contract(1), long])
        for height in WINDOW_HEIGHTS:
            run.set_inner_size(1200, height)
            for name, stored in (("ordinary", ordinary), ("long texts", long)):
                with self.subTest(height=height, contract=name):
                    navigate(run, "contract-preview", {"id": stored["id"]})
                    run.wait_until("document.getElementById('print-btn')", 10)
                    info = print_preview(self, run, self.pdf)
                    self.assertEqual((info["Pages"], page_size_points(info)), ("1", (595, 842)))
                    fonts = pdf_fonts(self.pdf)
                    self.assertLessEqual(ARABIC_FONTS, fonts)
                    if name == "ordinary":
                        self.assertFalse({f for f in fonts if f.startswith("DejaVu")}, fonts)


if __name__ == "__main__":
    unittest.main()
