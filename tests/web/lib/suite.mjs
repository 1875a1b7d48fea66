// The set-up every browser test suite shares: the build served on 127.0.0.1 and one headless
// Chromium for the suite, both gone when it ends.

import { after, before } from 'node:test';

import { launchBrowser } from './browser.mjs';
import { StaticServer } from './server.mjs';

/// Registers the suite's before and after hooks; the returned object's `server` and `browser`
/// are set once the suite starts.
export function useServedBrowser(root) {
  const env = { server: null, browser: null };
  before(async () => {
    env.server = await new StaticServer(root).start();
    env.browser = await launchBrowser();
  });
  after(async () => {
    await env.browser?.close();
    await env.server?.stop();
  });
  return env;
}
