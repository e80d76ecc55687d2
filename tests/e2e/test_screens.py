"""The dashboard, the contract form and the printable contract in the real program."""
import os
import shutil
import sqlite3
import subprocess
import unittest

from harness import E2ETestCase
from pages import (TEXT_FIELDS, artifacts_dir, assert_drawn_in_order, contract, create_contracts,
                   fill_form, navigate, page_size_points, pdf_text, print_preview, rows,
                   save_screenshot, text_of, type_into, value_of)

SHOWROOM_NAME = "معرض النور للسيارات"
SHOWROOM_ADDRESS = "بغداد - شارع فلسطين"
INTEGRITY_FAILED = "Database integrity check failed. Please contact support."
MARKUP_NAME = 'شركة <b>"الأمل"</b> & أولاده > <i>فرع</i>'


class ScreenTestCase(E2ETestCase):
    def setUp(self):
        super().setUp()
        self.pdf = os.path.join(self.data_home, "printed.pdf")

    def start_registered(self):
        """A start with this machine's showroom registered and printing going to `self.pdf`."""
        if not os.path.exists(os.path.join(self.data_dir, "contracts.db")):
            self.register_showroom(SHOWROOM_NAME, SHOWROOM_ADDRESS)
        run = self.start({"DOVREL_E2E_PRINT_TO": self.pdf})
        run.wait_until("document.getElementById('contracts-list')")
        return run

    def wait_rows(self, run, count):
        run.wait_until(f"document.querySelectorAll('#contracts-list tbody tr').length === {count}",
                       10)

    def locale_amount(self, run, value):
        """An amount as the webview's default number formatting writes it."""
        return run.driver.execute_script("return Number(arguments[0]).toLocaleString();", value)


