"""End-to-end harness: the test build of the program under Xvfb, driven by WebKitWebDriver.

Each test gets its own data directory (XDG_DATA_HOME) and starts the program as often as it
needs; every start is a new WebDriver session whose stderr is kept for the test to read.
"""
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import unittest

from selenium import webdriver
from selenium.webdriver.webkitgtk.options import Options

PROGRAM = os.environ.get("DOVREL_PROGRAM", "")
SHOWROOM_TOOL = os.environ.get("DOVREL_SHOWROOM_TOOL", "")
WEB_DIST = os.environ.get("DOVREL_WEB_DIST", "")
BROWSER_NAME = "dovrel"
START_TIMEOUT = 60


def _free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def _wait_for_port(port, proc, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if proc.poll() is not None:
            raise RuntimeError("WebKitWebDriver ended early")
        with socket.socket() as s:
            if s.connect_ex(("127.0.0.1", port)) == 0:
                return
        time.sleep(0.05)
    raise RuntimeError("WebKitWebDriver did not listen")


def _children(pid):
    out = []
    try:
        for tid in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{tid}/children") as f:
                out += [int(p) for p in f.read().split()]
    except OSError:
        pass
    return out


def _alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().split()[2] != "Z"
    except OSError:
        return False


class Display:
    """One Xvfb server on a display number of its own choosing, its screen `size` pixels."""

    def __init__(self, size="1600x1000"):
        read_end, write_end = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{size}x24", "-nolisten",
             "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as f:
            number = f.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.name = ":" + number

    def stop(self):
        self.proc.terminate()
        self.proc.wait(10)


class ProgramRun:
    """One start of the program, controlled through its own WebKitWebDriver."""

    def __init__(self, display, data_home, log_path, extra_env=None):
        self.log_path = log_path
        self.display_name = display.name
        self.port = _free_port()
        env = dict(os.environ)
        env.update({
            "DISPLAY": display.name,
            "XDG_DATA_HOME": data_home,
            "XDG_CACHE_HOME": os.path.join(data_home, "cache"),
            # GTK and WebKit keep caches for the life of the process; LeakSanitizer would
            # report them at every exit.
            "ASAN_OPTIONS": "detect_leaks=0",
            "GDK_BACKEND": "x11",
            "NO_AT_BRIDGE": "1",
        })
        env.pop("WAYLAND_DISPLAY", None)
        env.update(extra_env or {})
        self.log = open(log_path, "wb")
        self.driver_proc = subprocess.Popen(
            ["WebKitWebDriver", f"--port={self.port}"], env=env, stdout=self.log,
            stderr=subprocess.STDOUT, start_new_session=True)
        _wait_for_port(self.port, self.driver_proc, 10)
        options = Options()
        options.binary_location = PROGRAM
        options.set_capability("browserName", BROWSER_NAME)
        self.driver = webdriver.Remote(command_executor=f"http://127.0.0.1:{self.port}",
                                       options=options)
        self.program_pids = _children(self.driver_proc.pid)
        self.driver.set_script_timeout(20)
        self.wait_until("document.readyState === 'complete' && !!window.__DOVREL__")

    def wait_until(self, condition, timeout=START_TIMEOUT):
        deadline = time.monotonic() + timeout
        while True:
            if self.driver.execute_script(f"return !!({condition});"):
                return
            if time.monotonic() > deadline:
                raise AssertionError(f"timed out waiting for {condition}")
            time.sleep(0.05)

    def set_inner_size(self, width, height, timeout=10):
        """Resizes the window until the page's viewport is `width` x `height` CSS pixels."""
        self.driver.set_window_size(width, height)
        self.wait_until(f"window.outerWidth === {width} && window.outerHeight === {height}",
                        timeout)
        inner = self.driver.execute_script("return [window.innerWidth, window.innerHeight];")
        if inner != [width, height]:
            # Whatever the window draws around the page comes on top of the wanted size.
            self.driver.set_window_size(2 * width - inner[0], 2 * height - inner[1])
        self.wait_until(f"window.innerWidth === {width} && window.innerHeight === {height}",
                        timeout)

    def invoke(self, command, args=None):
        """The page-side call: ("ok", value) or ("err", failure value)."""
        return tuple(self.driver.execute_async_script(
            """
            const [cmd, args, done] = arguments;
            window.__DOVREL__.invoke(cmd, args).then(
                (value) => done(['ok', value]),
                (error) => done(['err', error instanceof Error ? 'Error: ' + error.message : error]));
            """, command, {} if args is None else args))

    def output(self):
        """What the program and its driver wrote so far."""
        self.log.flush()
        with open(self.log_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def stop(self):
        try:
            self.driver.quit()
        except Exception:
            pass
        pids = self.program_pids + _children(self.driver_proc.pid)
        deadline = time.monotonic() + 10
        while any(_alive(p) for p in pids) and time.monotonic() < deadline:
            time.sleep(0.05)
        for pid in pids:
            if _alive(pid):
                os.kill(pid, signal.SIGKILL)
        try:
            os.killpg(self.driver_proc.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        self.driver_proc.wait(10)
        self.log.close()


class E2ETestCase(unittest.TestCase):
    display = None
    screen_size = "1600x1000"

    @classmethod
    def setUpClass(cls):
        if not PROGRAM:
            raise unittest.SkipTest("DOVREL_PROGRAM is not set")
        cls.display = Display(cls.screen_size)

    @classmethod
    def tearDownClass(cls):
        if cls.display:
            cls.display.stop()

    def setUp(self):
        self.data_home = tempfile.mkdtemp(prefix="dovrel-e2e-")
        self.data_dir = os.path.join(self.data_home, "com.dovrel.app")
        self.runs = []

    def tearDown(self):
        for run in self.runs:
            run.stop()
        if os.environ.get("DOVREL_E2E_KEEP"):
            print("kept", self.data_home)
        else:
            shutil.rmtree(self.data_home, ignore_errors=True)

    def start(self, extra_env=None):
        run = ProgramRun(self.display, self.data_home,
                         os.path.join(self.data_home, f"run-{len(self.runs) + 1}.log"), extra_env)
        self.runs.append(run)
        return run

    def run_directly(self, timeout=60):
        """Starts the program on the test display without WebDriver; (exit code, output)."""
        env = dict(os.environ, DISPLAY=self.display.name, XDG_DATA_HOME=self.data_home,
                   XDG_CACHE_HOME=os.path.join(self.data_home, "cache"),
                   ASAN_OPTIONS="detect_leaks=0", GDK_BACKEND="x11", NO_AT_BRIDGE="1")
        env.pop("WAYLAND_DISPLAY", None)
        done = subprocess.run([PROGRAM], env=env, capture_output=True, timeout=timeout)
        return done.returncode, (done.stdout + done.stderr).decode("utf-8", "replace")

    def register_showroom(self, name="معرض النور", address="بغداد"):
        """Enters this machine's showroom with the program's own tool."""
        env = dict(os.environ, XDG_DATA_HOME=self.data_home, ASAN_OPTIONS="detect_leaks=0")
        done = subprocess.run([SHOWROOM_TOOL, "register", "--name", name, "--address", address],
                              env=env, capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stderr)
