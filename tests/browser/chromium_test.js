// The extension in Debian's Chromium, headless: loaded unpacked, its menu handler called in its
// service worker as a click would call it, the native host installed in the test profile's
// NativeMessagingHosts. The link is to a file on nginx that only a login cookie of the browser's
// opens. The host, on a session bus of the test's own, finds no program there, starts the one
// built beside it, the link becomes an entry of that program's download list, and the file
// arrives whole on its Desktop, fetched with the browser's cookie; the list's file never holds
// the cookie in the clear. Chromium is driven over its DevTools pipe (--remote-debugging-pipe),
// so nothing but Node, Chromium and nginx is needed.
//
//   node chromium_test.js CHROMIUM EXTENSION_FOLDER HOST DBUS_DAEMON NGINX
// Skips (exit 77) where Chromium is not installed.

"use strict";

const assert = require("node:assert/strict");
const childProcess = require("node:child_process");
const crypto = require("node:crypto");
const fs = require("node:fs");
const net = require("node:net");
const os = require("node:os");
const path = require("node:path");

const [chromium, extensionFolder, host, dbusDaemon, nginx] = process.argv.slice(2);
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

// A port on loopback that nothing listens on at the moment.
function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// nginx in the foreground, serving `files`; under /private/ only to a request with the login
// cookie. Its log shows the Cookie line of every request.
async function startNginx(files) {
  const port = await freePort();
  const dir = path.join(root, "nginx");
  fs.mkdirSync(path.join(files, "private"), { recursive: true });
  fs.writeFileSync(
    path.join(dir + ".conf"),
    `daemon off; master_process off; pid ${dir}/nginx.pid; error_log ${dir}/error.log;
events { worker_connections 64; }
http {
  log_format cookies '$request|$http_cookie';
  access_log ${dir}/access.log cookies;
  client_body_temp_path ${dir}/body; proxy_temp_path ${dir}/proxy; fastcgi_temp_path ${dir}/fastcgi;
  uwsgi_temp_path ${dir}/uwsgi; scgi_temp_path ${dir}/scgi;
  default_type application/octet-stream;
  server {
    listen 127.0.0.1:${port};
    root ${files};
    location /private/ { if ($cookie_login != "letmein") { return 403; } }
  }
}
`,
  );
  fs.mkdirSync(dir, { recursive: true });
  const server = childProcess.spawn(nginx, ["-p", dir, "-c", dir + ".conf", "-e", `${dir}/error.log`], {
    stdio: "ignore",
    detached: true,
  });
  children.push(server);
  await until(
    "nginx",
    () =>
      new Promise((resolve) => {
        const socket = net.connect(port, "127.0.0.1", () => {
          socket.destroy();
          resolve(true);
        });
        socket.once("error", () => resolve(false));
      }),
    10000,
  );
  return { port, log: `${dir}/access.log` };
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

  // The file behind the login, and the browser's login cookie for its server.
  const files = path.join(root, "files");
  const bytes = crypto.randomBytes(3 * 1024 * 1024 + 17);
  fs.mkdirSync(path.join(files, "private"), { recursive: true });
  fs.writeFileSync(path.join(files, "private", "behind-login.bin"), bytes);
  const server = await startNginx(files);
  const origin = `http://127.0.0.1:${server.port}`;
  await devTools.send("Storage.setCookies", {
    cookies: [
      { name: "login", value: "letmein", domain: "127.0.0.1", path: "/", httpOnly: true },
      { name: "elsewhere", value: "other-site", domain: "other.example", path: "/" },
    ],
  });

  const address = `${origin}/private/behind-login.bin`;
  const result = await devTools.send(
    "Runtime.evaluate",
    {
      expression: `downloadWithDawnfetch({menuItemId: "dawnfetch-download", linkUrl: ${JSON.stringify(address)},
                     pageUrl: ${JSON.stringify(origin + "/page.html")}}, {id: 1}).then(() => "sent")`,
      awaitPromise: true,
    },
    sessionId,
  );
  assert.equal(result.result.value, "sent", JSON.stringify(result));

  const listFile = path.join(settings, "Dawnfetch.list");
  await until("the link in the download list", () => fs.existsSync(listFile) && fs.readFileSync(listFile, "utf8").includes(address), 30000);
  assert.ok(!fs.readFileSync(listFile, "utf8").includes("letmein"), "the cookie is in the list's file");

  // The file, whole, under its own name on the program's Desktop.
  const saved = path.join(home, "Desktop", "behind-login.bin");
  await until("the file on the Desktop", () => fs.existsSync(saved) && fs.statSync(saved).size === bytes.length, 60000);
  assert.ok(fs.readFileSync(saved).equals(bytes), "the file arrived changed");
  const requests = fs.readFileSync(server.log, "utf8").trim().split("\n");
  assert.deepEqual(requests, ["GET /private/behind-login.bin HTTP/1.1|login=letmein"]);
  await until("the entry done", () => fs.readFileSync(listFile, "utf8").includes("state done"), 10000);
  assert.ok(!fs.readFileSync(listFile, "utf8").includes("secrets"), "the sealed cookie outlives the entry");
  // The program the host started, found by its name on the bus, to end it.
  const pid = childProcess
    .execFileSync("dbus-send", [
      `--bus=${busAddress}`, "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
      "org.freedesktop.DBus.GetConnectionUnixProcessID", "string:com.orrinsoftware.dawnfetch",
    ])
    .toString()
    .match(/uint32 (\d+)/);
  if (pid) programPid = Number(pid[1]);
  console.log("the file behind the login came whole through Dawnfetch with the browser's cookie");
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