class Dashboard(ScreenTestCase):
    def test_a_contract_entered_in_the_form_is_listed_first_with_serial_one(self):
        run = self.start_registered()
        d = run.driver
        run.wait_until("document.getElementById('showroom-info').textContent !== ''", 10)
        self.assertEqual(text_of(run, "#showroom-info"),
                         f"المعرض: {SHOWROOM_NAME} | العنوان: {SHOWROOM_ADDRESS}")
        self.assertEqual(text_of(run, "#contracts-list").strip(), "لا توجد عقود بعد")
        self.assertEqual(text_of(run, "#contracts-count"), "")

        d.find_element("id", "new-contract-btn").click()
        run.wait_until("document.getElementById('contract-form')", 10)
        self.assertIn("التسلسلي: 1", text_of(run, "#contract-form"))
        record = contract(7, vehicle_category="taxi", total_amount=1500000.0,
                          paid_amount=250000.0)
        fill_form(d, record)
        self.assertEqual(value_of(run, "remaining-amount"), "1250000.00")
        d.find_element("css selector", "#contract-form button[type=submit]").click()
        self.wait_rows(run, 1)

        serial, chassis, seller, buyer, date, amount = rows(run)[0][:6]
        self.assertEqual((serial, chassis, seller, buyer),
                         ("1", record["vehicle_chassis_no"], record["seller_name"],
                          record["buyer_name"]))
        self.assertEqual(text_of(run, "#contracts-count"), "1 عقد")
        status, stored = run.invoke("get_contract", {"id": 1})
        self.assertEqual(status, "ok", stored)
        for field in TEXT_FIELDS:
            self.assertEqual(stored[field], record[field], field)
        self.assertEqual((stored["total_amount"], stored["paid_amount"],
                          stored["remaining_amount"]), (1500000, 250000, 1250000))
        self.assertEqual(date, stored["created_at"])
        self.assertEqual(amount, f"{self.locale_amount(run, 1500000)} د.ع")

    def test_57_contracts_page_search_and_delete(self):
        run = self.start_registered()
        d = run.driver
        create_contracts(run, [contract(n) for n in range(1, 58)])
        navigate(run, "dashboard")
        self.wait_rows(run, 20)
        self.assertEqual(text_of(run, "#contracts-count"), "57 عقد")
        self.assertEqual(text_of(run, "#page-info"), "1 / 3")
        self.assertEqual([r[0] for r in rows(run)], [str(n) for n in range(57, 37, -1)])
        self.assertTrue(d.find_element("id", "prev-page").get_property("disabled"))
        self.assertFalse(d.find_element("id", "next-page").get_property("disabled"))

        d.find_element("id", "next-page").click()
        run.wait_until("document.getElementById('page-info').textContent === '2 / 3'", 10)
        d.find_element("id", "next-page").click()
        run.wait_until("document.getElementById('page-info').textContent === '3 / 3'", 10)
        self.wait_rows(run, 17)
        self.assertEqual([r[0] for r in rows(run)], [str(n) for n in range(17, 0, -1)])
        self.assertTrue(d.find_element("id", "next-page").get_property("disabled"))
        self.assertFalse(d.find_element("id", "prev-page").get_property("disabled"))

        # Every keystroke from two characters on searches; the last reply stays.
        for query, serial in (("3W000042", "42"), ("ID-017-7788", "17")):
            type_into(d, "search-input", query)
            run.wait_until(
                "(() => { const r = document.querySelectorAll('#contracts-list tbody tr');"
                f" return r.length === 1 && r[0].cells[0].textContent === '{serial}'; }})()", 10)
            self.assertEqual(text_of(run, "#contracts-count"), "1 عقد")
            self.assertFalse(d.find_element("id", "pagination").is_displayed())
        # One character lists again, at the page the clerk had reached.
        type_into(d, "search-input", " I ")
        self.wait_rows(run, 17)
        self.assertEqual(text_of(run, "#page-info"), "3 / 3")
        self.assertTrue(d.find_element("id", "pagination").is_displayed())

        # No to the question keeps the contract; yes deletes it and reloads the same page.
        d.find_element("css selector", ".delete-btn").click()
        alert = d.switch_to.alert
        self.assertEqual(alert.text, "هل أنت متأكد من حذف هذا العقد؟")
        alert.dismiss()
        self.assertEqual(run.invoke("get_contract", {"id": 17})[0], "ok")
        self.assertEqual(len(rows(run)), 17)
        d.find_element("css selector", ".delete-btn").click()
        d.switch_to.alert.accept()
        self.wait_rows(run, 16)
        self.assertEqual(rows(run)[0][0], "16")
        self.assertEqual(text_of(run, "#contracts-count"), "56 عقد")
        self.assertEqual(text_of(run, "#page-info"), "3 / 3")
        self.assertEqual(run.invoke("get_contract", {"id": 17}), ("err", "Query returned no rows"))

    def test_the_language_toggle_on_each_screen(self):
        run = self.start_registered()
        d = run.driver
        (stored,) = create_contracts(run, [contract(1)])
        navigate(run, "dashboard")
        self.wait_rows(run, 1)

        def toggle_to(lang, check):
            d.find_element("id", "lang-toggle").click()
            run.wait_until(f"document.documentElement.lang === '{lang}' && ({check})", 10)
            self.assertEqual(d.execute_script("return document.documentElement.dir"), "rtl")

        toggle_to("en", "document.querySelector('h1').textContent === 'Dashboard'")
        self.wait_rows(run, 1)
        self.assertEqual(d.find_element("id", "lang-toggle").text, "العربية")
        self.assertEqual(text_of(run, "#contracts-count"), "1 contracts")
        self.assertEqual(rows(run)[0][5], f"{self.locale_amount(run, 15000000)} IQD")
        toggle_to("ar", "document.querySelector('h1').textContent === 'لوحة التحكم'")
        self.assertEqual(d.find_element("id", "lang-toggle").text, "English")

        # The edit form comes back with the same contract, loaded again.
        self.wait_rows(run, 1)
        d.find_element("css selector", ".edit-btn").click()
        run.wait_until("document.getElementById('contract-id')", 10)
        toggle_to("en", "document.querySelector('h1').textContent === 'Edit Contract'")
        self.assertEqual(value_of(run, "seller-name"), stored["seller_name"])
        self.assertEqual(value_of(run, "contract-id"), str(stored["id"]))
        self.assertEqual(text_of(run, "#contract-form button[type=submit]"), "Update Contract")

        # A new form comes back empty with the next serial.
        navigate(run, "contract-form")
        toggle_to("ar", "document.querySelector('h1').textContent === 'عقد جديد'")
        self.assertIn("التسلسلي: 2", text_of(run, "#contract-form"))
        self.assertEqual(value_of(run, "seller-name"), "")

        # The printable contract changes only its toolbar.
        navigate(run, "contract-preview", {"id": stored["id"]})
        page_ar = text_of(run, "#contract-printable")
        toggle_to("en", "document.getElementById('print-btn').textContent === 'Print'")
        self.assertEqual(text_of(run, "#back-btn"), "Back")
        self.assertEqual(text_of(run, "#lang-toggle"), "العربية")
        self.assertEqual(text_of(run, ".contract-title-main"), "عقد بيع وشراء سيارة")
        self.assertEqual(text_of(run, "#contract-printable"), page_ar)


