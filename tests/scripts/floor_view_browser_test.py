#!/usr/bin/python3
"""The floor view in a real browser: Debian's chromium, headless, driven by
Selenium against a running console with a simulated bridge and headset, all
in a private network namespace (scripts/netns-run.sh).

Checks: the page refuses to load without the key and loads with it (the key
gone from the address bar); a simulated headset shows within 2 s of its
first report; a team named <img src=x onerror=alert(1)> shows those
characters and runs nothing; a confirmed pause reaches the bridge; an alert
acknowledged on the page is gone on the console and on every other page.

Usage: floor_view_browser_test.py SOURCE_DIR BUILD_DIR
Set QUVAN_FLOOR_SHOTS=FOLDER to keep screenshots at phone and tablet width.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request

ROOT, BUILD = sys.argv[1], sys.argv[2]
if not os.environ.get("QUVAN_TEST_IN_NETNS"):
    os.environ["QUVAN_TEST_IN_NETNS"] = "1"
    os.execvp(os.path.join(ROOT, "scripts", "netns-run.sh"),
              ["netns-run.sh", sys.executable, os.path.abspath(__file__)] + sys.argv[1:])

from selenium import webdriver  # noqa: E402
from selenium.common.exceptions import NoAlertPresentException, TimeoutException  # noqa: E402
from selenium.webdriver.chrome.service import Service  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.support.ui import WebDriverWait  # noqa: E402

FLOOR_PORT = 18089
BRIDGE_PORT = 17799
HOSTILE = "<img src=x onerror=alert(1)>"
BASE = "http://127.0.0.1:%d" % FLOOR_PORT
failures = 0
work = tempfile.mkdtemp()
processes = []


def check(name, ok, detail=""):
    global failures
    print(("ok   " if ok else "FAIL ") + name + ("" if ok or not detail else "\n    " + str(detail)[-2000:]),
          flush=True)
    if not ok:
        failures += 1


def start(args, log, cwd=None, env=None):
    out = open(os.path.join(work, log), "w")
    process = subprocess.Popen(args, stdout=out, stderr=subprocess.STDOUT, cwd=cwd, env=env)
    processes.append(process)
    return process


def read(log):
    with open(os.path.join(work, log), errors="replace") as f:
        return f.read()


def wait_for_text(log, text, seconds=30):
    end = time.time() + seconds
    while time.time() < end:
        if text in read(log):
            return True
        time.sleep(0.05)
    return False


def metrics(token):
    request = urllib.request.Request(BASE + "/metrics", headers={"Authorization": "Bearer " + token})
    return urllib.request.urlopen(request, timeout=5).read().decode()


def shot(driver, name):
    folder = os.environ.get("QUVAN_FLOOR_SHOTS")
    if folder:
        os.makedirs(folder, exist_ok=True)
        height = driver.execute_script("return document.documentElement.scrollHeight")
        driver.set_window_size(driver.get_window_size()["width"], max(700, min(int(height) + 120, 2400)))
        driver.save_screenshot(os.path.join(folder, name))


def main():
    console_dir = os.path.join(work, "console")
    os.makedirs(console_dir)
    shutil.copy(os.path.join(BUILD, "src", "app", "quvan-console"), console_dir)
    with open(os.path.join(console_dir, "setting.json"), "w") as f:
        f.write('{\r\n  "BridgeServerIP": "127.0.0.1",\r\n  "BridgeServerPort": %d,\r\n'
                '  "FloorViewEnabled": true,\r\n  "FloorViewPort": %d\r\n}\r\n' % (BRIDGE_PORT, FLOOR_PORT))
    bridge = start([os.path.join(BUILD, "tools", "bridge-sim", "bridge-sim"), "--port", str(BRIDGE_PORT),
                    "--teams", "2", "--players", "3", "--quiet",
                    "--launched-team", "DemoQuest," + HOSTILE + ",P-hostile,nick"], "bridge.log")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    start([os.path.join(console_dir, "quvan-console")], "console.log", cwd=console_dir, env=env)
    check("the console serves its floor view", wait_for_text("console.log", "Floor view started on"),
          read("console.log"))
    check("the console follows the simulated bridge",
          wait_for_text("console.log", "Bridge server connected successfully"), read("console.log"))
    key = open(os.path.join(console_dir, "floor-view-key.txt")).read().strip()
    token = open(os.path.join(console_dir, "metrics-token.txt")).read().strip()

    options = webdriver.ChromeOptions()
    for argument in ("--headless=new", "--no-sandbox", "--disable-dev-shm-usage", "--disable-gpu",
                     "--window-size=1024,900", "--lang=zh-CN"):
        options.add_argument(argument)
    options.binary_location = shutil.which("chromium")
    service = Service(executable_path=shutil.which("chromedriver"), log_path=os.path.join(work, "chromedriver.log"))
    driver = webdriver.Chrome(options=options, service=service)
    other = None
    try:
        driver.get(BASE + "/")
        check("without the key the page does not load",
              not driver.find_elements(By.ID, "title") and "QUVAN" not in driver.page_source, driver.page_source)
        driver.get(BASE + "/?key=" + key)
        check("with the key the page loads and the key leaves the address bar",
              driver.current_url == BASE + "/" and driver.find_element(By.ID, "title").text == "QUVAN 场地视图",
              driver.current_url)

        def team_cards(d):
            return d.find_elements(By.CSS_SELECTOR, ".team")
        try:
            WebDriverWait(driver, 15).until(lambda d: len(team_cards(d)) >= 3)
        except TimeoutException:
            pass
        names = [card.find_element(By.CSS_SELECTOR, ".name").text for card in team_cards(driver)]
        check("the running teams show", len(names) >= 3, names)
        check("a hostile team name shows as its characters",
              any(HOSTILE in name for name in names), names)
        images = driver.find_elements(By.TAG_NAME, "img")
        try:
            driver.switch_to.alert
            ran = True
        except NoAlertPresentException:
            ran = False
        check("and runs nothing", not images and not ran, len(images))

        # A headset appears within 2 s of its first report.
        start([os.path.join(BUILD, "tools", "headset-sim", "headset-sim"), "--count", "1", "--first", "7",
               "--duration", "120"], "headset.log")
        wait_for_text("console.log", "Client connected", 30)
        try:
            WebDriverWait(driver, 2).until(
                lambda d: any("QVSIM" in e.text for e in d.find_elements(By.CSS_SELECTOR, ".headset .serial")))
            shown = True
        except TimeoutException:
            shown = False
        check("a simulated headset shows within 2 s of its first report", shown,
              [e.text for e in driver.find_elements(By.CSS_SELECTOR, ".headset")])

        # A confirmed pause reaches the bridge.
        card = team_cards(driver)[0]
        team_id = card.get_attribute("data-team")
        card.find_element(By.CSS_SELECTOR, "button.pause").click()
        check("pause asks to confirm first", driver.find_element(By.ID, "confirm").is_displayed())
        time.sleep(0.3)
        check("nothing is sent before the confirming tap", "Cmd=1" not in read("bridge.log"))
        driver.find_element(By.ID, "confirm-yes").click()
        sent = wait_for_text("bridge.log", "Cmd=1 ", 10)
        check("the bridge receives the pause", sent and ("TeamID=" + team_id) in read("bridge.log"),
              read("bridge.log")[-1500:])
        check("the pause is logged with the tablet's address",
              wait_for_text("console.log", "Floor view: pause of team", 5) and "asked from 127.0.0.1" in
              read("console.log"), read("console.log")[-1500:])

        driver.set_window_size(1024, 900)
        shot(driver, "floor-1024.png")
        driver.set_window_size(390, 844)
        shot(driver, "floor-390.png")
        width = driver.execute_script("return document.documentElement.scrollWidth")
        check("the page fits a 390-px phone", int(width) <= 390, width)
        driver.set_window_size(1024, 900)

        # An alert: the bridge goes down. A second page watches.
        other = webdriver.Chrome(options=options, service=Service(executable_path=shutil.which("chromedriver")))
        other.get(BASE + "/?key=" + key)
        bridge.kill()
        bridge.wait()
        alert_items = "#alerts li[data-alert]"
        try:
            for d in (driver, other):
                WebDriverWait(d, 10).until(lambda x: x.find_elements(By.CSS_SELECTOR, alert_items))
            raised = True
        except TimeoutException:
            raised = False
        check("the alert shows on both pages", raised, driver.page_source[-1500:])
        shot(driver, "floor-alert-1024.png")
        check("the console counts it open", "\nquvan_alerts_open 1\n" in metrics(token), metrics(token))
        if raised:
            driver.find_element(By.CSS_SELECTOR, alert_items + " button.ack").click()
            try:
                for d in (driver, other):
                    WebDriverWait(d, 5).until(lambda x: not x.find_elements(By.CSS_SELECTOR, alert_items))
                gone = True
            except TimeoutException:
                gone = False
            check("acknowledged on one page, it is gone on every page", gone)
            check("and on the console", "\nquvan_alerts_open 0\n" in metrics(token) and
                  "acknowledged from 127.0.0.1" in read("console.log"), metrics(token))

        # The console goes away: the page says so.
        for process in processes:
            process.kill()
        try:
            WebDriverWait(driver, 20).until(lambda d: d.find_element(By.ID, "gone").is_displayed())
            said = True
        except TimeoutException:
            said = False
        check("the page says plainly when the console is gone", said)
        shot(driver, "floor-gone-1024.png")
    finally:
        driver.quit()
        if other:
            other.quit()


try:
    main()
finally:
    for p in processes:
        p.kill()
    shutil.rmtree(work, ignore_errors=True)
sys.exit(1 if failures else 0)
