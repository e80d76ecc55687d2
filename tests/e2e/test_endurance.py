"""The test build keeps running, its page with it: left idle, and through a long session of
ordinary use; and the page is painted without GL, which crashed it."""
import os
import re
import time
import unittest

from harness import E2ETestCase, _alive, _children
from pages import contract, create_contracts, navigate, print_preview, rows, type_into

# What AddressSanitizer and UndefinedBehaviorSanitizer write when they find a fault.
SANITIZER_REPORT = re.compile(r"runtime error:|ERROR: AddressSanitizer|SUMMARY: \w+Sanitizer")


def web_processes(run):
    """The program's WebKit web processes, the ones that draw the page and run its scripts."""
    found = []
    for pid in run.program_pids:
        for child in _children(pid):
            try:
                with open(f"/proc/{child}/cmdline", "rb") as f:
                    if b"WebKitWebProcess" in f.read():
                        found.append(child)
            except OSError:
                pass
    return sorted(found)


def thread_names(pid):
    """The names of the process's threads."""
    names = []
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/comm") as f:
                names.append(f.read().strip())
        except OSError:
            pass
    return names


# Threads of a page painted or composited through GL. Where the GL is software (Mesa's llvmpipe,
# as under Xvfb) they crashed the page's process at random in long sessions.
GL_THREADS = re.compile(r"llvmpipe|SkiaGPU|Compositor")


class Endurance(E2ETestCase):
    def assert_alive_and_clean(self, run, pages):
        """The program and the page's process it started with are alive, and nothing reported a
        fault; a crashed page's process leaves a dead window that WebDriver may not notice."""
        self.assertTrue(run.program_pids)
        self.assertTrue(all(_alive(p) for p in run.program_pids), run.output()[-4000:])
        self.assertEqual(web_processes(run), pages, run.output()[-4000:])
        self.assertTrue(all(_alive(p) for p in pages), run.output()[-4000:])
        self.assertNotIn("web process ended", run.output())
        self.assertIsNone(SANITIZER_REPORT.search(run.output()), run.output()[-4000:])

    def test_the_page_is_painted_without_gl(self):
        run = self.start()
        pages = web_processes(run)
        self.assertTrue(pages)
        run.wait_until("document.getElementById('search-input')")
        # Two frames after the dashboard is drawn, it has been painted: whatever paints it runs.
        run.driver.execute_async_script(
            "const done = arguments[0];"
            "requestAnimationFrame(() => requestAnimationFrame(() => done()));")
        for pid in pages:
            names = thread_names(pid)
            self.assertIn("EventDispatcher", names)  # the list is the web process's own
            self.assertEqual([n for n in names if GL_THREADS.search(n)], [])

    def test_left_idle_it_still_answers(self):
        run = self.start()
        self.assertEqual(run.invoke("get_next_serial"), ("err", "No showroom registered."))
        pages = web_processes(run)
        self.assertTrue(pages)
        # No page call for 20 s: the program must live through it, checked all along.
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            self.assert_alive_and_clean(run, pages)
            time.sleep(0.25)
        self.assertEqual(run.invoke("plugin:app|name"), ("ok", "Dovrel"))
        self.assert_alive_and_clean(run, pages)

    def test_a_long_session_of_screens_searches_and_prints(self):
        self.register_showroom()
        pdf = os.path.join(self.data_home, "printed.pdf")
        run = self.start({"DOVREL_E2E_PRINT_TO": pdf})
        d = run.driver
        stored = create_contracts(run, [contract(n) for n in range(1, 31)])
        pages = web_processes(run)
        self.assertTrue(pages)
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
                    self.assert_alive_and_clean(run, pages)
        except Exception as error:
            # WebDriver's own errors say nothing of the program, whose log goes with the test.
            raise AssertionError(f"step {step}: {error!r}\n{run.output()[-4000:]}") from error
        self.assertEqual(prints, 15)
        self.assertEqual(run.invoke("get_next_serial"), ("ok", 31))
        self.assert_alive_and_clean(run, pages)


if __name__ == "__main__":
    unittest.main()
