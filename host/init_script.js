// Installed by the host at the start of every document of the app origin: the page's side of
// the bridge. Invokes go out through window.chrome.webview; results and events come back in.
(function () {
  var webview = window.chrome && window.chrome.webview;

  function withoutCallback(list, callback) {
    return list.filter(function (entry) { return entry !== callback; });
  }

  var nimbra = {
    _listeners: {},
    _invokeId: 0,
    _invokeCallbacks: {},

    invoke: function (cmd, args) {
      var self = this;
      return new Promise(function (resolve, reject) {
        self._invokeId += 1;
        var id = self._invokeId;
        self._invokeCallbacks[id] = { resolve: resolve, reject: reject };
        window.chrome.webview.postMessage({ id: id, cmd: cmd, args: args || {} });
      });
    },

    listen: function (event, callback) {
      var self = this;
      if (!self._listeners[event]) self._listeners[event] = [];
      self._listeners[event].push(callback);
      return function () {
        if (self._listeners[event]) {
          self._listeners[event] = withoutCallback(self._listeners[event], callback);
        }
      };
    },

    removeListener: function (event, callback) {
      if (this._listeners[event]) {
        this._listeners[event] = withoutCallback(this._listeners[event], callback);
      }
    }
  };

  window.__nimbra_internal_emit = function (payload) {
    if (!payload || typeof payload !== 'object') {
      console.error('[Nimbra] Invalid payload:', payload);
      return;
    }
    var event = payload.event;
    var data = payload.data;
    var callbacks = nimbra._listeners[event] || [];
    callbacks.forEach(function (callback) {
      try {
        callback(data);
      } catch (e) {
        console.error('[Nimbra] Event listener error for "' + event + '":', e);
      }
    });
  };

  // Replies come as values: {id, ok: true, result} or {id, ok: false, error, kind}; a failure's
  // kind (refusal, argument, internal) goes with its error.
  if (webview) {
    webview.addEventListener('message', function (e) {
      var reply = e.data;
      if (!reply || typeof reply !== 'object' || typeof reply.id !== 'number') return;
      var record = nimbra._invokeCallbacks[reply.id];
      if (!record) return;
      delete nimbra._invokeCallbacks[reply.id];
      if (reply.ok === true) record.resolve(reply.result);
      else {
        var failure = new Error(String(reply.error));
        failure.kind = typeof reply.kind === 'string' ? reply.kind : 'internal';
        record.reject(failure);
      }
    });
  }

  window.__nimbra__ = nimbra;
})();
