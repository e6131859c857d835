// The extension's script run in Node with stand-ins for the browser's APIs: the menu entry it
// makes, the one message it sends for a link, and its built manifest with the host's.
//
//   node extension_test.js EXTENSION_FOLDER FIREFOX_HOST_MANIFEST CHROMIUM_HOST_MANIFEST

"use strict";

const assert = require("node:assert/strict");
const crypto = require("node:crypto");
const fs = require("node:fs");
const path = require("node:path");
const test = require("node:test");

const [extensionFolder, firefoxHostManifest, chromiumHostManifest] = process.argv.slice(2);

// A browser that records what the extension asks of it.
function fakeBrowser({ cookies = [], answer = { ok: true } } = {}) {
  const calls = { menus: [], cookieQueries: [], messages: [], notifications: [] };
  const listeners = {};
  const browser = {
    contextMenus: {
      create: (item) => calls.menus.push(item),
      onClicked: { addListener: (listener) => (listeners.clicked = listener) },
    },
    runtime: {
      onInstalled: { addListener: (listener) => (listeners.installed = listener) },
      sendNativeMessage: async (host, message) => {
        calls.messages.push({ host, message });
        return answer;
      },
    },
    cookies: {
      getAll: async (query) => {
        calls.cookieQueries.push(query);
        return cookies;
      },
    },
    notifications: { create: (note) => calls.notifications.push(note) },
  };
  return { browser, calls, listeners };
}

function loadExtension(browser) {
  const script = path.resolve(extensionFolder, "background.js");
  delete require.cache[require.resolve(script)];
  globalThis.chrome = browser;
  return require(script);
}

const kCookie = {
  name: "session",
  value: "s3cr3t",
  domain: "files.example.org",
  path: "/",
  secure: true,
  httpOnly: true,
  hostOnly: true,
  sameSite: "lax",
  storeId: "0",
  session: true,
};

test("the extension adds one menu entry, for links and media, when installed", () => {
  const { browser, calls, listeners } = fakeBrowser();
  loadExtension(browser);
  listeners.installed();
  assert.equal(calls.menus.length, 1);
  assert.equal(calls.menus[0].title, "Download with Dawnfetch");
  assert.deepEqual(calls.menus[0].contexts, ["link", "image", "video", "audio"]);
});

test("a link is sent with its page, the user agent and the cookies of its address alone", async () => {
  const { browser, calls } = fakeBrowser({ cookies: [kCookie] });
  const extension = loadExtension(browser);
  await extension.downloadWithDawnfetch(
    {
      menuItemId: extension.kMenuId,
      linkUrl: "https://files.example.org/a/file.zip",
      pageUrl: "https://www.example.org/downloads.html",
    },
    { id: 3, url: "https://www.example.org/downloads.html" },
  );
  assert.deepEqual(calls.cookieQueries, [{ url: "https://files.example.org/a/file.zip" }]);
  assert.equal(calls.messages.length, 1);
  assert.equal(calls.messages[0].host, "com.orrinsoftware.dawnfetch");
  assert.deepEqual(calls.messages[0].message, {
    url: "https://files.example.org/a/file.zip",
    referrer: "https://www.example.org/downloads.html",
    userAgent: globalThis.navigator?.userAgent ?? "",
    cookies: [
      {
        name: "session",
        value: "s3cr3t",
        domain: "files.example.org",
        path: "/",
        secure: true,
        hostOnly: true,
      },
    ],
  });
  assert.deepEqual(calls.notifications, []);
});

test("a medium in a frame of a container tab: its source, the frame as referrer, the tab's cookie store", async () => {
  const { browser, calls } = fakeBrowser();
  const extension = loadExtension(browser);
  await extension.downloadWithDawnfetch(
    {
      menuItemId: extension.kMenuId,
      srcUrl: "http://media.example.org/clip.webm",
      frameUrl: "http://player.example.org/embed",
      pageUrl: "https://www.example.org/",
    },
    { id: 4, cookieStoreId: "firefox-container-1" },
  );
  assert.deepEqual(calls.cookieQueries, [
    { url: "http://media.example.org/clip.webm", storeId: "firefox-container-1" },
  ]);
  assert.equal(calls.messages[0].message.url, "http://media.example.org/clip.webm");
  assert.equal(calls.messages[0].message.referrer, "http://player.example.org/embed");
});

test("an address that is not http, https or ftp is not sent, and the user is told", async () => {
  const { browser, calls } = fakeBrowser();
  const extension = loadExtension(browser);
  for (const linkUrl of ["javascript:alert(1)", "data:text/plain,x", "file:///etc/passwd"]) {
    await extension.downloadWithDawnfetch(
      { menuItemId: extension.kMenuId, linkUrl, pageUrl: "https://www.example.org/" },
      { id: 1 },
    );
  }
  assert.deepEqual(calls.messages, []);
  assert.deepEqual(calls.cookieQueries, []);
  assert.equal(calls.notifications.length, 3);
});

test("a refusal of the host is shown, without the cookies", async () => {
  const { browser, calls } = fakeBrowser({
    cookies: [kCookie],
    answer: { ok: false, error: "Empty hostname" },
  });
  const extension = loadExtension(browser);
  await extension.downloadWithDawnfetch(
    { menuItemId: extension.kMenuId, linkUrl: "https://files.example.org/f.zip" },
    { id: 1 },
  );
  assert.equal(calls.notifications.length, 1);
  assert.equal(calls.notifications[0].message, "Dawnfetch did not take the link: Empty hostname");
  assert.ok(!JSON.stringify(calls.notifications).includes("s3cr3t"));
});

test("the manifest asks for nothing that sees the browser's own downloads or requests", () => {
  const manifest = JSON.parse(fs.readFileSync(path.join(extensionFolder, "manifest.json")));
  assert.equal(manifest.manifest_version, 3);
  for (const permission of ["downloads", "webRequest", "webRequestBlocking", "tabs", "history"]) {
    assert.ok(!manifest.permissions.includes(permission), permission);
  }
  assert.equal(manifest.background.service_worker, "background.js");
  assert.deepEqual(manifest.background.scripts, ["background.js"]);
  for (const icon of Object.values(manifest.icons)) {
    assert.ok(fs.existsSync(path.join(extensionFolder, icon)), icon);
  }
});

test("the host's manifests allow our extension alone, by the ids the browsers give it", () => {
  const manifest = JSON.parse(fs.readFileSync(path.join(extensionFolder, "manifest.json")));
  // Chromium's id: the first 32 hexadecimal digits of the key's SHA-256, in the letters a to p.
  const digest = crypto
    .createHash("sha256")
    .update(Buffer.from(manifest.key, "base64"))
    .digest("hex")
    .slice(0, 32);
  const chromiumId = [...digest].map((digit) => String.fromCharCode(97 + parseInt(digit, 16))).join("");
  const chromium = JSON.parse(fs.readFileSync(chromiumHostManifest));
  assert.deepEqual(chromium.allowed_origins, [`chrome-extension://${chromiumId}/`]);
  const firefox = JSON.parse(fs.readFileSync(firefoxHostManifest));
  assert.deepEqual(firefox.allowed_extensions, [manifest.browser_specific_settings.gecko.id]);
  for (const host of [chromium, firefox]) {
    assert.equal(host.name, "com.orrinsoftware.dawnfetch");
    assert.equal(host.type, "stdio");
    assert.ok(host.path.endsWith("/dawnfetch-browser-host"));
  }
});
