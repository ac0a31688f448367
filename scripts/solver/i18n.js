(function (global) {
  'use strict';

  // Every text the solver shows, per language. English is the reference: a key exists when the
  // English table holds it as its own member, and the other languages fall back to it per key.
  var messages = {
    en: {
      description: 'Solve Jigidi puzzles automatically as a guest. Starts only when you choose.',
      title: 'Jigidi solver',
      collapse: 'Collapse panel',
      expand: 'Expand panel',
      start: 'Solve puzzle',
      stop: 'Stop',
      hint: 'Esc stops solving. Keep the mouse still while pieces are moving.',
      checkingAccount: 'Checking sign-in status…',
      guest: 'Not signed in',
      member: 'Signed in',
      memberBlocked: 'Solving is only available when signed out. Sign out of Jigidi and reload the puzzle.',
      unknownBlocked: 'Signed-out status has not been confirmed. Wait for the game to load and connect.',
      waiting: 'Waiting for the pieces to load…',
      ready: 'Ready · {count} pieces detected. Press Solve puzzle to start.',
      stopping: 'Stopping…',
      stopped: 'Stopped. Continue manually or start the solver again.',
      unreadable: 'The browser could not read the pieces. The image must allow cross-origin access (CORS).',
      notLoaded: 'The pieces have not loaded yet. Reload the page and wait for the puzzle to appear.',
      tooLarge: 'The full puzzle does not fit. Zoom out using − and try again.',
      zooming: 'Zooming out to fit the puzzle…',
      zoomFailed: 'Could not zoom out. Use the − button manually.',
      alreadyComplete: 'The puzzle is already solved.',
      paused: 'Resume the game with ▶ first.',
      incompleteCapture: 'Only {count} of {total} pieces detected. Reload the page with the solver enabled.',
      complete: 'Done! Puzzle solved ({moves} moves).',
      progress: 'Solving: {done}/{total} pieces in place · {moves} moves',
      scaleChanged: 'The zoom level changed. Start the solver again.',
      notJoined: 'The pieces are aligned, but the game has not confirmed completion. Try joining the last pieces manually.',
      inaccessible: 'The remaining pieces are covered or outside the board. Move them and start the solver again.',
      cannotUncover: 'Could not uncover the hidden pieces. Move the assembled section and start the solver again.',
      uncovering: 'Uncovering a hidden piece…',
      unresponsive: 'The game is not responding to moves. Solving has stopped.',
      captureFailed: 'Could not capture the pieces: {error}',
      noCapture: 'No pieces were captured. Reload the page with the solver enabled.',
      invalidTransform: 'Invalid canvas transform.',
      rotatedPieces: 'This version does not support rotated pieces.',
    },
    cs: {
      description: 'Automatické skládání puzzle na Jigidi bez přihlášení. Spouští se pouze na vyžádání.',
      title: 'Jigidi solver',
      collapse: 'Sbalit panel',
      expand: 'Rozbalit panel',
      start: 'Složit puzzle',
      stop: 'Zastavit',
      hint: 'Esc zastaví skládání. Během tahů nehýbej myší.',
      checkingAccount: 'Ověřuji přihlášení…',
      guest: 'Nepřihlášený uživatel',
      member: 'Přihlášený uživatel',
      memberBlocked: 'Skládání je dostupné pouze bez přihlášení. Odhlas se z Jigidi a obnov puzzle.',
      unknownBlocked: 'Nepřihlášený stav zatím není potvrzený. Počkej na načtení hry a připojení.',
      waiting: 'Čekám na načtení dílků…',
      ready: 'Připraveno · rozpoznáno {count} dílků. Spusť skládání tlačítkem.',
      stopping: 'Zastavuji…',
      stopped: 'Zastaveno. Můžeš pokračovat ručně nebo znovu spustit solver.',
      unreadable: 'Prohlížeč nepovolil čtení dílků. Obrázek musí být načten se svolením CORS.',
      notLoaded: 'Dílky zatím nejsou načtené. Obnov stránku a počkej na zobrazení puzzle.',
      tooLarge: 'Celé puzzle se nevejde. Oddal ho tlačítkem − a zkus skládání znovu.',
      zooming: 'Oddaluji puzzle, aby se vešlo na plochu…',
      zoomFailed: 'Nepodařilo se oddálit puzzle. Oddal ho ručně tlačítkem −.',
      alreadyComplete: 'Puzzle už je složené.',
      paused: 'Nejprve pokračuj ve hře tlačítkem ▶.',
      incompleteCapture: 'Rozpoznáno jen {count} z {total} dílků. Obnov stránku s aktivním solverem.',
      complete: 'Hotovo! Puzzle je složené ({moves} tahů).',
      progress: 'Skládám: {done}/{total} dílků na místě · {moves} tahů',
      scaleChanged: 'Měřítko se změnilo. Spusť skládání znovu.',
      notJoined: 'Dílky jsou zarovnané, ale hra nepotvrdila dokončení. Zkus poslední spojení ručně.',
      inaccessible: 'Zbývající dílky jsou zakryté nebo mimo plochu. Rozmísti je a spusť solver znovu.',
      cannotUncover: 'Zakryté dílky nelze bezpečně uvolnit. Posuň sestavenou část a spusť solver znovu.',
      uncovering: 'Uvolňuji zakrytý dílek…',
      unresponsive: 'Hra nereaguje na tahy. Skládání bylo zastaveno.',
      captureFailed: 'Nepodařilo se načíst dílky: {error}',
      noCapture: 'Dílky nebyly zachyceny. Obnov stránku s aktivním solverem.',
      invalidTransform: 'Neplatná transformace plátna.',
      rotatedPieces: 'Otáčené dílky tato verze nepodporuje.',
    },
    de: {
      description: 'Jigidi-Puzzles automatisch als Gast lösen. Startet nur auf Wunsch.',
      title: 'Jigidi-Puzzlelöser',
      collapse: 'Panel einklappen',
      expand: 'Panel ausklappen',
      start: 'Puzzle lösen',
      stop: 'Stoppen',
      hint: 'Esc stoppt das Lösen. Die Maus während der Züge nicht bewegen.',
      checkingAccount: 'Anmeldestatus wird geprüft…',
      guest: 'Nicht angemeldet',
      member: 'Angemeldet',
      memberBlocked: 'Automatisches Lösen ist nur ohne Anmeldung möglich. Melde dich bei Jigidi ab und lade das Puzzle neu.',
      unknownBlocked: 'Der Gaststatus ist noch nicht bestätigt. Warte, bis das Spiel geladen und verbunden ist.',
      waiting: 'Die Puzzleteile werden geladen…',
      ready: 'Bereit · {count} Teile erkannt. Klicke auf „Puzzle lösen“, um zu starten.',
      stopping: 'Wird gestoppt…',
      stopped: 'Gestoppt. Du kannst manuell weiterspielen oder den Puzzlelöser erneut starten.',
      unreadable: 'Der Browser konnte die Teile nicht auslesen. Das Bild muss den Zugriff von anderen Ursprüngen erlauben (CORS).',
      notLoaded: 'Die Teile sind noch nicht geladen. Lade die Seite neu und warte, bis das Puzzle erscheint.',
      tooLarge: 'Das ganze Puzzle passt nicht auf die Fläche. Verkleinere es mit − und versuche es erneut.',
      zooming: 'Das Puzzle wird verkleinert, damit es auf die Fläche passt…',
      zoomFailed: 'Das Puzzle konnte nicht verkleinert werden. Verwende die Taste − manuell.',
      alreadyComplete: 'Das Puzzle ist bereits gelöst.',
      paused: 'Setze das Spiel zuerst mit ▶ fort.',
      incompleteCapture: 'Nur {count} von {total} Teilen erkannt. Lade die Seite mit aktiviertem Puzzlelöser neu.',
      complete: 'Fertig! Puzzle gelöst ({moves} Züge).',
      progress: 'Löse: {done}/{total} Teile an ihrem Platz · {moves} Züge',
      scaleChanged: 'Die Zoomstufe hat sich geändert. Starte den Puzzlelöser erneut.',
      notJoined: 'Die Teile sind ausgerichtet, aber das Spiel hat den Abschluss nicht bestätigt. Verbinde die letzten Teile manuell.',
      inaccessible: 'Die übrigen Teile sind verdeckt oder außerhalb der Spielfläche. Verschiebe sie und starte den Puzzlelöser erneut.',
      cannotUncover: 'Die verdeckten Teile konnten nicht freigelegt werden. Verschiebe den zusammengesetzten Bereich und starte erneut.',
      uncovering: 'Ein verdecktes Teil wird freigelegt…',
      unresponsive: 'Das Spiel reagiert nicht auf die Züge. Der Puzzlelöser wurde gestoppt.',
      captureFailed: 'Die Teile konnten nicht erfasst werden: {error}',
      noCapture: 'Es wurden keine Teile erfasst. Lade die Seite mit aktiviertem Puzzlelöser neu.',
      invalidTransform: 'Ungültige Transformation der Zeichenfläche.',
      rotatedPieces: 'Diese Version unterstützt keine gedrehten Teile.',
    },
  };

  var hasOwn = Object.prototype.hasOwnProperty;
  var PLACEHOLDER = /\{(\w+)\}/g;

  // Only the first subtag counts, so "de_AT" and " DE " both pick German; an inherited name such
  // as "constructor" must never pass for a language.
  function resolveLanguage(language) {
    var base = typeof language === 'string' ? language.trim().toLowerCase().split(/[-_]/)[0] : '';
    return hasOwn.call(messages, base) ? base : 'en';
  }

  function template(table, key) {
    return hasOwn.call(table, key) ? table[key] : undefined;
  }

  function translate(language, key, values) {
    var text = template(messages[resolveLanguage(language)], key);
    if (text === null || text === undefined) {
      text = template(messages.en, key);
    }
    if (typeof text !== 'string') {
      throw new Error('Unknown translation key: ' + String(key));
    }
    // One pass with a replacer function: inserted values are never rescanned and "$" in them
    // has no special meaning.
    return text.replace(PLACEHOLDER, function (match, name) {
      return values !== null && values !== undefined && hasOwn.call(values, name)
        ? String(values[name])
        : match;
    });
  }

  var api = {
    messages: messages,
    resolveLanguage: resolveLanguage,
    translate: translate,
  };

  if (typeof module === 'object' && module !== null && module.exports) {
    module.exports = api;
  } else {
    // Configurable so that running the script again replaces the catalog.
    Object.defineProperty(global, 'JigidiSolverI18n', {
      value: api,
      configurable: true,
      enumerable: false,
      writable: false,
    });
  }
}(typeof window === 'object' && window !== null ? window : this));
