(function (urlNames, urlOrigin) {
  // The launch URL's names are for documents on its origin alone. The host checked the document
  // it knew of, but the page may have moved on since: check the document this runs in, before
  // anything the page could have replaced sees the names. location cannot be redefined.
  if (typeof urlOrigin !== 'string' || urlOrigin === '' || location.protocol + '//' + location.host !== urlOrigin) {
    urlNames = [];
  }
  var names = [];
  var found = false;
  try {
    var data = JSON.parse(window.name);
    if (data && typeof data.quorvex_names === 'string' && data.quorvex_names !== '') {
      names = data.quorvex_names.split('|');
      found = true;
    }
  } catch (e) {
    // Not ours: window.name holds no names.
  }
  // Names carried in the launch URL stand in when the page holds none. Like an empty
  // quorvex_names, a bare "&n=" (one empty name) carries none.
  if (!found && Array.isArray(urlNames) && urlNames.join('|') !== '') {
    names = urlNames.map(String);
    found = true;
  }
  try {
    if (found && window.chrome && window.chrome.webview) {
      window.chrome.webview.postMessage(names.join(' - '));
    }
  } catch (e) {
    // A broken channel to the host must not stop the renaming.
  }

  function renameNow() {
    var headings = document.querySelectorAll('#layout-body div.route-items-list div.cont h4');
    if (headings.length === 0) return;
    for (var i = 0; i < headings.length && i < names.length; i++) {
      if (headings[i].textContent !== names[i]) {
        headings[i].textContent = names[i];
        // innerText turns line breaks into <br>, after which the text never matches the name
        // and every pass would rewrite the heading again, endlessly.
        if (!/[\r\n]/.test(names[i])) headings[i].innerText = names[i];
      }
    }
  }

  if (window.quorvexRenameTimer) clearTimeout(window.quorvexRenameTimer);
  if (window.quorvexRenameObserver) window.quorvexRenameObserver.disconnect();
  window.quorvexRenameObserver = new MutationObserver(function () {
    clearTimeout(window.quorvexRenameTimer);
    window.quorvexRenameTimer = setTimeout(renameNow, 50);
  });
  window.quorvexRenameObserver.observe(document.body, { childList: true, characterData: true, subtree: true });
  renameNow();
})
