"""The start of the program and the services' page scripts, end to end."""
import os
import stat
import time
import unittest

from harness import E2ETestCase


class Start(E2ETestCase):
    def test_secrets_that_cannot_be_read_stop_the_start_with_101(self):
        os.makedirs(self.data_dir)
        with open(os.path.join(self.data_dir, "secrets.bin"), "wb") as f:
            f.write(b"DOVENC1:" + bytes(12) + b"not a ciphertext of three secrets" + bytes(16))
        code, output = self.run_directly()
        self.assertEqual(code, 101, output)
        self.assertIn("error while running the application: Failed to setup app: ", output)

    def test_a_clean_start_keeps_the_webviews_files_apart(self):
        run = self.start()
        self.assertEqual(run.invoke("get_next_serial"), ("err", "No showroom registered."))
        names = set(os.listdir(self.data_dir))
        self.assertTrue({"contracts.db", "secrets.bin"} <= names, names)
        self.assertTrue(names <= {"contracts.db", "contracts.db-wal", "contracts.db-shm",
                                  "secrets.bin", "webview"}, names)


    def open_entries(self):
        """Every entry of the data directory, itself included, open to group or others."""
        found = []
        for root, dirs, files in os.walk(self.data_dir):
            for path in [root] + [os.path.join(root, name) for name in dirs + files]:
                mode = os.lstat(path).st_mode
                if not stat.S_ISLNK(mode) and mode & 0o077:
                    found.append((os.path.relpath(path, self.data_home), oct(mode & 0o777)))
        return found

    def test_the_data_directory_is_private_whichever_program_starts_first(self):
        old = os.umask(0o022)  # a desktop session's usual mask
        self.addCleanup(os.umask, old)
        run = self.start()
        self.assertEqual(run.invoke("get_next_serial"), ("err", "No showroom registered."))
        self.register_showroom()
        self.assertEqual(run.invoke("get_next_serial"), ("ok", 1))
        self.assertIn("webview", os.listdir(self.data_dir))
        self.assertEqual(stat.S_IMODE(os.stat(self.data_dir).st_mode), 0o700)
        for name in ("contracts.db", "contracts.db-wal", "contracts.db-shm", "secrets.bin"):
            self.assertEqual(stat.S_IMODE(os.stat(os.path.join(self.data_dir, name)).st_mode),
                             0o600, name)
        self.assertEqual(self.open_entries(), [])
        run.stop()

        # What an earlier start left open is closed at the next one.
        for root, dirs, files in os.walk(self.data_dir):
            os.chmod(root, 0o755)
            for name in files:
                os.chmod(os.path.join(root, name), 0o644)
        self.assertNotEqual(self.open_entries(), [])
        run = self.start()
        self.assertEqual(run.invoke("get_next_serial"), ("ok", 1))
        self.assertEqual(self.open_entries(), [])

class OpenerLinks(E2ETestCase):
    def install_recording_handler(self):
        """A desktop handler for web addresses that notes what it was asked to open."""
        opened = os.path.join(self.data_home, "opened.txt")
        script = os.path.join(self.data_home, "record-url")
        with open(script, "w") as f:
            f.write(f'#!/bin/sh\nprintf "%s\\n" "$1" >> {opened}\n')
        os.chmod(script, 0o755)
        apps = os.path.join(self.data_home, "applications")
        os.makedirs(apps)
        with open(os.path.join(apps, "record-url.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Record URL\nNoDisplay=true\n"
                    f"Exec={script} %u\nMimeType=x-scheme-handler/https;x-scheme-handler/http;\n")
        config = os.path.join(self.data_home, "config")
        os.makedirs(config)
        with open(os.path.join(config, "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\nx-scheme-handler/https=record-url.desktop\n"
                    "x-scheme-handler/http=record-url.desktop\n")
        return opened, {"XDG_CONFIG_HOME": config}

    def test_new_window_links_go_to_the_opener_and_others_stay(self):
        opened, env = self.install_recording_handler()
        run = self.start(env)
        d = run.driver
        d.execute_script(
            """
            for (const [id, href, target] of [['web', 'https://example.invalid/path', '_blank'],
                                              ['file', 'file:///etc/passwd', '_blank'],
                                              ['same', 'https://example.invalid/same', ''],
                                              ['after', 'https://example.invalid/after', '_blank']]) {
              const a = document.createElement('a');
              a.id = id; a.href = href; a.target = target; a.textContent = id;
              a.style = 'display:block;font-size:40px';
              document.body.prepend(a);
            }
            """)
        d.find_element("id", "web").click()
        self.wait_for_line(opened, "https://example.invalid/path", run)
        d.find_element("id", "file").click()
        d.find_element("id", "same").click()
        # Clicks are handled in order, so once the last link has reached the handler, the two
        # before it have had their chance to reach it (or to open a window, or to navigate).
        d.find_element("id", "after").click()
        self.wait_for_line(opened, "https://example.invalid/after", run)
        with open(opened) as f:
            self.assertEqual(f.read(),
                             "https://example.invalid/path\nhttps://example.invalid/after\n")
        self.assertEqual(d.current_url, "app://localhost/index.html")
        self.assertEqual(len(d.window_handles), 1)

    def wait_for_line(self, path, line, run, timeout=15):
        deadline = time.monotonic() + timeout
        while True:
            if os.path.exists(path):
                with open(path) as f:
                    if line in f.read().splitlines():
                        return
            self.assertLess(time.monotonic(), deadline, run.output())
            time.sleep(0.1)


if __name__ == "__main__":
    unittest.main()
