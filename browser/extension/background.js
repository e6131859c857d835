// Dawnfetch's extension: one entry in the menu of links and media. It hands the one link it is
// chosen on to Dawnfetch through the native messaging host, with the page's address as the
// referrer, the browser's user agent and the cookies the browser would send to that address.
// It never looks at the browser's own downloads, nor at other tabs.
//
// The same file runs as Chromium's service worker and as Firefox's background script.

"use strict";

const api = globalThis.browser ?? globalThis.chrome;

const kHostName = "com.orrinsoftware.dawnfetch";
const kMenuId = "dawnfetch-download";
const kMenuTitle = "Download with Dawnfetch";
const kSchemes = ["http:", "https:", "ftp:"];

function createMenu() {
  api.contextMenus.create({
    id: kMenuId,
    title: kMenuTitle,
    contexts: ["link", "image", "video", "audio"],
    targetUrlPatterns: ["http://*/*", "https://*/*", "ftp://*/*"],
  });
}

function isDownloadAddress(address) {
  try {
    return kSchemes.includes(new URL(address).protocol);
  } catch {
    return false;
  }
}

// The message for the host: the cookies are those of cookies.getAll for this address alone (in
// the tab's cookie store where the browser keeps several), as the browser would send them there.
async function linkMessage(info, tab) {
  const url = info.linkUrl ?? info.srcUrl;
  const query = { url };
  if (tab?.cookieStoreId !== undefined) query.storeId = tab.cookieStoreId;
  const cookies = url.startsWith("ftp:") ? [] : await api.cookies.getAll(query);
  const referrer = info.frameUrl ?? info.pageUrl ?? "";
  return {
    url,
    referrer: isDownloadAddress(referrer) ? referrer : "",
    userAgent: globalThis.navigator?.userAgent ?? "",
    cookies: cookies.map((cookie) => ({
      name: cookie.name,
      value: cookie.value,
      domain: cookie.domain,
      path: cookie.path,
      secure: cookie.secure,
      hostOnly: cookie.hostOnly,
    })),
  };
}

function tell(text) {
  api.notifications?.create({
    type: "basic",
    iconUrl: "icon-48.png",
    title: "Dawnfetch",
    message: text,
  });
}

async function downloadWithDawnfetch(info, tab) {
  if (info.menuItemId !== kMenuId) return;
  const url = info.linkUrl ?? info.srcUrl;
  if (!url || !isDownloadAddress(url)) {
    tell("Dawnfetch downloads only http, https and ftp addresses");
    return;
  }
  let answer;
  try {
    answer = await api.runtime.sendNativeMessage(kHostName, await linkMessage(info, tab));
  } catch (error) {
    tell(`Dawnfetch could not be reached: ${error?.message ?? error}`);
    return;
  }
  if (!answer?.ok) tell(`Dawnfetch did not take the link: ${answer?.error ?? "no answer"}`);
}

api.runtime.onInstalled.addListener(createMenu);
api.contextMenus.onClicked.addListener((info, tab) => {
  downloadWithDawnfetch(info, tab);
});

// For the tests, which run this file in Node with stand-ins for the browser.
if (typeof module !== "undefined") module.exports = { linkMessage, downloadWithDawnfetch, kMenuId };