class FormAndPreview(ScreenTestCase):
    def test_edit_then_preview_shows_the_stored_serial_showroom_and_literal_text(self):
        run = self.start_registered()
        d = run.driver
        create_contracts(run, [contract(1), contract(2, seller_name=MARKUP_NAME), contract(3)])
        navigate(run, "dashboard")
        self.wait_rows(run, 3)
        self.assertEqual(rows(run)[1][2], MARKUP_NAME)
        self.assertIsNone(d.execute_script("return document.querySelector('#contracts-list b, "
                                           "#contracts-list i')"))

        d.find_elements("css selector", ".edit-btn")[1].click()
        run.wait_until("document.getElementById('preview-btn')", 10)
        self.assertEqual(value_of(run, "seller-name"), MARKUP_NAME)
        type_into(d, "buyer-name", "مشتري جديد")
        type_into(d, "paid-amount", "6,000,000")
        d.find_element("id", "preview-btn").click()
        run.wait_until("document.getElementById('contract-printable')", 10)

        self.assertEqual(text_of(run, ".contract-header-showroom"), SHOWROOM_NAME)
        self.assertEqual(text_of(run, ".contract-header-address"), SHOWROOM_ADDRESS)
        self.assertEqual(text_of(run, ".contract-header-serial strong"), "2")
        parties = d.execute_script(
            "return [...document.querySelectorAll('.contract-parties-td')]"
            ".map((td) => td.textContent);")
        self.assertEqual(parties[0], f"الاسم: {MARKUP_NAME}")
        self.assertEqual(parties[1], "الاسم: مشتري جديد")
        self.assertIsNone(d.execute_script("return document.querySelector("
                                           "'#contract-printable b, #contract-printable i')"))
        status, stored = run.invoke("get_contract", {"id": 2})
        self.assertEqual((stored["buyer_name"], stored["paid_amount"],
                          stored["remaining_amount"]), ("مشتري جديد", 6000000, 9000000))

        # Right to left: the seller, the first party, stands on the right; so does the showroom.
        layout = d.execute_script(
            """
            const x = (s) => document.querySelector(s).getBoundingClientRect().left;
            const th = document.querySelectorAll('.contract-parties-th');
            return [getComputedStyle(document.getElementById('contract-printable')).direction,
                    th[0].getBoundingClientRect().left > th[1].getBoundingClientRect().left,
                    x('.contract-header-right') > x('.contract-header-left')];
            """)
        self.assertEqual(layout, ["rtl", True, True])
        d.execute_script("window.scrollTo(0, 0);")
        save_screenshot(run, "contract-preview.png")
        info = print_preview(self, run, self.pdf)
        self.assertEqual(info["Pages"], "1")
        self.assertEqual(page_size_points(info), (595, 842))
        printed = pdf_text(self.pdf)
        for text in (SHOWROOM_NAME, "عقد بيع وشراء سيارة", contract(2)["vehicle_chassis_no"],
                     "توقيع البائع"):
            self.assertIn(text, printed)
        self.assertNotIn("طباعة", printed)  # the toolbar does not print
        shutil.copy(self.pdf, os.path.join(artifacts_dir(), "contract.pdf"))
        subprocess.run(["pdftoppm", "-r", "60", "-png", "-singlefile", self.pdf,
                        os.path.join(artifacts_dir(), "contract-printed")], check=True)

    def test_a_contract_far_too_long_for_the_sheet_prints_on_one_page(self):
        run = self.start_registered()
        words = " ".join(["كلمة طويلة جدا في النص"] * 120)
        long = contract(9, **{field: f"{field} {words}" for field in TEXT_FIELDS
                              if field != "vehicle_category"})
        (stored,) = create_contracts(run, [long])
        navigate(run, "contract-preview", {"id": stored["id"]})
        run.wait_until("document.getElementById('print-btn')", 10)
        info = print_preview(self, run, self.pdf)
        self.assertEqual(info["Pages"], "1")
        self.assertEqual(page_size_points(info), (595, 842))
        shutil.copy(self.pdf, os.path.join(artifacts_dir(), "contract-too-long.pdf"))

    def test_a_save_after_a_failed_integrity_check_shows_the_back_ends_text(self):
        run = self.start_registered()
        create_contracts(run, [contract(1)])
        run.stop()
        with sqlite3.connect(os.path.join(self.data_dir, "contracts.db")) as db:
            db.execute("UPDATE contracts SET total_amount = total_amount + 1")
        run = self.start_registered()
        d = run.driver
        navigate(run, "contract-form")
        record = contract(2)
        fill_form(d, record)
        d.find_element("css selector", "#contract-form button[type=submit]").click()
        run.wait_until("!document.getElementById('form-error').classList.contains('hidden')", 10)
        self.assertEqual(text_of(run, "#form-error"), INTEGRITY_FAILED)
        self.assertTrue(d.find_element("id", "form-error").is_displayed())
        # The English text reads in its own order inside the right-to-left page, full stop last.
        assert_drawn_in_order(self, run, "#form-error", INTEGRITY_FAILED,
                              ["Database", "support", "."])
        self.assertEqual(value_of(run, "seller-name"), record["seller_name"])
        self.assertEqual(run.invoke("get_contracts_list", {"offset": 0, "limit": 20})[1]["total"],
                         1)


