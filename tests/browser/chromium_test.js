// The extension in Debian's Chromium, headless: loaded unpacked, its menu handler called in its
// service worker as a click would call it, the native host installed in the test profile's
// NativeMessagingHosts. The host, on a session bus of the test's own, finds no program there,
// starts the one built beside it, and the link becomes an entry of that program's download
// list. Chromium is driven over its DevTools pipe (--remote-debugging-pipe), so nothing but
// Node and Chromium is needed.
//
//   node chromium_test.js CHROMIUM EXTENSION_FOLDER HOST DBUS_DAEMON
// Skips (exit 77) where Chromium is not installed.

"use strict";

const assert = require("node:assert/strict");
const childProcess = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");

const [chromium, extensionFolder, host, dbusDaemon] = process.argv.slice(2);
const kExtensionId = "jipfbpchiphfpcgiimngdjklacjbjejp";
const kSkip = 77;

if (!chromium || !fs.existsSync(chromium)) {
  console.log("Chromium is not installed: skipped");
  process.exit(kSkip);
}

const root = fs.mkdtempSync(path.join(os.tmpdir(), "dawnfetch-chromium-"));
const children = [];
let programPid = 0;

// Ends what the test started, Chromium with every process of its group, and removes the test's
// folder once nothing writes into it any more.
async function cleanUp() {
  if (programPid) {
    try {
      process.kill(programPid, "SIGKILL");
    } catch {}
  }
  for (const child of children) {
    if (child.exitCode !== null || child.signalCode !== null) continue;
    const ended = new Promise((resolve) => child.once("exit", resolve));
    try {
      process.kill(-child.pid, "SIGKILL");
    } catch {
      child.kill("SIGKILL");
    }
    await ended;
  }
  try {
    fs.rmSync(root, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
  } catch (error) {
    console.error(`could not remove ${root}: ${error.message}`);
  }
}

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// Asks `test` again until it gives something; an error it throws (a target not ready yet) counts
// as nothing yet.
async function until(what, test, limitMs) {
  const deadline = Date.now() + limitMs;
  let lastError = "";
  for (;;) {
    try {
      const value = await test();
      if (value) return value;
    } catch (error) {
      lastError = `: ${error.message}`;
    }
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}${lastError}`);
    await sleep(100);
  }
}

// A session bus of the test's own.
async function startBus() {
  const config = path.join(root, "bus.conf");
  fs.writeFileSync(
    config,
    `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:dir=${root}</listen><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy></busconfig>`,
  );
  const daemon = childProcess.spawn(dbusDaemon, [`--config-file=${config}`, "--nofork", "--print-address=1"], {
    stdio: ["ignore", "pipe", "ignore"],
    detached: true,
  });
  children.push(daemon);
  let printed = "";
  daemon.stdout.on("data", (chunk) => (printed += chunk));
  return until("the bus", () => (printed.includes("\n") ? printed.trim() : ""), 10000);
}

// Chromium's DevTools protocol over fds 3 and 4: JSON messages ended by NUL.
class DevTools {
  constructor(child) {
    this.next = 1;
    this.waiting = new Map();
    this.buffer = "";
    this.events = [];
    child.stdio[4].on("data", (chunk) => {
      this.buffer += chunk.toString("utf8");
      let end;
      while ((end = this.buffer.indexOf("\0")) >= 0) {
        const message = JSON.parse(this.buffer.slice(0, end));
        this.buffer = this.buffer.slice(end + 1);
        if (message.id && this.waiting.has(message.id)) {
          this.waiting.get(message.id)(message);
          this.waiting.delete(message.id);
        } else {
          this.events.push(message);
        }
      }
    });
    this.input = child.stdio[3];
  }

  send(method, params = {}, sessionId) {
    const id = this.next++;
    const message = { id, method, params };
    if (sessionId) message.sessionId = sessionId;
    this.input.write(JSON.stringify(message) + "\0");
    return new Promise((resolve, reject) => {
      this.waiting.set(id, (answer) => (answer.error ? reject(new Error(JSON.stringify(answer.error))) : resolve(answer.result)));
    });
  }
}

async function main() {
  const busAddress = await startBus();
  const home = path.join(root, "home");
  const config = path.join(home, ".config");
  const settings = path.join(config, "Orrin Software Corporation");
  fs.mkdirSync(settings, { recursive: true });
  fs.writeFileSync(path.join(settings, "Dawnfetch.conf"), "[Dawnfetch]\nisDialUp=NO\n");

  // The host's manifest where Chromium looks in a profile of its own.
  const profile = path.join(root, "profile");
  fs.mkdirSync(path.join(profile, "NativeMessagingHosts"), { recursive: true });
  fs.writeFileSync(
    path.join(profile, "NativeMessagingHosts", "com.orrinsoftware.dawnfetch.json"),
    JSON.stringify({
      name: "com.orrinsoftware.dawnfetch",
      description: "Dawnfetch",
      path: host,
      type: "stdio",
      allowed_origins: [`chrome-extension://${kExtensionId}/`],
    }),
  );

  const browser = childProcess.spawn(
    chromium,
    [
      "--headless=new",
      "--no-sandbox",
      "--no-first-run",
      "--disable-gpu",
      `--user-data-dir=${profile}`,
      `--disable-extensions-except=${extensionFolder}`,
      `--load-extension=${extensionFolder}`,
      // Chromium 137 and later take --load-extension only with this.
      "--disable-features=DisableLoadExtensionCommandLineSwitch",
      "--remote-debugging-pipe",
      "about:blank",
    ],
    {
      stdio: ["ignore", "ignore", "pipe", "pipe", "pipe"],
      // A process group of its own, which the end of the test ends whole.
      detached: true,
      env: {
        PATH: "/usr/bin:/bin",
        HOME: home,
        XDG_CONFIG_HOME: config,
        DBUS_SESSION_BUS_ADDRESS: busAddress,
        QT_QPA_PLATFORM: "offscreen",
      },
    },
  );
  children.push(browser);
  let browserErrors = "";
  browser.stderr.on("data", (chunk) => (browserErrors += chunk));
  const devTools = new DevTools(browser);

  const worker = await until(
    "the extension's service worker",
    async () => {
      const { targetInfos } = await devTools.send("Target.getTargets");
      return targetInfos.find((t) => t.type === "service_worker" && t.url.startsWith(`chrome-extension://${kExtensionId}/`));
    },
    20000,
  ).catch((error) => {
    throw new Error(`${error.message}; Chromium said: ${browserErrors.slice(-2000)}`);
  });
  const { sessionId } = await devTools.send("Target.attachToTarget", { targetId: worker.targetId, flatten: true });
  // The worker's target may show before its script has run.
  await until(
    "the extension's script",
    async () => {
      const type = await devTools.send("Runtime.evaluate", { expression: "typeof downloadWithDawnfetch" }, sessionId);
      return type.result.value === "function";
    },
    20000,
  );

  const address = "http://127.0.0.1:9/from-chromium.zip";
  const result = await devTools.send(
    "Runtime.evaluate",
    {
      expression: `downloadWithDawnfetch({menuItemId: "dawnfetch-download", linkUrl: ${JSON.stringify(address)},
                     pageUrl: "http://127.0.0.1:9/page.html"}, {id: 1}).then(() => "sent")`,
      awaitPromise: true,
    },
    sessionId,
  );
  assert.equal(result.result.value, "sent", JSON.stringify(result));

  const listFile = path.join(settings, "Dawnfetch.list");
  await until("the link in the download list", () => fs.existsSync(listFile) && fs.readFileSync(listFile, "utf8").includes(address), 30000);
  // The program the host started, found by its name on the bus, to end it.
  const pid = childProcess
    .execFileSync("dbus-send", [
      `--bus=${busAddress}`, "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
      "org.freedesktop.DBus.GetConnectionUnixProcessID", "string:com.orrinsoftware.dawnfetch",
    ])
    .toString()
    .match(/uint32 (\d+)/);
  if (pid) programPid = Number(pid[1]);
  console.log("the link from Chromium is an entry of the download list");
}

main()
  .then(async () => {
    await cleanUp();
    process.exit(0);
  })
  .catch(async (error) => {
    console.error(error);
    await cleanUp();
    process.exit(1);
  });
