// Installed first in every document of the app origin: gives the page window.chrome.webview,
// the messaging object the bridge expects. Messages go out as a DOM event that the gate script
// (in its own script world, out of the page's reach) forwards to the host with the sender's
// origin; replies come back through __nimbra_shim_deliver.
(function () {
  if (window.chrome && window.chrome.webview) return;
  var target = new EventTarget();
  var webview = {
    postMessage: function (message) {
      // A lone surrogate half (in a value or a key) would make the text no JSON the host can
      // read, and the message would go unanswered: it becomes U+FFFD, as the host does with
      // bad UTF-8. JSON.stringify writes a pair as its character and a lone half as an escape,
      // so every surrogate escape it writes (after an odd run of backslashes) is a lone half.
      var text = JSON.stringify(message).replace(/(\\+)u[dD][89a-fA-F][0-9a-fA-F]{2}/g,
        function (escape, slashes) {
          return slashes.length % 2 ? slashes + 'ufffd' : escape;
        });
      document.dispatchEvent(new CustomEvent('nimbra-post', { detail: text }));
    },
    addEventListener: function (type, listener, options) {
      target.addEventListener(type, listener, options);
    },
    removeEventListener: function (type, listener, options) {
      target.removeEventListener(type, listener, options);
    }
  };
  Object.defineProperty(window, '__nimbra_shim_deliver', {
    value: function (data) {
      target.dispatchEvent(new MessageEvent('message', { data: data }));
    }
  });
  window.chrome = window.chrome || {};
  window.chrome.webview = webview;
})();