# The window's vertical scroll position, and whether the element stands wholly in view below the
# toolbar that sticks to the top of the window, where there is one.
IN_VIEW = """
const box = document.querySelector(arguments[0]).getBoundingClientRect();
const bar = document.querySelector('.sticky');
const top = bar ? bar.getBoundingClientRect().bottom : 0;
return [scrollY, box.height > 0 && box.top >= top - 0.5 && box.bottom <= innerHeight + 0.5];
"""

DASHBOARD_ROWS = "document.querySelectorAll('#contracts-list tbody tr').length === 20"
FORM_SHOWN = "document.getElementById('contract-id')"
SHEET_SHOWN = "document.getElementById('contract-printable')"


class ScreenTops(ScreenTestCase):
    def scroll_to_foot(self, run):
        run.driver.execute_script("window.scrollTo(0, document.documentElement.scrollHeight);")
        run.wait_until("scrollY > 100 && scrollY + innerHeight >= "
                       "document.documentElement.scrollHeight - 1", 10)

    def assert_opens_at_top(self, run, shown, head, step):
        run.wait_until(shown, 10)
        self.assertEqual(run.driver.execute_script(IN_VIEW, head), [0, True], step)

    def test_every_screen_opens_at_its_top_from_a_scrolled_one(self):
        run = self.start_registered()
        d = run.driver
        run.set_inner_size(1200, 800)
        create_contracts(run, [contract(n) for n in range(1, 21)])
        navigate(run, "dashboard")
        run.wait_until(DASHBOARD_ROWS, 10)

        # Each step: a real click on a button of the scrolled screen, the screen it opens, and
        # the head that must be in view there.
        steps = [
            ("dashboard edit -> form", lambda: d.find_elements("css selector", ".edit-btn")[-1],
             FORM_SHOWN, "h1", "form-from-scrolled-dashboard.png"),
            ("form preview -> sheet", lambda: d.find_element("id", "preview-btn"), SHEET_SHOWN,
             ".contract-header-table", "preview-from-scrolled-form.png"),
            ("sheet back -> dashboard", lambda: d.find_element("id", "back-btn"), DASHBOARD_ROWS,
             "h1", None),
            ("dashboard view -> sheet", lambda: d.find_elements("css selector", ".print-btn")[-1],
             SHEET_SHOWN, ".contract-header-table", None),
            ("sheet back -> dashboard again", lambda: d.find_element("id", "back-btn"),
             DASHBOARD_ROWS, "h1", None),
            ("dashboard edit -> form again", lambda: d.find_elements("css selector", ".edit-btn")[-1],
             FORM_SHOWN, "h1", None),
            ("form cancel -> dashboard", lambda: d.find_element("id", "cancel-btn"),
             DASHBOARD_ROWS, "h1", None),
            ("dashboard edit -> form for a save", lambda: d.find_elements(
                "css selector", ".edit-btn")[-1], FORM_SHOWN, "h1", None),
            ("form save -> dashboard", lambda: d.find_element(
                "css selector", "#contract-form button[type=submit]"), DASHBOARD_ROWS, "h1", None),
        ]
        for step, button, shown, head, shot in steps:
            with self.subTest(step):
                self.scroll_to_foot(run)
                # The screen left behind must be gone before the next one counts as shown.
                d.execute_script("document.getElementById('app').firstElementChild.id = 'left';")
                button().click()
                run.wait_until("!document.getElementById('left')", 10)
                self.assert_opens_at_top(run, shown, head, step)
                if shot:
                    save_screenshot(run, shot)

        # The form's error box keeps its own scrolling: shown from the form's foot, it stays in
        # view there instead of going back to the top.
        d.find_elements("css selector", ".edit-btn")[0].click()
        run.wait_until(FORM_SHOWN, 10)
        type_into(d, "total-amount", "0")
        self.scroll_to_foot(run)
        d.find_element("css selector", "#contract-form button[type=submit]").click()
        run.wait_until("!document.getElementById('form-error').classList.contains('hidden')", 10)
        scroll_y, seen = d.execute_script(IN_VIEW, "#form-error")
        self.assertTrue(seen)
        self.assertGreater(scroll_y, 100)


if __name__ == "__main__":
    unittest.main()
