// The set-up every solver suite shares: one Chromium and the local servers, started together
// before a suite's first test and stopped after its last.
import { after, before } from 'node:test';
import { launchBrowser, serve } from './support/chromium.mjs';
import { startFixtureServer } from '../fixtures/server.mjs';
import { pagesRoot } from './solver-harness.mjs';

// A picture that a second origin serves without any CORS header.
const FOREIGN_ROUTES = {
  '/picture.svg': {
    type: 'image/svg+xml',
    body: '<svg xmlns="http://www.w3.org/2000/svg" width="200" height="200">'
      + '<rect width="200" height="200" fill="#3a6"/></svg>',
  },
};

// Registers the suite's hooks and returns what they start:
// - browser: Chromium with the page's real timers;
// - site: the local puzzle site (tests/fixtures/server.mjs);
// - pages: the solver's small test pages, gameUrl their game page;
// - foreign: the same pages from a second origin, with /picture.svg served without CORS;
// - clocked(): a Chromium of its own for tests on Playwright's clock, launched on first use (the
//   clock belongs to a whole browser context, so it must not reach the other tests' pages).
export function solverSuite() {
  let clocked = null;
  const suite = {
    browser: null,
    site: null,
    pages: null,
    foreign: null,
    get gameUrl() { return `${suite.pages.origin}/game.html`; },
    clocked() {
      clocked = clocked || launchBrowser();
      return clocked;
    },
  };

  before(async () => {
    const started = await Promise.allSettled([
      launchBrowser(), startFixtureServer(), serve(pagesRoot), serve(pagesRoot, FOREIGN_ROUTES),
    ]);
    [suite.browser, suite.site, suite.pages, suite.foreign] = started.map((s) => s.value ?? null);
    const failed = started.find((s) => s.status === 'rejected');
    if (failed) throw failed.reason;
  });

  after(async () => {
    const second = clocked && await clocked.catch(() => null);
    await Promise.all([suite.browser, second, suite.site, suite.pages, suite.foreign]
      .map((part) => part?.close()));
  });

  return suite;
}
