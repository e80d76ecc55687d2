"""The window, its pages, the command channel and the service grants, end to end."""
import base64
import glob
import hashlib
import os
import sqlite3
import unittest

from harness import WEB_DIST, E2ETestCase

BASE_POLICY = ("default-src 'self'; style-src 'self' 'unsafe-inline' https://fonts.googleapis.com; "
               "font-src 'self' https://fonts.gstatic.com; script-src 'self'{hashes}; "
               "img-src 'self' data:; connect-src 'self';")


def module_hashes():
    paths = sorted(glob.glob(os.path.join(WEB_DIST, "**", "*.js"), recursive=True),
                   key=lambda p: os.path.relpath(p, WEB_DIST).encode())
    out = []
    for path in paths:
        with open(path, "rb") as f:
            digest = hashlib.sha256(f.read()).digest()
        out.append("'sha256-" + base64.b64encode(digest).decode() + "'")
    return out


CONTRACT = {
    "legal_owner_name": "مالك", "seller_name": "بائع", "seller_id_number": "1",
    "seller_id_issuing_place": "بغداد", "seller_phone": "0770", "seller_address": "بغداد",
    "buyer_name": "مشتري", "buyer_id_number": "2", "buyer_id_issuing_place": "البصرة",
    "buyer_phone": "0780", "buyer_address": "البصرة", "vehicle_registration_no": "123",
    "vehicle_category": "خصوصي", "vehicle_type": "سيارة", "vehicle_model": "2020",
    "vehicle_color": "أبيض", "vehicle_engine_no": "E1", "vehicle_chassis_no": "C1",
    "total_amount": 1000.0, "paid_amount": 400.0, "remaining_amount": 600.0,
}


class WindowAndPages(E2ETestCase):
    def test_main_window_opens_index_html_under_the_policy(self):
        run = self.start()
        d = run.driver
        self.assertEqual(d.current_url, "app://localhost/index.html")
        self.assertEqual(d.title, "Dovrel")
        hashes = module_hashes()
        self.assertEqual(len(hashes), 7)
        policy = d.execute_async_script(
            "const done = arguments[0];"
            "fetch('/').then((r) => done(r.headers.get('content-security-policy')), String);")
        self.assertEqual(policy, BASE_POLICY.format(hashes="".join(" " + h for h in hashes)))
        # The policy holds: an inline script does not run, and nothing outside loads.
        blocked = d.execute_async_script(
            """
            const done = arguments[0];
            window.__inlineRan = false;
            document.addEventListener('securitypolicyviolation',
                (e) => done(e.violatedDirective), { once: true });
            const s = document.createElement('script');
            s.textContent = 'window.__inlineRan = true;';
            document.head.appendChild(s);
            """)
        self.assertTrue(blocked.startswith("script-src"), blocked)
        self.assertFalse(d.execute_script("return window.__inlineRan"))
        size = d.get_window_size()
        self.assertEqual((size["width"], size["height"]), (1200, 800))

    def test_pages_cannot_navigate_away_from_the_application(self):
        run = self.start()
        for target in ("https://example.com/", "file:///etc/passwd", "about:blank"):
            # The navigation starts at the page's next turn, and a command call made after it
            # reaches the shell after the navigation's policy request: once its answer is back,
            # the shell has decided, and a navigation it allowed would be under way, which
            # WebDriver waits for before it reports the address.
            answer = run.driver.execute_async_script(
                """
                const [target, done] = arguments;
                window.__stayed = true;
                location.href = target;
                setTimeout(() => window.__DOVREL__.invoke('plugin:app|name').then(done, done), 0);
                """, target)
            self.assertEqual(answer, "Dovrel", target)
            self.assertTrue(run.driver.execute_script("return window.__stayed === true"), target)
            self.assertEqual(run.driver.current_url, "app://localhost/index.html")


