// Random sequences of the calls that change a context's transform or its save stack, on the game
// canvas and an off-screen one, with now and then a number the platform ignores or a value it
// converts; at random points, and at the end, the transform the solver would record a drawing
// under is compared with what getTransform gives. A height attribute set directly gets a new value
// each time: one set to the size the context had at its last call resets it unseen. The function's
// source is sent to the page, in Chromium and in the program's engine alike; it needs the solver's
// probe and the test kit there.
export const transformSequences = (seeds, length) => {
  const P = window.__solverProbe;
  let state = 1;
  const random = () => ((state = (state * 16807) % 2147483647) / 2147483647);
  const pick = (list) => list[Math.floor(random() * list.length)];
  const value = (scale) => {
    const r = random();
    if (r < 0.03) return pick([NaN, Infinity, -Infinity]);
    if (r < 0.05) return pick([String(Math.round(scale * random())), { valueOf: () => 2 }]);
    if (r < 0.15) return pick([0, 1, -1, 0.5]);
    return (random() * 2 - 1) * scale;
  };
  const six = () => [value(2), value(2), value(2), value(2), value(300), value(300)];
  const OPS = [
    ['setTransform', (c) => { const a = six(); c.setTransform(...a); return a; }],
    ['setTransform', (c) => { const a = six(); c.setTransform(new DOMMatrix(a.map(Number))); return 'a matrix'; }],
    ['setTransform', (c) => { const [a, b, cc, d, e, f] = six(); c.setTransform({ a, b, c: cc, d, e, f }); return 'a dictionary'; }],
    ['setTransform', (c) => { c.setTransform(); return []; }],
    ['transform', (c) => { const a = six(); c.transform(...a); return a; }],
    ['translate', (c) => { const a = [value(300), value(300)]; c.translate(...a); return a; }],
    ['scale', (c) => { const a = [value(2), value(2)]; c.scale(...a); return a; }],
    ['rotate', (c) => { const a = [value(7)]; c.rotate(...a); return a; }],
    ['resetTransform', (c) => { c.resetTransform(); return []; }],
    ['save', (c) => { c.save(); return []; }],
    ['save', (c) => { c.save(); return []; }],
    ['restore', (c) => { c.restore(); return []; }],
    ['restore', (c) => { c.restore(); return []; }],
    ['reset', (c) => { c.reset(); return []; }],
    ['width', (c) => { c.canvas.width = pick([c.canvas.width, 300, 320, 0]); return [c.canvas.width]; }],
    ['height attribute', (c) => { c.canvas.setAttribute('height', String(++heights)); return [heights]; }],
  ];
  let heights = 200;
  const same = (a, b) => a === b || (Number.isNaN(a) && Number.isNaN(b));
  const mismatches = [];
  let compared = 0;
  for (const seed of seeds) {
    state = seed;
    const contexts = [kit.game().getContext('2d'), kit.canvas(300, 200).getContext('2d')];
    for (const c of contexts) { c.canvas.width = 300; c.canvas.height = 200; c.resetTransform(); }
    const history = [];
    for (let step = 0; step < length; step += 1) {
      const which = Math.floor(random() * 2);
      const [name, call] = pick(OPS);
      const args = call(contexts[which]);
      history.push(`${which}:${name}(${Array.isArray(args) ? args.map(String).join(', ') : args})`);
      if (random() < 0.3 || step === length - 1) {
        for (const c of contexts) {
          const shadow = P.currentTransform(c);
          const truth = P.matrix(c.getTransform());
          compared += 1;
          if (!shadow.every((x, i) => same(x, truth[i]))) {
            mismatches.push({ seed, step, shadow, truth, last: history.slice(-6) });
          }
        }
      }
    }
  }
  return { compared, mismatches: mismatches.slice(0, 5) };
};
