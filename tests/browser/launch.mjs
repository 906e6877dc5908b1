// Starts what the browser tests and the simulator benchmark drive: a simulator on a free port, and Debian's
// chromium headless with a new, empty profile (playwright-core, no browser download).
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { chromium } from "playwright-core";

// A simulator over `deviceRoot`, and the address it prints (token and all).
export async function launchSimulator(app, deviceRoot, device) {
  const child = spawn(app, ["--root", deviceRoot, "--device", device, "serve", "--port", "0"],
                      { stdio: ["ignore", "pipe", "inherit"] });
  const address = await new Promise((resolve, reject) => {
    let out = "";
    child.stdout.on("data", (d) => {
      out += d;
      const m = out.match(/http:\/\/\S+\?token=[0-9a-f]+/);
      if (m) resolve(m[0]);
    });
    child.on("exit", (code) => reject(new Error("server exited with " + code)));
  });
  return { child, address };
}

// Its profile folder goes when it closes.
export async function launchChromium() {
  const profile = mkdtempSync(path.join(tmpdir(), "vl-chromium-"));
  const browser = await chromium.launchPersistentContext(profile, {
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
           "--disable-background-networking", "--disable-component-update", "--disable-sync"],
    viewport: { width: 1500, height: 1150 },
    bypassCSP: true,  // the page forbids eval, which waitForFunction needs
  });
  // Once closed: chromium may still be finishing its writes there, hence the retries.
  const close = browser.close.bind(browser);
  browser.close = async (...args) => {
    await close(...args);
    rmSync(profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 50 });
  };
  return browser;
}
