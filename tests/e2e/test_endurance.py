"""The test build keeps running: left idle, and through a long session of ordinary use."""
import os
import re
import time
import unittest

from harness import E2ETestCase, _alive
from pages import contract, create_contracts, navigate, print_preview, rows, type_into

# What AddressSanitizer and UndefinedBehaviorSanitizer write when they find a fault.
SANITIZER_REPORT = re.compile(r"runtime error:|ERROR: AddressSanitizer|SUMMARY: \w+Sanitizer")


class Endurance(E2ETestCase):
    def assert_alive_and_clean(self, run):
        self.assertTrue(run.program_pids)
        self.assertTrue(all(_alive(p) for p in run.program_pids), run.output()[-4000:])
        self.assertIsNone(SANITIZER_REPORT.search(run.output()), run.output()[-4000:])

    def test_left_idle_it_still_answers(self):
        run = self.start()
        self.assertEqual(run.invoke("get_next_serial"), ("err", "No showroom registered."))
        # No page call for 20 s: the program must live through it, checked all along.
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            self.assert_alive_and_clean(run)
            time.sleep(0.25)
        self.assertEqual(run.invoke("plugin:app|name"), ("ok", "Dovrel"))
        self.assert_alive_and_clean(run)

    def test_a_long_session_of_screens_searches_and_prints(self):
        self.register_showroom()
        pdf = os.path.join(self.data_home, "printed.pdf")
        run = self.start({"DOVREL_E2E_PRINT_TO": pdf})
        d = run.driver
        stored = create_contracts(run, [contract(n) for n in range(1, 31)])
        prints = 0
        step = 0
        try:
            for step in range(300):
                record = stored[step % len(stored)]
                kind = step % 4
                if kind == 0:
                    navigate(run, "dashboard")
                    run.wait_until("document.getElementById('search-input')", 10)
                    type_into(d, "search-input", record["vehicle_chassis_no"])
                    run.wait_until(
                        "(() => { const r = document.querySelectorAll('#contracts-list tbody tr');"
                        f" return r.length === 1 && r[0].cells[0].textContent === "
                        f"'{record['serial_number']}'; }})()", 10)
                elif kind == 1:
                    navigate(run, "contract-form", {"id": record["id"]})
                    run.wait_until("document.getElementById('seller-name')"
                                   f" && document.getElementById('seller-name').value === "
                                   f"'{record['seller_name']}'", 10)
                elif kind == 2:
                    navigate(run, "contract-preview", {"id": record["id"]})
                    run.wait_until("document.getElementById('print-btn')", 10)
                    if step % 20 == 2:
                        info = print_preview(self, run, pdf)
                        self.assertEqual(info["Pages"], "1")
                        prints += 1
                else:
                    navigate(run, "dashboard")
                    run.wait_until("document.querySelectorAll('#contracts-list tbody tr').length"
                                   " === 20", 10)
                    self.assertEqual(rows(run)[0][0], "30")
                if step % 25 == 0:
                    self.assert_alive_and_clean(run)
        except Exception as error:
            # WebDriver's own errors say nothing of the program, whose log goes with the test.
            raise AssertionError(f"step {step}: {error!r}\n{run.output()[-4000:]}") from error
        self.assertEqual(prints, 15)
        self.assertEqual(run.invoke("get_next_serial"), ("ok", 31))
        self.assert_alive_and_clean(run)


if __name__ == "__main__":
    unittest.main()
