(function () {
  if (window.__QuorvexAccountDetector) return;
  window.__QuorvexAccountDetector = true;

  var UNAVAILABLE = ['connection-disconnected', 'game-loading', 'game-error', 'game-closed'];

  function detectAccount() {
    var icons = document.querySelectorAll('#account-status');
    var icon = icons.length === 1 ? icons[0] : null;
    var gameBody = document.querySelector('#body');
    var state = 'unknown';
    if (icon) {
      var classes = Array.prototype.slice.call(icon.classList);
      var title = icon.getAttribute('title');
      var named = title !== null && title.trim() !== '';
      var unavailable = !gameBody ||
        UNAVAILABLE.some(function (name) { return gameBody.classList.contains(name); }) ||
        (document.body !== null && document.body.classList.contains('loading'));
      if (named || classes.indexOf('member') >= 0) {
        state = 'member';
      } else if (!unavailable && classes.indexOf('guest') >= 0) {
        state = 'guest';
      }
    }
    if (state === 'unknown') {
      setTimeout(detectAccount, 200);
      return;
    }
    window.chrome.webview.postMessage('JIGIDI_MODE=' + state);
  }

  detectAccount();
})();