class CommandChannel(E2ETestCase):
    def test_next_serial_without_a_showroom_is_rejected(self):
        run = self.start()
        self.assertEqual(run.invoke("get_next_serial"), ("err", "No showroom registered."))

    def test_next_serial_with_a_registered_showroom_is_one(self):
        self.register_showroom()
        run = self.start()
        self.assertEqual(run.invoke("get_next_serial", {"ignored": True}), ("ok", 1))

    def test_unknown_commands_are_rejected(self):
        run = self.start()
        for name in ("no_such_command", "Get_next_serial", "get_next_serial "):
            self.assertEqual(run.invoke(name), ("err", f"Command {name} not found"))

    def test_tampered_database_warns_and_refuses_changes(self):
        self.register_showroom()
        run = self.start()
        status, stored = run.invoke("create_contract", {"contract": CONTRACT})
        self.assertEqual(status, "ok", stored)
        self.assertEqual(stored["serial_number"], 1)
        self.assertNotIn("WARNING", run.output())
        run.stop()

        with sqlite3.connect(os.path.join(self.data_dir, "contracts.db")) as db:
            db.execute("UPDATE contracts SET total_amount = 1.0")  # a sealed column

        run = self.start()
        output = run.output()
        self.assertIn("WARNING: Database integrity check failed! Data may have been tampered with.\n",
                      output)
        self.assertIn("Tamper attempt count: 1\n", output)
        self.assertEqual(run.invoke("create_contract", {"contract": CONTRACT}),
                         ("err", "Database integrity check failed. Please contact support."))
        self.assertEqual(run.invoke("get_contract", {"id": stored["id"]})[0], "ok")


    def test_many_large_replies_keep_the_program_alive(self):
        # Replies are values of the page's JavaScript heap; thousands of them, each large,
        # must all be collected without harm.
        run = self.start()
        status, rid = run.invoke("plugin:store|load", {"path": "bulk.json"})
        self.assertEqual(status, "ok", rid)
        value = "قيمة " * 400
        self.assertEqual(run.invoke("plugin:store|set", {"rid": rid, "key": "k", "value": value}),
                         ("ok", None))
        same = run.driver.execute_async_script(
            """
            const [rid, value, done] = arguments;
            (async () => {
              let same = 0;
              for (let i = 0; i < 3000; i++) {
                const [got] = await window.__DOVREL__.invoke('plugin:store|get', { rid, key: 'k' });
                if (got === value) same++;
              }
              return same;
            })().then(done, (e) => done(String(e)));
            """, rid, value)
        self.assertEqual(same, 3000)
        self.assertEqual(run.invoke("plugin:app|name"), ("ok", "Dovrel"))


class ServiceGrants(E2ETestCase):
    def test_granted_operations_answer_and_others_are_refused(self):
        run = self.start()
        self.assertEqual(run.invoke("plugin:app|name"), ("ok", "Dovrel"))
        self.assertEqual(run.invoke("plugin:app|version"), ("ok", "1.0.5"))
        self.assertEqual(run.invoke("plugin:window|title"), ("ok", "Dovrel"))
        self.assertEqual(run.invoke("plugin:window|set_title", {"title": "x"}),
                         ("err", 'Command plugin:window|set_title not allowed on window "main"'))
        self.assertEqual(run.invoke("plugin:fs|read_file", {"path": "/etc/passwd"}),
                         ("err", 'Command plugin:fs|read_file not allowed on window "main"'))
        self.assertEqual(run.invoke("plugin:tray|new"),
                         ("err", "plugin:tray|new is not available on this platform"))
        self.assertEqual(run.driver.title, "Dovrel")

    def test_opener_refuses_addresses_outside_its_scope(self):
        run = self.start()
        for url in ("file:///etc/passwd", "javascript:alert(1)", "app://localhost/index.html"):
            self.assertEqual(run.invoke("plugin:opener|open_url", {"url": url}),
                             ("err", f"Not allowed to open url {url}"))

    def test_set_size_is_granted_and_held_to_the_minimum(self):
        run = self.start()
        self.assertEqual(run.invoke("plugin:window|set_size", {"width": 400, "height": 300}),
                         ("ok", None))
        run.wait_until("window.outerWidth === 900 && window.outerHeight === 600", 10)
        # Nor can the window itself be made smaller than its minimum.
        run.driver.set_window_size(500, 400)
        size = run.driver.get_window_size()
        self.assertGreaterEqual((size["width"], size["height"]), (900, 600))
        run.wait_until("window.innerWidth >= 900 && window.innerHeight >= 600", 10)


if __name__ == "__main__":
    unittest.main()
