// A small HTTP server on 127.0.0.1 for end-to-end tests: fixed pages by path, a log of every
// request line as the program sent it, and the reports pages post to /report.
import { createServer } from 'node:http';

export async function startPageServer(pages) {
  const requests = [];  // raw request targets, oldest first
  const reports = [];   // bodies posted to /report, parsed as JSON
  const server = createServer((req, res) => {
    requests.push(req.url);
    if (req.method === 'POST' && req.url === '/report') {
      let body = '';
      req.on('data', (d) => { body += d; });
      req.on('end', () => {
        try { reports.push(JSON.parse(body)); } catch { reports.push(body); }
        res.writeHead(204);
        res.end();
      });
      return;
    }
    const path = req.url.split('?')[0];
    const page = pages[path];
    const body = typeof page === 'function' ? page(req) : page;
    res.writeHead(body === undefined ? 404 : 200, { 'content-type': 'text/html; charset=utf-8' });
    res.end(body ?? '');
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  const origin = `http://127.0.0.1:${server.address().port}`;
  return {
    origin,
    requests,
    reports,
    requested: (target) => requests.filter((r) => r === target).length,
    close: () => new Promise((ok) => server.close(ok)),
  };
}

// A page of one colour, edge to edge.
export const colourPage = ([r, g, b], extra = '') => `<!doctype html><meta charset="utf-8"><title>colour</title>
<style>html,body{margin:0;height:100%;background:rgb(${r},${g},${b})}</style>${extra}`;

export const near = (a, b, tolerance = 6) => a.every((v, i) => Math.abs(v - b[i]) <= tolerance);
